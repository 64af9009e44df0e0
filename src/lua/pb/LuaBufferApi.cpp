// "pb.buffer": a growing byte buffer that scripts fill with pack, for wire data written
// without a schema (or around encoded messages).
#include "lua/pb/CodecError.h"
#include "lua/pb/LuaRawApi.h"
#include "lua/pb/ModuleState.h"

#include <new>
#include <string>

namespace quill::lua::pb::api {

namespace {

const char kMetatable[] = "pb.Buffer";

struct BufferBox {
  bool alive = true;  // false once collected: a finalizer may still hold the buffer
  WireWriter bytes;
};

BufferBox& Check(lua_State* L) {
  auto* box = static_cast<BufferBox*>(luaL_checkudata(L, 1, kMetatable));
  if (!box->alive) luaL_error(L, "pb.buffer: the buffer has been collected");
  return *box;
}

// Appends the strings at stack slots first.. as they are.
void AppendStrings(lua_State* L, BufferBox& box, int first) {
  for (int i = first; i <= lua_gettop(L); ++i) luaL_checkstring(L, i);
  for (int i = first; i <= lua_gettop(L); ++i) {
    size_t size = 0;
    const char* data = lua_tolstring(L, i, &size);
    box.bytes.PutRaw({data, size});
  }
}

// Scripts can reach the finalizer through the metatable and call it with anything.
int Collect(lua_State* L) {
  auto* box = static_cast<BufferBox*>(luaL_testudata(L, 1, kMetatable));
  if (!box) return 0;
  if (box->alive) box->~BufferBox();
  box->alive = false;
  return 0;
}

int New(lua_State* L) {
  auto* box = new (lua_newuserdata(L, sizeof(BufferBox))) BufferBox();
  luaL_getmetatable(L, kMetatable);
  lua_setmetatable(L, -2);
  lua_insert(L, 1);
  AppendStrings(L, *box, 2);
  lua_settop(L, 1);
  return 1;
}

int Reset(lua_State* L) {
  BufferBox& box = Check(L);
  box.bytes.Clear();
  AppendStrings(L, box, 2);
  lua_settop(L, 1);
  return 1;
}

int Delete(lua_State* L) {
  BufferBox& box = Check(L);
  box.bytes.Clear();
  box.bytes.ShrinkTo(0);
  return 0;
}

// Leaves nothing, or the fault message, on the stack; false on a fault (the buffer is then
// as it was).
bool PackAppending(lua_State* L, BufferBox& box, std::string_view format) {
  const size_t before = box.bytes.Size();
  std::string fault;
  try {
    RawFormat::Pack(L, ModuleState::FromUpvalue(L).CodecOptions(), format, 3, box.bytes);
    return true;
  } catch (const CodecError& e) {
    fault = std::string("pb.buffer: pack: ") + e.what();
  }
  box.bytes.Truncate(before);
  lua_pushlstring(L, fault.data(), fault.size());
  return false;
}

int PackInto(lua_State* L) {
  BufferBox& box = Check(L);
  size_t size = 0;
  const char* format = luaL_checklstring(L, 2, &size);
  if (!PackAppending(L, box, {format, size})) return lua_error(L);
  lua_settop(L, 1);
  return 1;
}

// buf:result([i [, j]]): the bytes, or those from i to j as string.sub counts them.
int Result(lua_State* L) {
  BufferBox& box = Check(L);
  const std::string_view bytes = box.bytes.View();
  const auto size = static_cast<lua_Integer>(bytes.size());
  lua_Integer first = luaL_optinteger(L, 2, 1);
  lua_Integer last = luaL_optinteger(L, 3, -1);
  if (first < 0) first += size + 1;
  if (last < 0) last += size + 1;
  if (first < 1) first = 1;
  if (last > size) last = size;
  if (first > last) {
    lua_pushliteral(L, "");
    return 1;
  }
  lua_pushlstring(L, bytes.data() + first - 1, static_cast<size_t>(last - first + 1));
  return 1;
}

int Length(lua_State* L) {
  lua_pushinteger(L, static_cast<lua_Integer>(Check(L).bytes.Size()));
  return 1;
}

int ToString(lua_State* L) {
  lua_pushfstring(L, "pb.Buffer: %p", lua_touserdata(L, 1));
  return 1;
}

const luaL_Reg kMethods[] = {
    {"reset", Entry<Reset>},   {"delete", Entry<Delete>}, {"pack", Entry<PackInto>},
    {"result", Entry<Result>}, {nullptr, nullptr},
};

void MakeMetatable(lua_State* L) {
  ModuleState::PushObjectMetatable(L, kMetatable, Collect, Entry<Length>, ToString, kMethods);
}

}  // namespace

int OpenBuffer(lua_State* L) {
  MakeMetatable(L);
  lua_pop(L, 1);
  lua_createtable(L, 0, 1);
  ModuleState::PushFunction(L, Entry<New>);
  lua_setfield(L, -2, "new");
  return 1;
}

}  // namespace quill::lua::pb::api
