/*
 * Expands the registration macro once for each UI component class named below, at namespace scope,
 * so no function here has to be called to run it. Each class's header is included because the
 * macro names the type.
 */
#include "engine/ui/UIComponents.h"

#include "engine/scene/ComponentRegistry.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/CanvasScaler.h"
#include "engine/ui/ContentSizeFitter.h"
#include "engine/ui/Image.h"
#include "engine/ui/InputField.h"
#include "engine/ui/LayoutGroup.h"
#include "engine/ui/Mask.h"
#include "engine/ui/RawImage.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/ScrollRect.h"
#include "engine/ui/Slider.h"
#include "engine/ui/Text.h"
#include "engine/ui/Toggle.h"
#include "engine/ui/ToggleGroup.h"

namespace quill::engine::ui {

QUILL_REGISTER_COMPONENT(RectTransform);
QUILL_REGISTER_COMPONENT(Canvas);
QUILL_REGISTER_COMPONENT(CanvasScaler);
QUILL_REGISTER_COMPONENT(Image);
QUILL_REGISTER_COMPONENT(Text);
QUILL_REGISTER_COMPONENT(Mask);
QUILL_REGISTER_COMPONENT(Button);
QUILL_REGISTER_COMPONENT(Toggle);
QUILL_REGISTER_COMPONENT(ToggleGroup);
QUILL_REGISTER_COMPONENT(ContentSizeFitter);
QUILL_REGISTER_COMPONENT(LayoutGroup);
QUILL_REGISTER_COMPONENT(ScrollRect);
QUILL_REGISTER_COMPONENT(Slider);
QUILL_REGISTER_COMPONENT(InputField);
QUILL_REGISTER_COMPONENT(RawImage);

// The empty body is enough because the reference alone counts: a linker takes an object file out
// of a static library when it needs a symbol defined there, and the registrations above come along
// with this one.
void LinkUIComponents() {}

}  // namespace quill::engine::ui
