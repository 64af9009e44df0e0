#pragma once
// The functions of the pb module table, grouped by concern. Each expects the module state
// userdata as upvalue 1 and the name table as upvalue 2.
#include <lua.hpp>

#include <string_view>

namespace quill::lua::pb::api {

// Schemas: pb.load, pb.loadfile, pb.clear, pb.type, pb.types, pb.field, pb.fields, pb.enum.
int Load(lua_State* L);
int LoadFile(lua_State* L);
int Clear(lua_State* L);
int TypeInfo(lua_State* L);
int Types(lua_State* L);
int FieldInfo(lua_State* L);
int Fields(lua_State* L);
int EnumLookup(lua_State* L);
// What pb.load does with the bytes (results pushed as pb.load gives them).
int LoadDescriptorSet(lua_State* L, std::string_view bytes);

// Messages: pb.encode, pb.decode, pb.defaults.
int Encode(lua_State* L);
int Decode(lua_State* L);
int Defaults(lua_State* L);

// Utilities: pb.option, pb.tohex, pb.fromhex.
int Option(lua_State* L);
int ToHex(lua_State* L);
int FromHex(lua_State* L);

// The "protoc" module: .proto text compiled at run time and loaded (see ProtoCompiler).
int OpenProtoc(lua_State* L);

}  // namespace quill::lua::pb::api
