/*
 * Keeps the current keyboard in KeyboardFocus and accepts edits only while it is active; the first
 * ending status is final.
 */
#include "engine/ui/TouchScreenKeyboard.h"

namespace quill::engine::ui {

std::shared_ptr<TouchScreenKeyboard> TouchScreenKeyboard::Open(const std::string& text) {
  KeyboardFocus& focus = KeyboardFocus::Instance();
  // Whoever still holds the former keyboard sees it end as Canceled.
  if (focus.open && focus.open->active()) focus.open->End(Status::Canceled);
  focus.open = std::make_shared<TouchScreenKeyboard>(text);
  return focus.open;
}

std::shared_ptr<TouchScreenKeyboard> TouchScreenKeyboard::Current() {
  KeyboardFocus* focus = KeyboardFocus::InstanceIfMade();
  // A finished keyboard stays stored until the next Open but is reported as null.
  return focus && focus->open && focus->open->active() ? focus->open : nullptr;
}

void TouchScreenKeyboard::SetText(std::string text) {
  if (active()) text_ = std::move(text);
}

void TouchScreenKeyboard::Type(const std::string& text) {
  if (active()) text_ += text;
}

void TouchScreenKeyboard::End(Status status) {
  if (active()) status_ = status;
}

}  // namespace quill::engine::ui
