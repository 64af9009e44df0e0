/*
 * Maps the activity's message names to the ids that the game scripts listen for, and sends the
 * text on through HostBridge. The constructor registers one handler for each name, and most
 * handlers just log or forward. Two do more: IStoreProductIdRet keeps its text here and forwards
 * nothing, and SetIntentParam also stores its text in the start-up component.
 */
#include "platform/NativeMsgListener.h"

#include "engine/runtime/Log.h"
#include "platform/HostBridge.h"

namespace quill::platform {
namespace {

// When HostBridge has no start-up component to reach, the message is dropped without an error and
// is not queued for later.
void Forward(const char* id, const std::string& text) {
  HostBridge::ForwardNativeMsg(id, text);
}

}  // namespace

NativeMsgListener::NativeMsgListener() {
  // The names on the left are the activity's and must match what it sends. A new message needs a
  // row here as well as a method, or it never arrives.
  const struct {
    const char* method;
    void (NativeMsgListener::*handler)(const std::string&);
  } table[] = {
      {"IStoreReqProductListSucc", &NativeMsgListener::IStoreReqProductListSucc},
      {"IStoreProductIdRet", &NativeMsgListener::IStoreProductIdRet},
      {"IStoreReqProductSucc", &NativeMsgListener::IStoreReqProductSucc},
      {"IStoreHandleLostOrder", &NativeMsgListener::IStoreHandleLostOrder},
      {"IStoreReqProductFailed", &NativeMsgListener::IStoreReqProductFailed},
      {"WXReqProductSucc", &NativeMsgListener::WXReqProductSucc},
      {"WXReqProductFailed", &NativeMsgListener::WXReqProductFailed},
      {"SetIntentParam", &NativeMsgListener::SetIntentParam},
      {"OnRequestPermissionsResult", &NativeMsgListener::OnRequestPermissionsResult},
  };
  for (const auto& entry : table) {
    // The member pointer is copied into the lambda because the table is gone once the constructor
    // returns.
    RegisterMessageHandler(entry.method, [this, handler = entry.handler](const std::string& text) {
      (this->*handler)(text);
    });
  }
}

void NativeMsgListener::IStoreReqProductListSucc(const std::string& text) {
  engine::LogInfo("ApplePayGetProductsSucc:" + text);
  Forward("ApplePayGetProductsSucc", text);
}

void NativeMsgListener::IStoreProductIdRet(const std::string& text) {
  // Kept for the purchase that follows; the scripts never see this one.
  engine::LogInfo("IStoreProductIdRet:" + text);
  // Each announcement replaces the last one, and no handler here clears it when a purchase ends.
  m_iapCurrentProduct = text;
}

void NativeMsgListener::IStoreReqProductSucc(const std::string& text) {
  // The id differs from the message name: IStoreReqProductSucc reaches the scripts as
  // "ApplePaySuccess".
  Forward("ApplePaySuccess", text);
}

void NativeMsgListener::IStoreHandleLostOrder(const std::string& text) {
  Forward("ApplePayHandleLostOrder", text);
}

void NativeMsgListener::IStoreReqProductFailed(const std::string& text) {
  engine::LogInfo("ApplePayFailed:" + text);
  Forward("ApplePayFailed", text);
}

void NativeMsgListener::WXReqProductSucc(const std::string& text) {
  engine::LogInfo("WXPaySucc:" + text);
  Forward("WXPaySucc", text);
}

void NativeMsgListener::WXReqProductFailed(const std::string& text) {
  engine::LogInfo("WXPayFailed:" + text);
  Forward("WXPayFailed", text);
}

void NativeMsgListener::SetIntentParam(const std::string& text) {
  // Stored first: before the game scripts start the forwarded message is lost, and they
  // read the parameter from the start-up component instead.
  engine::LogInfo("SetIntentParam:" + text);
  HostBridge::SetIntentParam(text);
  Forward("SetIntentParam", text);
}

void NativeMsgListener::OnRequestPermissionsResult(const std::string& text) {
  Forward("OnRequestPermissionsResult", text);
}

}  // namespace quill::platform
