/*
 * Start deactivates the object and leaves a frame-loop hook behind; once the time is due, the hook
 * calls DelayFunc, which reactivates the object.
 */
#include "host/Delay.h"

#include <nlohmann/json.hpp>

#include "engine/runtime/World.h"
#include "engine/scene/ComponentRegistry.h"
#include "engine/scene/GameObject.h"

namespace quill::host {

QUILL_REGISTER_COMPONENT(Delay);

void Delay::Start() {
  // Keeps a repeated Start from hiding the object again and adding a second hook.
  if (scheduled_) return;
  scheduled_ = true;
  engine::World& w = world();
  due_ = w.time().time + delayTime;
  // The hook checks this handle, so it does nothing once the component is gone.
  engine::Handle<Delay> self(this);
  hook_ = w.loop().AddHook(engine::FramePhase::BeforeUpdate, "Delay", [self] {
    Delay* delay = self.Get();
    if (delay && delay->world().time().time >= delay->due_) delay->DelayFunc();
  });
  gameObject()->SetActive(false);
}

void Delay::DelayFunc() {
  engine::World& w = world();
  w.loop().RemoveHook(hook_);
  hook_ = {};
  gameObject()->SetActive(true);
}

void Delay::OnDestroy() {
  // DelayFunc clears hook_, so this cancels only a wait still pending.
  if (hook_) world().loop().RemoveHook(hook_);
}

void Delay::ReadFields(const nlohmann::json& fields) {
  delayTime = fields.value("delayTime", delayTime);
}

nlohmann::json Delay::WriteFields() const {
  return {{"delayTime", delayTime}};
}

}  // namespace quill::host
