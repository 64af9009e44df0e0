#include "lua/ScriptWaits.h"

#include <exception>
#include <string>

#include "engine/frame/Task.h"
#include "engine/runtime/Log.h"
#include "engine/runtime/World.h"
#include "lua/BaseScripts.h"
#include "lua/Ref.h"
#include "lua/State.h"
#include "lua/pb/StackGuard.h"

namespace quill::lua {

namespace {
const char kWaitsKey = 0;

ScriptWaits* WaitsOf(lua_State* L) {
  pb::StackGuard guard(L);
  lua_pushlightuserdata(L, const_cast<char*>(&kWaitsKey));
  lua_rawget(L, LUA_REGISTRYINDEX);
  auto* waits = static_cast<ScriptWaits*>(lua_touserdata(L, -1));
  lua_pop(L, 1);
  return waits;
}

// One pass of the base scripts over their waits. A failure of the pass itself (the
// coroutines' own errors are reported inside it) is logged, and the ticking goes on.
void Tick(lua_State* L, engine::World& world, bool endOfFrame) {
  pb::StackGuard guard(L);
  PushScriptInternals(L);
  lua_getfield(L, -1, endOfFrame ? "tickEnd" : "tickFrame");
  lua_remove(L, -2);
  if (!lua_isfunction(L, -1)) {
    lua_pop(L, 1);
    return;
  }
  lua_pushnumber(L, static_cast<lua_Number>(world.time().frameCount));
  lua_pushnumber(L, world.time().time);
  lua_pushnumber(L, world.clock().Now());
  try {
    ProtectedCall(L, 3, 0);
  } catch (const std::exception& e) {
    engine::LogError(std::string("coroutine waits: ") + e.what());
  }
}

// Holds no pointer to the ScriptWaits: the task may outlive it by the rest of a pass.
engine::Task Ticker(std::shared_ptr<StateCore> core, engine::World& world, bool endOfFrame) {
  for (;;) {
    if (endOfFrame)
      co_await engine::WaitForEndOfFrame{};
    else
      co_await engine::NextFrame{};
    if (core->L == nullptr) co_return;
    Tick(core->L, world, endOfFrame);
  }
}
}  // namespace

ScriptWaits::ScriptWaits(State& state, engine::Component& owner) : owner_(&owner) {
  lua_State* L = state.L();
  pb::StackGuard guard(L);
  lua_pushlightuserdata(L, const_cast<char*>(&kWaitsKey));
  lua_pushlightuserdata(L, this);
  lua_rawset(L, LUA_REGISTRYINDEX);
  PushScriptInternals(L);
  lua_pushcfunction(L, Schedule);
  lua_setfield(L, -2, "schedule");
  lua_pop(L, 1);
  core_ = state.Core();
}

ScriptWaits::~ScriptWaits() {
  if (lua_State* L = core_->L) {
    pb::StackGuard guard(L);
    lua_pushlightuserdata(L, const_cast<char*>(&kWaitsKey));
    lua_pushnil(L);
    lua_rawset(L, LUA_REGISTRYINDEX);
  }
  StopTickers();
}

void ScriptWaits::StopTickers() {
  if (engine::Component* owner = owner_.Get()) {
    owner->StopTask(frameTicker_);
    owner->StopTask(endTicker_);
  }
  frameTicker_ = endTicker_ = {};
}

int ScriptWaits::Schedule(lua_State* L) {
  ScriptWaits* self = WaitsOf(L);
  if (!self) return luaL_error(L, "frame-stepped waits are not available here");
  return self->Begin(L);
}

int ScriptWaits::Begin(lua_State* L) {
  engine::Component* owner = owner_.Get();
  if (!owner || !owner->isActiveAndEnabled()) return 0;  // the coroutine stays suspended
  engine::World& world = owner->world();
  // The tickers stop with the owner's disable, and the waits they served are gone.
  const bool fresh = !world.tasks().IsRunning(frameTicker_) || !world.tasks().IsRunning(endTicker_);
  if (fresh) {
    StopTickers();
    frameTicker_ = owner->StartTask(Ticker(core_, world, false));
    endTicker_ = owner->StartTask(Ticker(core_, world, true));
  }
  lua_pushnumber(L, static_cast<lua_Number>(world.time().frameCount));
  lua_pushnumber(L, world.time().time);
  lua_pushnumber(L, world.clock().Now());
  lua_pushboolean(L, fresh);
  return 4;
}

}  // namespace quill::lua
