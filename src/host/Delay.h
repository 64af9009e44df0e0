#pragma once
// Hides its scene object for delayTime seconds after the object first becomes active,
// then shows it again. Works once per component.

#include "engine/frame/FrameLoop.h"
#include "engine/scene/Behaviour.h"

namespace quill::host {

class Delay : public engine::Behaviour {
  QUILL_COMPONENT(Delay)

 public:
  float delayTime = 1;

  void Start() override;
  void OnDestroy() override;
  void ReadFields(const nlohmann::json& fields) override;
  nlohmann::json WriteFields() const override;

 private:
  void DelayFunc();

  // The wait runs outside the component: its own object is inactive meanwhile, which
  // would stop any task of the component.
  engine::FrameLoop::HookId hook_{};
  bool scheduled_ = false;
  double due_ = 0;
};

}  // namespace quill::host
