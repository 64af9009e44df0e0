/*
 * Creates the module's per-state instance, ties its lifetime to a Lua userdata and builds the
 * closures that reach it. Ensure must run first; PushFunction then gives each closure the userdata
 * as upvalue 1 and the name table as upvalue 2, which the later calls read back. Deletion takes
 * two conditions, a handle marked closed and no running Use, and whichever comes last triggers it.
 * Names and cached defaults live in the userdata's environment table, and SyncNames and
 * ForgetDefaults keep those in step with the C++ side.
 */
#include "lua/pb/ModuleState.h"
#include "lua/pb/StackGuard.h"

#include <new>

namespace quill::lua::pb {

namespace {

// The registry key of the state's instance; its address is unique to this module.
const char kRegistryKey[] = "quill.pb.state";

int Collect(lua_State* L) {
  auto* handle = static_cast<ModuleState::Handle*>(lua_touserdata(L, 1));
  if (handle->closed) return 0;
  // Set before the release so that new calls are refused even if running ones still hold the
  // instance.
  handle->closed = true;
  ModuleState::Use::ReleaseIfIdle(*handle);
  return 0;
}

const char kGone[] =
    "pb: the module's state is gone (the Lua state is closing); pb functions cannot be called "
    "from finalizers that run after it";

}  // namespace

ModuleState& ModuleState::Ensure(lua_State* L) {
  lua_getfield(L, LUA_REGISTRYINDEX, kRegistryKey);
  // On first use the registry field is nil, which gives a null pointer here.
  if (auto* existing = static_cast<Handle*>(lua_touserdata(L, -1))) {
    lua_pop(L, 1);
    if (existing->closed) luaL_error(L, "%s", kGone);
    return *existing->state;
  }
  lua_pop(L, 1);
  auto* handle = static_cast<Handle*>(lua_newuserdata(L, sizeof(Handle)));
  *handle = {nullptr, false};
  auto* state = new ModuleState();
  handle->state = state;
  lua_createtable(L, 0, 1);
  lua_pushcfunction(L, Collect);
  lua_setfield(L, -2, "__gc");
  // Attached only after the handle is filled in, so Collect never reads an uninitialised one.
  lua_setmetatable(L, -2);
  lua_createtable(L, 3, 0);
  lua_newtable(L);
  lua_rawseti(L, -2, Names);
  lua_newtable(L);
  lua_rawseti(L, -2, DefaultsCache);
  lua_setfenv(L, -2);
  // The registry reference keeps the userdata alive between calls, and setting it pops the last
  // value pushed here.
  lua_setfield(L, LUA_REGISTRYINDEX, kRegistryKey);
  return *state;
}

ModuleState::Use::Use(lua_State* L)
    : handle_(static_cast<Handle*>(lua_touserdata(L, lua_upvalueindex(1)))) {
  if (handle_ == nullptr || handle_->closed) luaL_error(L, "%s", kGone);
  // Calls can nest, so this is a count: an inner call's end must not free what the outer one still
  // uses.
  ++handle_->state->uses_;
}

ModuleState::Use::~Use() {
  --handle_->state->uses_;
  if (handle_->closed) ReleaseIfIdle(*handle_);
}

void ModuleState::Use::ReleaseIfIdle(Handle& handle) {
  // A null state means the deletion is already done; with uses left, the last ~Use comes back
  // here.
  if (handle.state == nullptr || handle.state->uses_ > 0) return;
  delete handle.state;
  handle.state = nullptr;
}

void ModuleState::PushHandle(lua_State* L) {
  StackGuard guard(L, +1);
  lua_getfield(L, LUA_REGISTRYINDEX, kRegistryKey);
}

void ModuleState::PushFunction(lua_State* L, lua_CFunction function) {
  StackGuard guard(L, +1);
  PushHandle(L);
  lua_getfenv(L, -1);
  lua_rawgeti(L, -1, Names);
  // Removing the environment table leaves userdata and names in the order the two upvalues need.
  lua_remove(L, -2);
  lua_pushcclosure(L, function, 2);
}

void ModuleState::PushObjectMetatable(lua_State* L, const char* name, lua_CFunction collect,
                                      lua_CFunction length, lua_CFunction describe,
                                      const luaL_Reg* methods) {
  StackGuard guard(L, +1);
  // A zero result means the metatable already exists; it has been pushed all the same, so the
  // stack effect matches.
  if (!luaL_newmetatable(L, name)) return;
  // Pushed without upvalues, so `collect` and `describe` cannot use FromUpvalue or PushEnvSlot,
  // unlike `length` and the methods.
  lua_pushcfunction(L, collect);
  lua_setfield(L, -2, "__gc");
  PushFunction(L, length);
  lua_setfield(L, -2, "__len");
  lua_pushcfunction(L, describe);
  lua_setfield(L, -2, "__tostring");
  lua_newtable(L);
  for (const luaL_Reg* m = methods; m->name != nullptr; ++m) {
    PushFunction(L, m->func);
    lua_setfield(L, -2, m->name);
  }
  lua_setfield(L, -2, "__index");
}

void ModuleState::PushEnvSlot(lua_State* L, EnvSlot slot) {
  StackGuard guard(L, +1);
  lua_getfenv(L, lua_upvalueindex(1));
  lua_rawgeti(L, -1, slot);
  lua_remove(L, -2);
}

void ModuleState::SyncNames(lua_State* L) {
  const NameTable& names = registry_.Names();
  if (syncedNames_ == names.Size()) return;
  StackGuard guard(L);
  lua_checkstack(L, 3);
  PushEnvSlot(L, Names);
  // Slots are only appended, so the new names are those after the last count: with 10 copied and
  // 12 interned, slots 11 and 12 are added.
  for (int slot = syncedNames_ + 1; slot <= names.Size(); ++slot) {
    const std::string& name = names.Name(slot);
    lua_pushlstring(L, name.data(), name.size());
    lua_rawseti(L, -2, slot);
  }
  lua_pop(L, 1);
  syncedNames_ = names.Size();
}

void ModuleState::ForgetDefaults(lua_State* L) {
  lua_getfenv(L, lua_upvalueindex(1));
  // Swapping in an empty table drops all entries at once; Lua values that already use an old
  // metatable keep it.
  lua_newtable(L);
  lua_rawseti(L, -2, DefaultsCache);
  lua_pop(L, 1);
}

}  // namespace quill::lua::pb
