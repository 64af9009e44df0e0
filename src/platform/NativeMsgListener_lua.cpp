// NativeMsgListener as scripts reach it: the component type, its messages by hand (a
// script may replay one), and the last announced product.
#include "lua/Bind.h"
#include "platform/NativeMsgListener.h"

namespace quill::platform {

// Calling one of these methods from a script runs the same function as a message from the
// activity, so a replay is forwarded again and, where the handler logs, logged again. Scripts call
// the activity's names but receive the forwarded ids: calling WXReqProductSucc leads to
// "WXPaySucc" in OnNativeMsgGet.
QUILL_LUA_BINDINGS(NativeMsgListener) {
  // There is no Instance property, since the scene sets the object up and a script has to get the
  // component from there. The m_iapCurrentProduct property is bound to a getter alone, so a script
  // that wants another value goes through IStoreProductIdRet.
  m.Class<NativeMsgListener, engine::Behaviour>("NativeMsgListener")
      .Doc("receives the activity's messages and forwards them to OnNativeMsgGet")
      .Method("IStoreReqProductListSucc", &NativeMsgListener::IStoreReqProductListSucc)
      .Doc("forwards the text as \"ApplePayGetProductsSucc\"")
      .Method("IStoreProductIdRet", &NativeMsgListener::IStoreProductIdRet)
      .Doc("stores the announced product id in m_iapCurrentProduct")
      .Method("IStoreReqProductSucc", &NativeMsgListener::IStoreReqProductSucc)
      .Doc("forwards the text as \"ApplePaySuccess\"")
      .Method("IStoreHandleLostOrder", &NativeMsgListener::IStoreHandleLostOrder)
      .Doc("forwards the text as \"ApplePayHandleLostOrder\"")
      .Method("IStoreReqProductFailed", &NativeMsgListener::IStoreReqProductFailed)
      .Doc("forwards the text as \"ApplePayFailed\"")
      .Method("WXReqProductSucc", &NativeMsgListener::WXReqProductSucc)
      .Doc("forwards the text as \"WXPaySucc\"")
      .Method("WXReqProductFailed", &NativeMsgListener::WXReqProductFailed)
      .Doc("forwards the text as \"WXPayFailed\"")
      .Method("SetIntentParam", &NativeMsgListener::SetIntentParam)
      .Doc(
          "stores the launch parameter in GameMgr.IntentParam and forwards it as "
          "\"SetIntentParam\"")
      .Method("OnRequestPermissionsResult", &NativeMsgListener::OnRequestPermissionsResult)
      .Doc("forwards the text as \"OnRequestPermissionsResult\"")
      .Property("m_iapCurrentProduct", &NativeMsgListener::currentProduct)
      .Doc("the last product id the activity announced");
}

}  // namespace quill::platform
