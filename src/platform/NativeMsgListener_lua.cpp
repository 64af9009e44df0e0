// NativeMsgListener as scripts reach it: the component type, its messages by hand (a
// script may replay one), and the last announced product.
#include "lua/Bind.h"
#include "platform/NativeMsgListener.h"

namespace quill {

QUILL_LUA_BINDINGS(NativeMsgListener) {
  m.Class<NativeMsgListener, engine::Behaviour>("NativeMsgListener")
      .Method("IStoreReqProductListSucc", &NativeMsgListener::IStoreReqProductListSucc)
      .Method("IStoreProductIdRet", &NativeMsgListener::IStoreProductIdRet)
      .Method("IStoreReqProductSucc", &NativeMsgListener::IStoreReqProductSucc)
      .Method("IStoreHandleLostOrder", &NativeMsgListener::IStoreHandleLostOrder)
      .Method("IStoreReqProductFailed", &NativeMsgListener::IStoreReqProductFailed)
      .Method("WXReqProductSucc", &NativeMsgListener::WXReqProductSucc)
      .Method("WXReqProductFailed", &NativeMsgListener::WXReqProductFailed)
      .Method("SetIntentParam", &NativeMsgListener::SetIntentParam)
      .Method("OnRequestPermissionsResult", &NativeMsgListener::OnRequestPermissionsResult)
      .Property("m_iapCurrentProduct", &NativeMsgListener::currentProduct);
}

}  // namespace quill
