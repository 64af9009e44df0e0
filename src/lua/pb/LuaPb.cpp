#include "lua/pb/LuaPb.h"

#include "lua/pb/LuaPbApi.h"
#include "lua/pb/ModuleState.h"

namespace {

using namespace quill::lua::pb;

const luaL_Reg kFunctions[] = {
    {"load", api::load},     {"loadfile", api::loadfile}, {"clear", api::clear},
    {"type", api::type},     {"types", api::types},       {"field", api::field},
    {"fields", api::fields}, {"enum", api::enumValue},    {"encode", api::encode},
    {"decode", api::decode}, {"defaults", api::defaults}, {"option", api::option},
    {"tohex", api::tohex},   {"fromhex", api::fromhex},   {nullptr, nullptr},
};

}  // namespace

extern "C" int luaopen_pb(lua_State* L) {
  ModuleState::ensure(L);
  lua_createtable(L, 0, static_cast<int>(sizeof kFunctions / sizeof kFunctions[0]));
  for (const luaL_Reg* f = kFunctions; f->name != nullptr; ++f) {
    ModuleState::pushHandle(L);
    lua_getfenv(L, -1);
    lua_rawgeti(L, -1, ModuleState::Names);
    lua_remove(L, -2);
    lua_pushcclosure(L, f->func, 2);
    lua_setfield(L, -2, f->name);
  }
  return 1;
}
