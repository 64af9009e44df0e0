#pragma once
// The frame looper: a component that fires the scripts' "UpdateBeat" every frame,
// "LateUpdateBeat" after every frame's updates and "FixedUpdateBeat" on every fixed time
// step. Handlers receive (deltaTime, unscaledDeltaTime) after their own object, if any.

#include "engine/scene/Behaviour.h"
#include "lua/Ref.h"

namespace quill::lua {

class State;

class LuaLooper : public engine::Behaviour {
  QUILL_COMPONENT(LuaLooper)

 public:
  // Binds the three events of `state` (made by its base scripts).
  void SetState(State& state);
  // Drops the event bindings; the looper then fires nothing.
  void Unbind();

  void Update() override;
  void LateUpdate() override;
  void FixedUpdate() override;

 private:
  void Fire(const Ref& event) const;

  Ref update_;
  Ref lateUpdate_;
  Ref fixedUpdate_;
};

}  // namespace quill::lua
