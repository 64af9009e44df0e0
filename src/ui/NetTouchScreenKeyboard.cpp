/*
 * OnKeyboard stores the label, the limit and the callback and opens the keyboard; Update then
 * polls until the editing is done and delivers the text.
 */
#include "ui/NetTouchScreenKeyboard.h"

#include <algorithm>

#include "engine/ui/Utf8.h"

namespace quill::ui {

std::int32_t CharacterCount(const std::string& text) {
  return static_cast<std::int32_t>(engine::ui::DecodeUtf8(text, text.size()).size());
}

std::string FirstCharacters(const std::string& text, std::int32_t count) {
  // A negative count would become a huge size_t in the cast below.
  if (count <= 0) return {};
  std::u32string chars = engine::ui::DecodeUtf8(text, static_cast<std::size_t>(count));
  return engine::ui::EncodeUtf8(chars);
}

void NetTouchScreenKeyboard::OnKeyboard(engine::ui::Text* title, const std::string& content,
                                        std::int32_t length,
                                        std::function<void(std::string)> successful) {
  size = length;
  txtTitle = title;
  results = std::move(successful);
  keyboard = engine::ui::TouchScreenKeyboard::Open(content);
}

void NetTouchScreenKeyboard::Update() {
  engine::ui::Text* label = txtTitle.Get();
  if (!keyboard || !label || !keyboard->done()) return;
  std::string text = keyboard->text();
  // Counted in characters, so a cut never splits a Chinese character's bytes.
  size = std::min(size, CharacterCount(text));
  label->SetText(FirstCharacters(text, size));
  keyboard.reset();
  // The callback may open a new edit, so it runs from a copy of results and after the reset, which
  // would otherwise drop the new keyboard.
  if (auto deliver = results) deliver(label->text());
}

}  // namespace quill::ui
