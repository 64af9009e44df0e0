#pragma once
// A button: a click (by pointer, or a submit) of an interactable button runs its
// onClick listeners and bound calls.

#include "engine/ui/Selectable.h"
#include "engine/ui/UIEvent.h"

namespace quill::engine::ui {

class Button : public Selectable, public IPointerClickHandler, public ISubmitHandler {
  QUILL_COMPONENT(Button)

  UIEvent<>& onClick() noexcept { return onClick_; }

  void OnPointerClick(PointerEventData& event) override;
  void OnSubmit(BaseEventData& event) override;
  // Runs the click as a user's would, if the button is interactable.
  void Press();

  void Awake() override;
  void ReadFields(const nlohmann::json& fields) override;
  nlohmann::json WriteFields() const override;

 private:
  UIEvent<> onClick_;
};

}  // namespace quill::engine::ui
