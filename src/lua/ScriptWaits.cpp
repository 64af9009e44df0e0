#include "lua/ScriptWaits.h"

#include <algorithm>
#include <string>

#include "engine/Task.h"
#include "engine/World.h"
#include "lua/BaseScripts.h"
#include "lua/Convert.h"
#include "lua/pb/StackGuard.h"
#include "lua/State.h"

namespace quill::lua {

namespace {
const char kWaitsKey = 0;

ScriptWaits* WaitsOf(lua_State* L) {
  StackGuard guard(L);
  lua_pushlightuserdata(L, const_cast<char*>(&kWaitsKey));
  lua_rawget(L, LUA_REGISTRYINDEX);
  auto* waits = static_cast<ScriptWaits*>(lua_touserdata(L, -1));
  lua_pop(L, 1);
  return waits;
}

// Hands a coroutine back to the base scripts, which resume it unless it was stopped.
void ResumeCoroutine(const Ref& coroutine) {
  lua_State* L = coroutine.State();
  if (!L) return;
  StackGuard guard(L);
  PushScriptInternals(L);
  lua_getfield(L, -1, "resume");
  lua_remove(L, -2);
  if (!lua_isfunction(L, -1)) {
    lua_pop(L, 1);
    return;
  }
  coroutine.Push(L);
  ProtectedCall(L, 1, 0);
}

// One wait: suspend as asked, then resume the coroutine.
engine::Task WaitThenResume(engine::TaskWait wait, Ref coroutine, std::function<void()> done) {
  co_await engine::TaskAwaitable{std::move(wait)};
  done();
  ResumeCoroutine(coroutine);
}
}  // namespace

ScriptWaits::ScriptWaits(State& state, engine::Component& owner) : owner_(&owner) {
  lua_State* L = state.L();
  StackGuard guard(L);
  lua_pushlightuserdata(L, const_cast<char*>(&kWaitsKey));
  lua_pushlightuserdata(L, this);
  lua_rawset(L, LUA_REGISTRYINDEX);
  PushScriptInternals(L);
  lua_pushcfunction(L, Schedule);
  lua_setfield(L, -2, "schedule");
  lua_pushcfunction(L, Unschedule);
  lua_setfield(L, -2, "unschedule");
  lua_pop(L, 1);
  core_ = state.Core();
}

ScriptWaits::~ScriptWaits() {
  if (lua_State* L = core_->L) {
    StackGuard guard(L);
    lua_pushlightuserdata(L, const_cast<char*>(&kWaitsKey));
    lua_pushnil(L);
    lua_rawset(L, LUA_REGISTRYINDEX);
  }
  if (engine::Component* owner = owner_.Get())
    for (const Wait& w : waits_) owner->StopTask(w.task);
}

int ScriptWaits::Schedule(lua_State* L) {
  ScriptWaits* self = WaitsOf(L);
  bool ok = self && lua_type(L, 1) == LUA_TTHREAD;
  if (ok) {
    double amount = lua_isnumber(L, 3) ? lua_tonumber(L, 3) : 1;
    const char* text = lua_tostring(L, 2);
    std::string kind = text ? text : "frames";
    engine::TaskWait wait;
    if (kind == "seconds")
      wait.kind = engine::TaskWait::Kind::Seconds;
    else if (kind == "realtime")
      wait.kind = engine::TaskWait::Kind::SecondsRealtime;
    else if (kind == "endofframe")
      wait.kind = engine::TaskWait::Kind::EndOfFrame;
    else
      wait.kind = engine::TaskWait::Kind::Frames;
    wait.amount = wait.kind == engine::TaskWait::Kind::Frames ? std::max(1.0, amount) : amount;
    self->Add(L, std::move(wait));
  }
  if (!ok) return luaL_error(L, "frame-stepped waits are not available here");
  return 0;
}

void ScriptWaits::Add(lua_State* L, engine::TaskWait wait) {
  StackGuard guard(L);
  engine::Component* owner = owner_.Get();
  if (!owner || !owner->isActiveAndEnabled()) return;  // the coroutine stays suspended
  // Waits whose tasks were stopped with their owner's last disable are gone.
  engine::TaskScheduler& tasks = owner->world().tasks();
  std::erase_if(waits_, [&](const Wait& w) { return !tasks.IsRunning(w.task); });
  Ref coroutine(L, 1);
  auto cell = std::make_shared<engine::TaskHandle>();
  engine::TaskHandle task = owner->StartTask(
      WaitThenResume(std::move(wait), coroutine, [this, cell] { Resumed(*cell); }));
  *cell = task;
  if (task) waits_.push_back(Wait{std::move(coroutine), task});
}

void ScriptWaits::Resumed(engine::TaskHandle task) {
  waits_.erase(
      std::remove_if(waits_.begin(), waits_.end(), [&](const Wait& w) { return w.task == task; }),
      waits_.end());
}

int ScriptWaits::Unschedule(lua_State* L) {
  if (ScriptWaits* self = WaitsOf(L)) self->Remove(L, 1);
  return 0;
}

void ScriptWaits::Remove(lua_State* L, int index) {
  StackGuard guard(L);
  engine::Component* owner = owner_.Get();
  for (auto it = waits_.begin(); it != waits_.end(); ++it) {
    it->coroutine.Push(L);
    bool same = lua_rawequal(L, -1, index) != 0;
    lua_pop(L, 1);
    if (!same) continue;
    if (owner) owner->StopTask(it->task);
    waits_.erase(it);
    return;
  }
}

}  // namespace quill::lua
