#pragma once
// Frame-stepped waits for scripts. coroutine.wait / waitrealtime / step /
// waitforendofframe (see the base scripts) suspend the calling coroutine and ask this
// scheduler to resume it; each wait runs as a task of the owner component (the script
// host's), so disabling or destroying that component stops every wait.

#include <vector>

#include "engine/Component.h"
#include "engine/Object.h"
#include "lua/Ref.h"
#include "lua/StateCore.h"

namespace quill::lua {

class State;

class ScriptWaits {
 public:
  ScriptWaits(State& state, engine::Component& owner);
  ~ScriptWaits();
  ScriptWaits(const ScriptWaits&) = delete;
  ScriptWaits& operator=(const ScriptWaits&) = delete;

  std::size_t Pending() const { return waits_.size(); }

 private:
  struct Wait {
    Ref coroutine;
    engine::TaskHandle task;
  };
  static int Schedule(lua_State* L);
  static int Unschedule(lua_State* L);
  void Add(lua_State* L, engine::TaskWait wait);
  void Remove(lua_State* L, int index);
  void Resumed(engine::TaskHandle task);

  engine::Handle<engine::Component> owner_;
  std::shared_ptr<StateCore> core_;
  std::vector<Wait> waits_;
};

}  // namespace quill::lua
