#pragma once
// Edits a text label through the on-screen keyboard: opened with a starting text, and
// when the editing ends (confirmed, cancelled or focus lost) the label gets the first
// `size` characters of the typed text and the callback hears them, once.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "engine/scene/Behaviour.h"
#include "engine/scene/Object.h"
#include "engine/ui/Text.h"
#include "engine/ui/TouchScreenKeyboard.h"

namespace quill::ui {

class NetTouchScreenKeyboard : public engine::Behaviour {
  QUILL_COMPONENT(NetTouchScreenKeyboard)

  std::shared_ptr<engine::ui::TouchScreenKeyboard> keyboard;
  engine::Handle<engine::ui::Text> txtTitle;
  std::function<void(std::string)> results;
  std::int32_t size = 20;

  void OnKeyboard(engine::ui::Text* title, const std::string& content, std::int32_t length,
                  std::function<void(std::string)> successful);
  void Update() override;
};

// The first `count` characters (code points, not bytes) of a UTF-8 text.
std::string FirstCharacters(const std::string& text, std::int32_t count);
std::int32_t CharacterCount(const std::string& text);

}  // namespace quill::ui
