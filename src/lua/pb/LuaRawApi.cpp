// pb.pack and pb.unpack. Faults raise a Lua error once every C++ object of the call is gone.
#include "lua/pb/LuaRawApi.h"

#include "lua/pb/CodecError.h"
#include "lua/pb/ModuleState.h"

#include <string>

namespace quill::lua::pb::api {

namespace {

// Leaves the bytes, or the fault message, on the stack; false on a fault.
bool PackToString(lua_State* L, std::string_view format) {
  std::string fault;
  {
    WireWriter out;
    try {
      RawFormat::Pack(L, ModuleState::FromUpvalue(L).CodecOptions(), format, 2, out);
      lua_pushlstring(L, out.View().data(), out.View().size());
      return true;
    } catch (const CodecError& e) {
      fault = std::string("pb.pack: ") + e.what();
    }
  }
  lua_pushlstring(L, fault.data(), fault.size());
  return false;
}

// Leaves the values, or only the fault message, above base; the count, or -1 on a fault.
int UnpackValues(lua_State* L, std::string_view format, std::string_view data, RawView& view) {
  const int base = lua_gettop(L);
  std::string fault;
  try {
    RawView work = view;  // a slice moves only when the whole format was read
    const int count =
        RawFormat::Unpack(L, ModuleState::FromUpvalue(L).CodecOptions(), format, 3, data, work);
    view = work;
    return count;
  } catch (const CodecError& e) {
    fault = std::string("pb.unpack: ") + e.what();
  }
  lua_settop(L, base);
  lua_pushlstring(L, fault.data(), fault.size());
  return -1;
}

}  // namespace

int Pack(lua_State* L) {
  size_t size = 0;
  const char* format = luaL_checklstring(L, 1, &size);
  if (!PackToString(L, {format, size})) return lua_error(L);
  return 1;
}

int Unpack(lua_State* L) {
  std::string_view data;
  RawView whole;
  RawView* view = ToSlice(L, 1, data);
  if (view == nullptr) {
    if (lua_type(L, 1) != LUA_TSTRING)
      return luaL_error(L, "pb.unpack: string or pb.Slice expected as argument #1, got %s",
                        luaL_typename(L, 1));
    size_t size = 0;
    const char* bytes = lua_tolstring(L, 1, &size);
    data = {bytes, size};
    whole.end = size;
    view = &whole;
  }
  size_t size = 0;
  const char* format = luaL_checklstring(L, 2, &size);
  const int count = UnpackValues(L, {format, size}, data, *view);
  if (count < 0) return lua_error(L);
  return count;
}

}  // namespace quill::lua::pb::api
