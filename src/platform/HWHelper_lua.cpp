// HWHelper as scripts reach it; the activity's answers come as messages, not from scripts.
#include "lua/Bind.h"
#include "platform/HWHelper.h"

namespace quill::platform {

// Scripts can start the steps but cannot reach the answer handlers, the stored gid, cmdID and
// channel, or the JSON and address helpers. After a successful log-in LoginSuccess runs
// verification step 1 by itself, so the binding for that step is an extra way in, not a required
// call. Member names given as strings are what scripts depend on, whatever the C++ names become.
QUILL_LUA_BINDINGS(HWHelper) {
  m.Class<HWHelper, engine::Behaviour>("HWHelper")
      .Doc("Huawei log-in, pay and play-time verification through the activity")
      .StaticProperty("Instance", [] { return HWHelper::Instance(); })
      .Doc("the one HWHelper (made on first use)")
      .Method("HWLogin", &HWHelper::HWLogin)
      .Doc("(gid, cmdId, channel) signs in; the web log-in answers under cmdId")
      .Method("Pay", &HWHelper::Pay)
      .Doc("(rechargeID, type, playerID) starts a Huawei payment")
      .Method("OwnedPurchases", &HWHelper::OwnedPurchases)
      .Doc("(playerID) asks for the purchases the player owns")
      .Method("AddictionPreventionVerification_1", &HWHelper::AddictionPreventionVerification_1)
      .Doc("() play-time verification, step 1")
      .Method("AddictionPreventionVerification_2", &HWHelper::AddictionPreventionVerification_2)
      .Doc("() play-time verification, step 2")
      .Method("AddictionPreventionVerification_3", &HWHelper::AddictionPreventionVerification_3)
      .Doc("() play-time verification, step 3 (also run at quit)");
}

}  // namespace quill::platform
