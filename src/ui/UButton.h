#pragma once
// A button that drops clicks coming faster than ClickCD seconds after the last accepted
// one, and reports press, release and long press (every frame once held longer than
// m_LongPressCD) to script callbacks. Times are real seconds since start, unaffected by
// the time scale.

#include <functional>

#include "engine/ui/Button.h"

namespace quill::ui {

class UButton : public engine::ui::Button {
  QUILL_COMPONENT(UButton)

  float ClickCD = 0.5f;
  float m_lastClickTime = 0;
  float m_LongPressCD = 1.5f;
  float m_lastInputDownTime = 0;
  bool isClickDown = false;
  std::function<void()> onPointDwon;
  std::function<void()> onPointUp;
  std::function<void()> onLongPress;

  void SetCallback(std::function<void()> downCallback, std::function<void()> upCallback,
                   std::function<void()> onLongPressCallback = {});
  void RemoveCallback();

  void OnPointerClick(engine::ui::PointerEventData& event) override;
  void OnSubmit(engine::ui::BaseEventData& event) override;
  void OnPointerDown(engine::ui::PointerEventData& event) override;
  void OnPointerUp(engine::ui::PointerEventData& event) override;
  void Update() override;
  void OnDestroy() override;
  void ReadFields(const nlohmann::json& fields) override;
  nlohmann::json WriteFields() const override;

 private:
  float Now() const;
  // The first click is never inside a cool-down, however soon after start it comes.
  bool clickedBefore_ = false;
};

}  // namespace quill::ui
