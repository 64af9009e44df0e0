#pragma once
// Receives the activity's general-purpose messages (purchases, WeChat pay results, the
// launch parameter, permission results) on the scene object that carries it, and hands
// them to the game scripts' "OnNativeMsgGet" under the ids the scripts know. The texts
// are passed through unread. The scene sets the object up; the activity addresses it by
// that object's name (kObjectName in the shipped scenes).

#include <string>
#include <string_view>

#include "engine/scene/Behaviour.h"

namespace quill::platform {

class NativeMsgListener : public engine::Behaviour {
  QUILL_COMPONENT(NativeMsgListener)

  static constexpr std::string_view kObjectName = "NativeMsgListener";

  NativeMsgListener();

  void IStoreReqProductListSucc(const std::string& text);
  void IStoreProductIdRet(const std::string& text);
  void IStoreReqProductSucc(const std::string& text);
  void IStoreHandleLostOrder(const std::string& text);
  void IStoreReqProductFailed(const std::string& text);
  void WXReqProductSucc(const std::string& text);
  void WXReqProductFailed(const std::string& text);
  void SetIntentParam(const std::string& text);
  void OnRequestPermissionsResult(const std::string& text);

  // The last product id the activity announced.
  const std::string& currentProduct() const { return m_iapCurrentProduct; }

 private:
  std::string m_iapCurrentProduct;
};

}  // namespace quill::platform
