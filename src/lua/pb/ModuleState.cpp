#include "lua/pb/ModuleState.h"

#include <new>

namespace quill::lua::pb {

namespace {

// The registry key of the state's instance; its address is unique to this module.
const char kRegistryKey[] = "quill.pb.state";

int Collect(lua_State* L) {
  static_cast<ModuleState*>(lua_touserdata(L, 1))->~ModuleState();
  return 0;
}

}  // namespace

ModuleState& ModuleState::Ensure(lua_State* L) {
  lua_getfield(L, LUA_REGISTRYINDEX, kRegistryKey);
  if (void* existing = lua_touserdata(L, -1)) {
    lua_pop(L, 1);
    return *static_cast<ModuleState*>(existing);
  }
  lua_pop(L, 1);
  void* memory = lua_newuserdata(L, sizeof(ModuleState));
  auto* state = new (memory) ModuleState();
  lua_createtable(L, 0, 1);
  lua_pushcfunction(L, Collect);
  lua_setfield(L, -2, "__gc");
  lua_setmetatable(L, -2);
  lua_createtable(L, 3, 0);
  lua_newtable(L);
  lua_rawseti(L, -2, Names);
  lua_newtable(L);
  lua_rawseti(L, -2, DefaultsCache);
  lua_setfenv(L, -2);
  lua_setfield(L, LUA_REGISTRYINDEX, kRegistryKey);
  return *state;
}

void ModuleState::PushHandle(lua_State* L) {
  lua_getfield(L, LUA_REGISTRYINDEX, kRegistryKey);
}

void ModuleState::PushEnvSlot(lua_State* L, EnvSlot slot) {
  lua_getfenv(L, lua_upvalueindex(1));
  lua_rawgeti(L, -1, slot);
  lua_remove(L, -2);
}

void ModuleState::SyncNames(lua_State* L) {
  const NameTable& names = registry_.Names();
  if (syncedNames_ == names.Size()) return;
  lua_checkstack(L, 3);
  PushEnvSlot(L, Names);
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
  lua_newtable(L);
  lua_rawseti(L, -2, DefaultsCache);
  lua_pop(L, 1);
}

}  // namespace quill::lua::pb
