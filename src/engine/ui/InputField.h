#pragma once
// A text entry: a click opens the on-screen keyboard with the current text; while it is
// open, typed text shows in the text component (cut to characterLimit characters when
// that is above 0) and runs onValueChanged; when the editing ends, onEndEdit runs once.

#include <memory>
#include <string>

#include "engine/scene/Object.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/TouchScreenKeyboard.h"
#include "engine/ui/UIEvent.h"

namespace quill::engine::ui {

class Text;

class InputField : public Selectable, public IPointerClickHandler {
  QUILL_COMPONENT(InputField)

  int characterLimit = 0;

  const std::string& text() const noexcept { return text_; }
  void SetText(std::string value);
  bool isFocused() const noexcept { return keyboard_ != nullptr; }
  UIEvent<std::string>& onValueChanged() noexcept { return onValueChanged_; }
  UIEvent<std::string>& onEndEdit() noexcept { return onEndEdit_; }

  void OnPointerClick(PointerEventData& event) override;
  void Update() override;
  void Awake() override;
  void ReadFields(const nlohmann::json& fields) override;
  nlohmann::json WriteFields() const override;

 private:
  std::string Limited(const std::string& text) const;

  std::string text_;
  std::string textPath_;
  Handle<Component> textComponent_;
  std::shared_ptr<TouchScreenKeyboard> keyboard_;
  UIEvent<std::string> onValueChanged_;
  UIEvent<std::string> onEndEdit_;
};

}  // namespace quill::engine::ui
