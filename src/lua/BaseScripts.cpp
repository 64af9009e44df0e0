#include "lua/BaseScripts.h"

#include <string>

#include "engine/runtime/Log.h"
#include "lua/CallGuard.h"
#include "lua/EmbeddedLua.h"
#include "lua/MemberHint.h"
#include "lua/Ref.h"
#include "lua/ScriptError.h"

namespace quill::lua {

namespace {

const char kInternalsKey = 0;

// Any error value as text, without calling into Lua (no metamethods: this may run while
// the state is short of memory or in the middle of an error).
std::string RawText(lua_State* L, int index) {
  if (lua_type(L, index) == LUA_TSTRING || lua_type(L, index) == LUA_TNUMBER) {
    size_t len = 0;
    const char* s = lua_tolstring(L, index, &len);
    return std::string(s, len);
  }
  return std::string("(error object is a ") + luaL_typename(L, index) + " value)";
}

// internal.report(where, message): an error inside a script callback that must not stop
// its siblings (event handlers, coroutines) goes to the log.
int Report(lua_State* L) {
  {
    std::string where = lua_isstring(L, 1) ? RawText(L, 1) : std::string("script");
    std::string line = where + ": " + RawText(L, 2);
    engine::LogError(line);
    NoteUncaughtError(L, line);
  }
  return 0;
}

// internal.errorRaised(err): a handler's error, where it was raised (a debugger breaks);
// returns it, with a "did you mean" for a call of a missing host member.
int ErrorRaised(lua_State* L) {
  NoteErrorRaised(L);
  lua_settop(L, 1);
  if (lua_type(L, 1) != LUA_TSTRING) return 1;
  {
    const std::string hinted = WithMemberHint(L, lua_tostring(L, 1));
    lua_pushlstring(L, hinted.data(), hinted.size());
  }
  return 1;
}

}  // namespace

// Each base script receives the internals table as its argument: the host's entry points
// (report, schedule) and the scripts' own (describe, tickFrame, tickEnd) live there, out
// of the scripts' globals.
//
// quill.events (BaseEvents.lua), event(name): a list of handlers called in the order they
// were added. A handler added while the event fires runs from the next firing on; a handler
// removed while it fires does not run any more. A handler that raises is reported and the
// others still run.
//
// quill.coroutine (BaseCoroutines.lua), frame-stepped waits. The waits live there, in arrays
// in the order they began; the host (the script host's component, see ScriptWaits) calls
// internal.tickFrame once a frame after Update and internal.tickEnd once at the end of the
// frame, and each resumes the coroutines whose waits are over, in that order.
// internal.schedule says whether waits can begin (the component is on) and what the frame
// and the clocks read; waits begun by coroutines that a pass or coroutine.start resumed need
// not ask it. coroutine.resume and coroutine.wrap are wrapped so that the waits know when
// scripts resume coroutines themselves.
const std::vector<BaseScript>& BaseScripts() {
  static const std::vector<BaseScript> scripts = {{"quill.events", EmbeddedLua::BaseEvents},
                                                  {"quill.coroutine", EmbeddedLua::BaseCoroutines}};
  return scripts;
}

void PushScriptInternals(lua_State* L) {
  lua_pushlightuserdata(L, const_cast<char*>(&kInternalsKey));
  lua_rawget(L, LUA_REGISTRYINDEX);
  if (lua_istable(L, -1)) return;
  lua_pop(L, 1);
  lua_newtable(L);
  lua_pushcfunction(L, Report);
  lua_setfield(L, -2, "report");
  lua_pushcfunction(L, ErrorRaised);
  lua_setfield(L, -2, "errorRaised");
  lua_pushlightuserdata(L, const_cast<char*>(&kInternalsKey));
  lua_pushvalue(L, -2);
  lua_rawset(L, LUA_REGISTRYINDEX);
}

void RunBaseScripts(lua_State* L) {
  for (const BaseScript& script : BaseScripts()) {
    const std::string chunk = std::string("=") + script.name;
    if (luaL_loadbuffer(L, script.code.data(), script.code.size(), chunk.c_str()) != 0) {
      std::string message = lua_tostring(L, -1);
      lua_pop(L, 1);
      throw ScriptError(message);
    }
    PushScriptInternals(L);
    ProtectedCall(L, 1, 0);
  }
}

}  // namespace quill::lua
