#include "lua/pb/LuaPb.h"

#include "lua/pb/LuaPbApi.h"
#include "lua/pb/ModuleState.h"

namespace {

using namespace quill::lua::pb;

const luaL_Reg kFunctions[] = {
    {"load", Entry<api::Load>},
    {"loadfile", Entry<api::LoadFile>},
    {"clear", Entry<api::Clear>},
    {"type", Entry<api::TypeInfo>},
    {"types", Entry<api::Types>},
    {"field", Entry<api::FieldInfo>},
    {"fields", Entry<api::Fields>},
    {"enum", Entry<api::EnumLookup>},
    {"encode", Entry<api::Encode>},
    {"decode", Entry<api::Decode>},
    {"defaults", Entry<api::Defaults>},
    {"option", Entry<api::Option>},
    {"tohex", Entry<api::ToHex>},
    {"fromhex", Entry<api::FromHex>},
    {nullptr, nullptr},
};

}  // namespace

extern "C" int luaopen_pb(lua_State* L) {
  ModuleState::Ensure(L);
  lua_createtable(L, 0, static_cast<int>(sizeof kFunctions / sizeof kFunctions[0]));
  for (const luaL_Reg* f = kFunctions; f->name != nullptr; ++f) {
    ModuleState::PushHandle(L);
    lua_getfenv(L, -1);
    lua_rawgeti(L, -1, ModuleState::Names);
    lua_remove(L, -2);
    lua_pushcclosure(L, f->func, 2);
    lua_setfield(L, -2, f->name);
  }
  return 1;
}
