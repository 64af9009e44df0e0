/*
 * Forwards a text flag to the shared Gestures instance, so the setting is global: the last
 * component to send it wins, and destroying that component does not restore the former value.
 */
#include "ui/UICompatibility.h"

#include "engine/scene/GameObject.h"
#include "engine/ui/Gestures.h"
#include "engine/ui/RectTransform.h"

namespace quill::ui {

UICompatibility::UICompatibility() {
  RegisterMessageHandler("SetCompatibility",
                         [this](const std::string& value) { SetCompatibility(value == "true"); });
}

void UICompatibility::SetCompatibility(bool value) {
  engine::ui::Gestures::Instance().uiCompatibility = value;
}

void SivSafeAreaView::Awake() {
  target = gameObject()->GetComponent<engine::ui::RectTransform>();
}

}  // namespace quill::ui
