// pb.encode, pb.decode and pb.defaults. Faults raise a Lua error whose message names the
// function, the type, where in the message the fault lies and what it is. The error is
// raised only after every C++ object of the call is gone.
#include "lua/pb/CodecError.h"
#include "lua/pb/GeneratedCodecs.h"
#include "lua/pb/LuaDecoder.h"
#include "lua/pb/LuaEncoder.h"
#include "lua/pb/LuaPbApi.h"
#include "lua/pb/LuaValues.h"
#include "lua/pb/ModuleState.h"

#include <algorithm>
#include <memory>
#include <new>
#include <string>

namespace quill::lua::pb::api {

namespace {

const MessageType* CheckType(lua_State* L, const char* function) {
  size_t size = 0;
  const char* name = luaL_checklstring(L, 1, &size);
  const MessageType* type = ModuleState::FromUpvalue(L).Registry().FindMessage({name, size});
  if (type == nullptr) luaL_error(L, "%s: type '%s' is not loaded", function, name);
  return type;
}

std::string Describe(const char* function, const MessageType& type, const std::string& path,
                     const char* what) {
  std::string text = std::string(function) + " '" + type.FullName() + "': ";
  if (!path.empty()) text += path + ": ";
  return text + what;
}

// Leaves the bytes, or the fault message, on the stack; false on a fault.
bool RunEncode(lua_State* L, ModuleState& state, const MessageType& type) {
  ModuleState::Activity activity(state);
  WireWriter* shared = state.TakeWriter();
  std::unique_ptr<WireWriter> own;
  WireWriter* writer = shared;
  if (writer == nullptr) writer = (own = std::make_unique<WireWriter>()).get();
  std::string fault;
  try {
    LuaEncoder::Encode(L, state.CodecOptions(), type, 2, *writer);
    const std::string_view bytes = writer->View();
    lua_pushlstring(L, bytes.data(), bytes.size());
  } catch (const CodecError& e) {
    fault = Describe("pb.encode", type, e.Path(), e.what());
  } catch (const std::bad_alloc&) {
    fault = Describe("pb.encode", type, {}, "out of memory");
  } catch (const std::length_error&) {
    fault = Describe("pb.encode", type, {}, "message too large");
  }
  state.ReturnWriter(shared);
  if (fault.empty()) return true;
  lua_pushlstring(L, fault.data(), fault.size());
  return false;
}

// Leaves the table, or the fault message, on the stack; false on a fault.
bool RunDecode(lua_State* L, ModuleState& state, const MessageType& type, std::string_view bytes,
               int target) {
  ModuleState::Activity activity(state);
  std::string fault;
  try {
    if (target != 0) {
      try {
        LuaDecoder::Validate(type, bytes);
      } catch (const CodecError&) {
        // The check knows no element positions; a decode into a scratch table fails at the
        // same place and says exactly where, as a plain decode would.
        lua_newtable(L);
        LuaDecoder::Decode(L, state.CodecOptions(), type, bytes, -1, true);
        throw;
      }
      LuaDecoder::Decode(L, state.CodecOptions(), type, bytes, target, false);
      lua_pushvalue(L, target);
    } else {
      lua_createtable(L, 0, static_cast<int>(std::min<size_t>(type.Fields().size(), 32)));
      LuaDecoder::Decode(L, state.CodecOptions(), type, bytes, -1, true);
    }
  } catch (const CodecError& e) {
    fault = Describe("pb.decode", type, e.Path(), e.what());
  }
  if (fault.empty()) return true;
  lua_pushlstring(L, fault.data(), fault.size());
  return false;
}

}  // namespace

int Encode(lua_State* L) {
  const MessageType* type = CheckType(L, "pb.encode");
  if (!lua_istable(L, 2))
    return luaL_error(L, "pb.encode '%s': table expected, got %s", type->FullName().c_str(),
                      luaL_typename(L, 2));
  lua_settop(L, 2);
  ModuleState& state = ModuleState::FromUpvalue(L);
  if (GeneratedCodecs::Encode(L, state, *type, 2)) return 1;
  if (!RunEncode(L, state, *type)) return lua_error(L);
  return 1;
}

int Decode(lua_State* L) {
  const MessageType* type = CheckType(L, "pb.decode");
  std::string_view bytes;
  if (lua_type(L, 2) == LUA_TSTRING) {
    size_t size = 0;
    const char* data = lua_tolstring(L, 2, &size);
    bytes = {data, size};
  } else if (!lua_isnoneornil(L, 2)) {
    return luaL_error(L, "pb.decode '%s': string expected, got %s", type->FullName().c_str(),
                      luaL_typename(L, 2));
  }
  int target = 0;
  if (lua_istable(L, 3))
    target = 3;
  else if (!lua_isnoneornil(L, 3))
    return luaL_error(L, "pb.decode '%s': table expected as third argument, got %s",
                      type->FullName().c_str(), luaL_typename(L, 3));
  lua_settop(L, 3);
  ModuleState& state = ModuleState::FromUpvalue(L);
  if (target == 0 && GeneratedCodecs::Decode(L, state, *type, 2)) return 1;
  if (!RunDecode(L, state, *type, bytes, target)) return lua_error(L);
  return 1;
}

int Defaults(lua_State* L) {
  const MessageType* type = CheckType(L, "pb.defaults");
  const LuaValues values(L, ModuleState::FromUpvalue(L).CodecOptions());
  lua_newtable(L);
  for (const Field& field : type->Fields()) {
    if (!LuaValues::ShowsDefault(field, DefaultsMode::Use)) continue;
    values.PushName(field.nameSlot);
    values.PushDefault(field);
    lua_rawset(L, -3);
  }
  return 1;
}

}  // namespace quill::lua::pb::api
