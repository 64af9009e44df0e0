// HWHelper as scripts reach it; the activity's answers come as messages, not from scripts.
#include "lua/Bind.h"
#include "platform/HWHelper.h"

namespace quill {

QUILL_LUA_BINDINGS(HWHelper) {
  m.Class<HWHelper, engine::Behaviour>("HWHelper")
      .StaticProperty("Instance", [] { return HWHelper::Instance(); })
      .Method("HWLogin", &HWHelper::HWLogin)
      .Method("Pay", &HWHelper::Pay)
      .Method("OwnedPurchases", &HWHelper::OwnedPurchases)
      .Method("AddictionPreventionVerification_1", &HWHelper::AddictionPreventionVerification_1)
      .Method("AddictionPreventionVerification_2", &HWHelper::AddictionPreventionVerification_2)
      .Method("AddictionPreventionVerification_3", &HWHelper::AddictionPreventionVerification_3);
}

}  // namespace quill
