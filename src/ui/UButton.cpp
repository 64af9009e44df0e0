/*
 * Filters clicks by time and passes press, release and hold on to three replaceable callbacks.
 * Pointer clicks and submits share one cool-down, so either kind blocks the other. A press stores
 * its time and sets a flag, Update compares the two with the hold limit, and release clears the
 * flag.
 */
#include "ui/UButton.h"

#include <nlohmann/json.hpp>

#include "engine/runtime/World.h"
#include "engine/scene/FieldValues.h"

namespace quill::ui {

float UButton::Now() const {
  return static_cast<float>(world().time().realtimeSinceStartup);
}

void UButton::SetCallback(std::function<void()> downCallback, std::function<void()> upCallback,
                          std::function<void()> onLongPressCallback) {
  onPointDwon = std::move(downCallback);
  onPointUp = std::move(upCallback);
  onLongPress = std::move(onLongPressCallback);
}

void UButton::RemoveCallback() {
  onPointDwon = nullptr;
  onPointUp = nullptr;
  onLongPress = nullptr;
}

// With ClickCD 0.5 and a click accepted at 10.0, one at 10.3 is dropped and one at 10.5 passes. A
// dropped click leaves the stored time alone, so rapid clicking does not extend the wait.
void UButton::OnPointerClick(engine::ui::PointerEventData& event) {
  float now = Now();
  if (clickedBefore_ && now - m_lastClickTime < ClickCD) return;
  clickedBefore_ = true;
  m_lastClickTime = now;
  Button::OnPointerClick(event);
}

void UButton::OnSubmit(engine::ui::BaseEventData& event) {
  float now = Now();
  if (clickedBefore_ && now - m_lastClickTime < ClickCD) return;
  clickedBefore_ = true;
  m_lastClickTime = now;
  Button::OnSubmit(event);
}

void UButton::OnPointerDown(engine::ui::PointerEventData& event) {
  Button::OnPointerDown(event);
  // Runs a copy, because the callback may call SetCallback or RemoveCallback and so replace the
  // function while it executes.
  if (auto down = onPointDwon) down();
  m_lastInputDownTime = Now();
  isClickDown = true;
}

void UButton::OnPointerUp(engine::ui::PointerEventData& event) {
  Button::OnPointerUp(event);
  if (auto up = onPointUp) up();
  isClickDown = false;
}

// The test is strict and the flag stays set, so a press stored at 20.0 with a limit of 1.5 reports
// on the frames after 21.5 until release.
void UButton::Update() {
  if (isClickDown && onLongPress && Now() - m_lastInputDownTime > m_LongPressCD) {
    auto longPress = onLongPress;
    longPress();
  }
}

// Releases whatever the callbacks captured.
void UButton::OnDestroy() {
  RemoveCallback();
}

void UButton::ReadFields(const nlohmann::json& f) {
  engine::ui::Button::ReadFields(f);
  engine::FieldValues::Read(f, "ClickCD", ClickCD);
  engine::FieldValues::Read(f, "LongPressCD", m_LongPressCD);
}

nlohmann::json UButton::WriteFields() const {
  nlohmann::json f = engine::ui::Button::WriteFields();
  f["ClickCD"] = ClickCD;
  f["LongPressCD"] = m_LongPressCD;
  return f;
}

}  // namespace quill::ui
