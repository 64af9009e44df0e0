#pragma once
// The functions of the pb module table, grouped by concern. Each expects the module state
// userdata as upvalue 1 and the name table as upvalue 2.
#include <lua.hpp>

namespace quill::lua::pb::api {

// Schemas: pb.load, pb.loadfile, pb.clear, pb.type, pb.types, pb.field, pb.fields, pb.enum.
int load(lua_State* L);
int loadfile(lua_State* L);
int clear(lua_State* L);
int type(lua_State* L);
int types(lua_State* L);
int field(lua_State* L);
int fields(lua_State* L);
int enumValue(lua_State* L);

// Messages: pb.encode, pb.decode, pb.defaults.
int encode(lua_State* L);
int decode(lua_State* L);
int defaults(lua_State* L);

// Utilities: pb.option, pb.tohex, pb.fromhex.
int option(lua_State* L);
int tohex(lua_State* L);
int fromhex(lua_State* L);

}  // namespace quill::lua::pb::api
