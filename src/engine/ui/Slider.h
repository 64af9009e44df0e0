#pragma once
// A horizontal slider: pressing or dragging sets its value from the pointer's place along
// its rectangle; the fill rectangle spans up to the value and the handle sits at it.
// Values are clamped to minValue..maxValue (and rounded when wholeNumbers); a change runs
// onValueChanged with the new value.

#include <string>

#include "engine/scene/Object.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/UIEvent.h"

namespace quill::engine::ui {

class RectTransform;

class Slider : public Selectable, public IDragHandler {
  QUILL_COMPONENT(Slider)

  float minValue = 0;
  float maxValue = 1;
  bool wholeNumbers = false;

  float value() const noexcept { return value_; }
  void SetValue(float value);
  float normalizedValue() const;
  UIEvent<float>& onValueChanged() noexcept { return onValueChanged_; }

  void OnPointerDown(PointerEventData& event) override;
  void OnDrag(PointerEventData& event) override;

  void Awake() override;
  void ReadFields(const nlohmann::json& fields) override;
  nlohmann::json WriteFields() const override;

 private:
  void SetFromPointer(Vector2 screen);
  void ShowValue();

  float value_ = 0;
  std::string fillPath_, handlePath_;
  Handle<Component> fill_, handle_;
  UIEvent<float> onValueChanged_;
};

}  // namespace quill::engine::ui
