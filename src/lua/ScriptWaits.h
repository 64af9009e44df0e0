#pragma once
// Frame-stepped waits for scripts. coroutine.wait / waitrealtime / step /
// waitforendofframe (see the base scripts) suspend the calling coroutine; the base scripts
// keep the waits and resume the coroutines when two tasks of the owner component (the
// script host's) tick them: one once a frame after Update, one at the end of the frame.
// Disabling or destroying that component stops the tasks, and with them every wait; the
// next wait that begins after the component is back starts them again on an empty list.

#include <memory>

#include "engine/scene/Component.h"
#include "engine/scene/Object.h"
#include "lua/StateCore.h"

namespace quill::lua {

class State;

class ScriptWaits {
 public:
  ScriptWaits(State& state, engine::Component& owner);
  ~ScriptWaits();
  ScriptWaits(const ScriptWaits&) = delete;
  ScriptWaits& operator=(const ScriptWaits&) = delete;

 private:
  // internal.schedule(): frame, time, realtime, fresh; nothing while the owner is off.
  static int Schedule(lua_State* L);
  int Begin(lua_State* L);
  void StopTickers();

  engine::Handle<engine::Component> owner_;
  std::shared_ptr<StateCore> core_;
  engine::TaskHandle frameTicker_;
  engine::TaskHandle endTicker_;
};

}  // namespace quill::lua
