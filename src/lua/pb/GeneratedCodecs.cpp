#include "lua/pb/GeneratedCodecs.h"

#include "lua/pb/CodecSource.h"
#include "lua/pb/EmbeddedPbLua.h"
#include "lua/pb/HiddenFunctions.h"

#include <string>

namespace quill::lua::pb {

namespace {

// ffi, bit, math.floor, rawget, type, pcall, table.new: the chunk's arguments; then
// jit.status, for the codecs are slower than the C codec when LuaJIT interprets them.
constexpr int kChunkPieces = 7;
constexpr int kPieces = 8;

// Holds the pieces as its upvalues; does nothing when called.
int HoldsPieces(lua_State*) {
  return 0;
}

bool ServesEncode(const Options& o) {
  return !o.encodeDefaults;
}

bool ServesDecode(const Options& o) {
  return o.enums == EnumMode::Name && o.int64 == Int64Mode::Number &&
         o.defaults == DefaultsMode::Auto && !o.decodeEmptyArrays;
}

// Whether codecs holding the FFI may be made now: the debug library hides them, or scripts
// can load the FFI themselves anyway.
bool MayHoldFfi(lua_State* L, int pieces) {
  if (HiddenFunctions::Published(L)) return true;
  lua_getfield(L, LUA_REGISTRYINDEX, "_LOADED");
  if (!lua_istable(L, -1)) {
    lua_pop(L, 1);
    return false;
  }
  lua_getfield(L, -1, "ffi");
  lua_getupvalue(L, pieces, 1);
  const bool open = lua_rawequal(L, -1, -2) != 0;
  lua_pop(L, 3);
  return open;
}

// Compiles the codecs of the type; leaves {encoder, decoder}, or false when the C codec keeps
// the type, on the stack.
void Compile(lua_State* L, const MessageType& type) {
  const int top = lua_gettop(L);
  ModuleState::PushEnvSlot(L, ModuleState::CodecPieces);
  const int pieces = lua_gettop(L);
  std::string source;
  if (lua_isfunction(L, pieces) && MayHoldFfi(L, pieces)) source = CodecSource::Build(type);
  if (source.empty() || luaL_loadbuffer(L, source.data(), source.size(), "=pb.codec") != 0) {
    lua_settop(L, top);
    lua_pushboolean(L, 0);
    return;
  }
  HiddenFunctions::Add(L, -1);
  lua_newtable(L);  // the chunk reaches no globals
  lua_setfenv(L, -2);
  for (int i = 1; i <= kChunkPieces; ++i) lua_getupvalue(L, pieces, i);
  if (lua_pcall(L, kChunkPieces, 3, 0) != 0) {
    lua_settop(L, top);
    lua_pushboolean(L, 0);
    return;
  }
  HiddenFunctions::Add(L, -3);
  HiddenFunctions::Add(L, -2);
  HiddenFunctions::Add(L, -1);
  lua_pushvalue(L, -1);  // the list: its tables of functions too
  lua_pushnil(L);
  while (lua_next(L, -2) != 0) {
    if (lua_istable(L, -1)) HiddenFunctions::Add(L, -1);
    lua_pop(L, 1);
  }
  lua_pop(L, 2);
  lua_createtable(L, 2, 0);
  lua_insert(L, -3);
  lua_rawseti(L, -3, 2);
  lua_rawseti(L, -2, 1);
  lua_replace(L, pieces);
  lua_settop(L, pieces);
}

bool AskCompiler(lua_State* L) {
  ModuleState::PushEnvSlot(L, ModuleState::CodecPieces);
  if (!lua_isfunction(L, -1)) {
    lua_pop(L, 1);
    return false;
  }
  lua_getupvalue(L, -1, kPieces);
  lua_remove(L, -2);
  if (lua_pcall(L, 0, 1, 0) != 0) {
    lua_pop(L, 1);
    return false;
  }
  const bool on = lua_toboolean(L, -1) != 0;
  lua_pop(L, 1);
  return on;
}

// Whether LuaJIT compiles code (scripts may turn it off), as last asked.
bool Compiling(lua_State* L, ModuleState& state) {
  if (state.CompilerCheckDue()) state.SetCompilerOn(AskCompiler(L));
  return state.CompilerOn();
}

// Pushes the type's codec `which` (1 encoder, 2 decoder); false when there is none.
bool PushCodec(lua_State* L, const MessageType& type, int which) {
  ModuleState::PushEnvSlot(L, ModuleState::Codecs);
  if (!lua_istable(L, -1)) {
    lua_pop(L, 1);
    return false;
  }
  lua_pushlightuserdata(L, const_cast<MessageType*>(&type));
  lua_rawget(L, -2);
  if (lua_isnil(L, -1)) {
    lua_pop(L, 1);
    lua_pushlightuserdata(L, const_cast<MessageType*>(&type));
    Compile(L, type);
    lua_pushvalue(L, -1);
    lua_insert(L, -3);
    lua_rawset(L, -4);
  }
  if (!lua_istable(L, -1)) {
    lua_pop(L, 2);
    return false;
  }
  lua_rawgeti(L, -1, which);
  lua_replace(L, -3);
  lua_pop(L, 1);
  return true;
}

// Runs the type's codec `which` with the value at `argument`: 1 with its result pushed, 0
// (nothing pushed) for the C codec, -1 with an error pushed (raised inside by a script's
// hook: it is the script's error). The types cannot change meanwhile, even from a finalizer
// run by the compiling.
int Attempt(lua_State* L, ModuleState& state, const MessageType& type, int which, int argument) {
  const ModuleState::Activity activity(state);
  if (!Compiling(L, state) || !PushCodec(L, type, which)) return 0;
  const ModuleState::GeneratedRun run(state);
  lua_pushvalue(L, argument);
  if (lua_pcall(L, 1, 1, 0) != 0) return -1;
  if (!lua_isnil(L, -1)) return 1;
  lua_pop(L, 1);
  return 0;
}

// Raised here, once no C++ object of the attempt is alive.
bool Outcome(lua_State* L, int outcome) {
  if (outcome < 0) lua_error(L);
  return outcome > 0;
}

}  // namespace

void GeneratedCodecs::Open(lua_State* L) {
  const int top = lua_gettop(L);
  ModuleState::PushHandle(L);
  lua_getfenv(L, -1);
  const int env = lua_gettop(L);
  lua_rawgeti(L, env, ModuleState::CodecPieces);
  const bool open = !lua_isnil(L, -1);
  lua_pop(L, 1);
  if (!open && luaL_loadbuffer(L, EmbeddedPbLua::CodecPieces.data(),
                               EmbeddedPbLua::CodecPieces.size(), "=pb.codec") == 0) {
    HiddenFunctions::Add(L, -1);
    if (lua_pcall(L, 0, kPieces, 0) == 0 && !lua_isnil(L, -kPieces)) {
      lua_pushcclosure(L, HoldsPieces, kPieces);
      HiddenFunctions::Add(L, -1);
      lua_rawseti(L, env, ModuleState::CodecPieces);
      lua_newtable(L);
      lua_rawseti(L, env, ModuleState::Codecs);
    }
  }
  lua_settop(L, top);
}

bool GeneratedCodecs::Encode(lua_State* L, ModuleState& state, const MessageType& type, int table) {
  if (!state.GeneratedAllowed() || !ServesEncode(state.CodecOptions())) return false;
  return Outcome(L, Attempt(L, state, type, 1, table));
}

bool GeneratedCodecs::Decode(lua_State* L, ModuleState& state, const MessageType& type, int bytes) {
  if (!state.GeneratedAllowed() || !ServesDecode(state.CodecOptions()) ||
      lua_type(L, bytes) != LUA_TSTRING)
    return false;
  return Outcome(L, Attempt(L, state, type, 2, bytes));
}

void GeneratedCodecs::Forget(lua_State* L) {
  lua_getfenv(L, lua_upvalueindex(1));
  lua_rawgeti(L, -1, ModuleState::CodecPieces);
  const bool open = !lua_isnil(L, -1);
  lua_pop(L, 1);
  if (open) {
    lua_newtable(L);
    lua_rawseti(L, -2, ModuleState::Codecs);
  }
  lua_pop(L, 1);
}

int GeneratedCodecs::Compiled(lua_State* L) {
  ModuleState::PushHandle(L);
  lua_getfenv(L, -1);
  lua_rawgeti(L, -1, ModuleState::Codecs);
  int count = 0;
  if (lua_istable(L, -1)) {
    lua_pushnil(L);
    while (lua_next(L, -2) != 0) {
      count += lua_istable(L, -1) ? 1 : 0;
      lua_pop(L, 1);
    }
  }
  lua_pop(L, 3);
  return count;
}

void GeneratedCodecs::SetEnabled(lua_State* L, bool enabled) {
  ModuleState::Ensure(L).SetGeneratedEnabled(enabled);
}

}  // namespace quill::lua::pb
