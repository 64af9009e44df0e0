#pragma once
// Raw wire data for scripts: pb.pack, pb.unpack and the "pb.slice" and "pb.buffer" modules.
// The functions expect the module state userdata as upvalue 1 and the name table as
// upvalue 2 (see ModuleState::PushFunction).
#include "lua/pb/RawFormat.h"

#include <lua.hpp>

#include <string_view>

namespace quill::lua::pb::api {

int Pack(lua_State* L);
int Unpack(lua_State* L);

// Push the module tables of "pb.slice" and "pb.buffer" (their metatables are made once per
// state).
int OpenSlice(lua_State* L);
int OpenBuffer(lua_State* L);

// The data and current view of the slice at the index, or null when it is not a slice.
RawView* ToSlice(lua_State* L, int index, std::string_view& data);

}  // namespace quill::lua::pb::api
