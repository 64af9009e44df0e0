/*
 * Passes the frame's times to three Lua events. SetState looks the events up once and keeps
 * references, which each engine callback hands to Fire; Unbind empties them, and Fire skips a
 * reference without a state.
 */
#include "lua/LuaLooper.h"

#include "engine/runtime/World.h"
#include "lua/State.h"

namespace quill::lua {

namespace {
Ref GlobalRef(lua_State* L, const char* name) {
  lua_getglobal(L, name);
  Ref ref(L, -1);
  lua_pop(L, 1);
  return ref;
}
}  // namespace

void LuaLooper::SetState(State& state) {
  lua_State* L = state.L();
  update_ = GlobalRef(L, "UpdateBeat");
  lateUpdate_ = GlobalRef(L, "LateUpdateBeat");
  fixedUpdate_ = GlobalRef(L, "FixedUpdateBeat");
}

void LuaLooper::Unbind() {
  update_.Reset();
  lateUpdate_.Reset();
  fixedUpdate_.Reset();
}

void LuaLooper::Fire(const Ref& event) const {
  lua_State* L = event.State();
  if (!L) return;
  const engine::Time& time = world().time();
  // The event goes below its two arguments, the order a Lua call needs.
  event.Push(L);
  lua_pushnumber(L, time.deltaTime);
  lua_pushnumber(L, time.unscaledDeltaTime);
  ProtectedCall(L, 2, 0);
}

void LuaLooper::Update() {
  Fire(update_);
}
void LuaLooper::LateUpdate() {
  Fire(lateUpdate_);
}
void LuaLooper::FixedUpdate() {
  Fire(fixedUpdate_);
}

}  // namespace quill::lua
