/*
 * Connects a text field to the on-screen keyboard. A click opens the keyboard, Update copies its
 * text through SetText until it reports done, and SetText is where the limit, the label and
 * onValueChanged meet. Awake resolves the label from the path that ReadFields stored, so the
 * fields must be read before it.
 */
#include "engine/ui/InputField.h"

#include <nlohmann/json.hpp>

#include "engine/scene/FieldValues.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Transform.h"
#include "engine/ui/Text.h"
#include "engine/ui/Utf8.h"

namespace quill::engine::ui {

std::string InputField::Limited(const std::string& text) const {
  if (characterLimit <= 0) return text;
  // The cut is made on decoded characters, not bytes, so a multi-byte character is not split.
  return EncodeUtf8(DecodeUtf8(text, static_cast<std::size_t>(characterLimit)));
}

void InputField::SetText(std::string value) {
  value = Limited(value);
  // Compared after the cut, so polling unchanged text runs no handlers. With a limit of 3 and
  // "abc" stored, typing "abcd" changes nothing.
  if (value == text_) return;
  text_ = std::move(value);
  if (auto* label = static_cast<Text*>(textComponent_.Get())) label->SetText(text_);
  onValueChanged_.Invoke(gameObject(), text_, text_);
}

void InputField::OnPointerClick(PointerEventData& event) {
  (void)event;
  if (!IsInteractable() || keyboard_) return;
  keyboard_ = TouchScreenKeyboard::Open(text_);
}

void InputField::Update() {
  if (!keyboard_) return;
  std::shared_ptr<TouchScreenKeyboard> keyboard = keyboard_;
  // Handlers run by SetText may destroy this field. The handle detects that before members are
  // touched again, and the local pointer keeps the keyboard alive meanwhile.
  Handle<InputField> self(this);
  SetText(keyboard->text());
  if (!self || !keyboard->done()) return;
  // Released before the event, so handlers see the field as unfocused and may open a new keyboard
  // by a click.
  keyboard_.reset();
  onEndEdit_.Invoke(gameObject(), text_, text_);
}

void InputField::Awake() {
  Selectable::Awake();
  if (Transform* t = textPath_.empty() ? nullptr : transform()->Find(textPath_))
    textComponent_ = t->gameObject()->GetComponent<Text>();
  if (auto* label = static_cast<Text*>(textComponent_.Get())) label->SetText(text_);
  onValueChanged_.CheckBindings(*gameObject(), "InputField");
  onEndEdit_.CheckBindings(*gameObject(), "InputField");
}

void InputField::ReadFields(const nlohmann::json& f) {
  Selectable::ReadFields(f);
  // Stored without running onValueChanged; the label receives it in Awake.
  FieldValues::Read(f, "text", text_);
  FieldValues::Read(f, "textComponent", textPath_);
  FieldValues::Read(f, "characterLimit", characterLimit);
  if (auto it = f.find("onValueChanged"); it != f.end())
    onValueChanged_.ReadBindings(*it, "onValueChanged");
  if (auto it = f.find("onEndEdit"); it != f.end()) onEndEdit_.ReadBindings(*it, "onEndEdit");
}

nlohmann::json InputField::WriteFields() const {
  nlohmann::json f = Selectable::WriteFields();
  f["text"] = text_;
  f["textComponent"] = textPath_;
  f["characterLimit"] = characterLimit;
  f["onValueChanged"] = onValueChanged_.WriteBindings();
  f["onEndEdit"] = onEndEdit_.WriteBindings();
  return f;
}

}  // namespace quill::engine::ui
