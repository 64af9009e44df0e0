/*
 * Builds the table that a script gets for the pb module. luaopen_pb makes sure the state's
 * ModuleState exists and opens the generated codecs, then fills the table from kFunctions. Each
 * function goes through ModuleState::PushFunction, which supplies the upvalues that the api
 * functions read. The slice and buffer modules are opened at once and entered in package.loaded,
 * while protoc is only put in package.preload.
 */
#include "lua/pb/LuaPb.h"

#include "lua/pb/GeneratedCodecs.h"
#include "lua/pb/LuaPbApi.h"
#include "lua/pb/LuaRawApi.h"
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
    {"pack", Entry<api::Pack>},
    {"unpack", Entry<api::Unpack>},
    {nullptr, nullptr},
};

// Sets module.name and package.loaded[loadedName] to the table the opener pushes.
void AddSubmodule(lua_State* L, const char* name, const char* loadedName, lua_CFunction open) {
  ModuleState::PushFunction(L, open);
  lua_call(L, 0, 1);
  // When _LOADED is not a table, only this registration is skipped; the submodule still becomes a
  // field of the module.
  lua_getfield(L, LUA_REGISTRYINDEX, "_LOADED");
  if (lua_istable(L, -1)) {
    lua_pushvalue(L, -2);
    lua_setfield(L, -2, loadedName);
  }
  lua_pop(L, 1);
  lua_setfield(L, -2, name);
}

// require "protoc" makes its default compiler on first use.
void OfferProtoc(lua_State* L) {
  lua_getfield(L, LUA_REGISTRYINDEX, "_LOADED");
  if (lua_istable(L, -1)) {
    // The package table is reached through _LOADED, so without an opened package library nothing
    // is offered.
    lua_getfield(L, -1, "package");
    if (lua_istable(L, -1)) {
      lua_getfield(L, -1, "preload");
      if (lua_istable(L, -1)) {
        ModuleState::PushFunction(L, Entry<api::OpenProtoc>);
        lua_setfield(L, -2, "protoc");
      }
      lua_pop(L, 1);
    }
    lua_pop(L, 1);
  }
  lua_pop(L, 1);
}

}  // namespace

extern "C" int luaopen_pb(lua_State* L) {
  ModuleState::Ensure(L);
  GeneratedCodecs::Open(L);
  // Only a size hint: the count includes the terminator.
  lua_createtable(L, 0, static_cast<int>(sizeof kFunctions / sizeof kFunctions[0]) + 2);
  for (const luaL_Reg* f = kFunctions; f->name != nullptr; ++f) {
    ModuleState::PushFunction(L, f->func);
    lua_setfield(L, -2, f->name);
  }
  AddSubmodule(L, "slice", "pb.slice", Entry<api::OpenSlice>);
  AddSubmodule(L, "buffer", "pb.buffer", Entry<api::OpenBuffer>);
  OfferProtoc(L);
  return 1;
}
