// The UI framework's components, by the names templates use.
#include "engine/scene/ComponentRegistry.h"
#include "ui/ContentSizeFitterMax.h"
#include "ui/EmptyRaycast.h"
#include "ui/EventTriggerListener.h"
#include "ui/NetTouchScreenKeyboard.h"
#include "ui/SortOrderSet.h"
#include "ui/ToggleSetActive.h"
#include "ui/UButton.h"
#include "ui/UIBackGroundSet.h"
#include "ui/UICompatibility.h"
#include "ui/UIMessageBox.h"
#include "ui/UISimpleMsg.h"
#include "ui/UIWindowBehaviour.h"
#include "ui/UIWorldBannerMsg.h"

namespace quill::ui {

// UIWindowBehaviour is registered itself besides serving as a base class, so a template can use it
// directly and take its behaviour from the script named in LuaName. A new component needs its
// header included above and a line here. SivSafeAreaView has no header of its own, as it is
// declared in UICompatibility.h.
QUILL_REGISTER_COMPONENT(UIWindowBehaviour);
QUILL_REGISTER_COMPONENT(UButton);
QUILL_REGISTER_COMPONENT(EmptyRaycast);
QUILL_REGISTER_COMPONENT(ToggleSetActive);
QUILL_REGISTER_COMPONENT(EventTriggerListener);
QUILL_REGISTER_COMPONENT(NetTouchScreenKeyboard);
QUILL_REGISTER_COMPONENT(UIBackGroundSet);
QUILL_REGISTER_COMPONENT(ContentSizeFitterMax);
QUILL_REGISTER_COMPONENT(SortOrderSet);
QUILL_REGISTER_COMPONENT(UICompatibility);
QUILL_REGISTER_COMPONENT(SivSafeAreaView);
QUILL_REGISTER_COMPONENT(UIMessageBox);
QUILL_REGISTER_COMPONENT(UISimpleMsg);
QUILL_REGISTER_COMPONENT(UIWorldBannerMsg);

}  // namespace quill::ui
