#pragma once
// The binding layer's own scripts, run by State::Start: the event API (UpdateBeat and
// friends, BaseEvents.lua) and frame-stepped waits for coroutines (BaseCoroutines.lua).
// Their script API is documented in src/lua/README.md. What they share with the host (the error
// report, the wait scheduler's entry points) sits in an internals table out of the scripts' reach.

#include <lua.hpp>

#include <string_view>
#include <vector>

namespace quill::lua {

struct BaseScript {
  const char* name;
  std::string_view code;
};

const std::vector<BaseScript>& BaseScripts();

// Pushes the internals table of L's state (made on first use): "report", "schedule",
// "tickFrame", "tickEnd".
void PushScriptInternals(lua_State* L);

// Runs every base script with the internals table as its argument.
void RunBaseScripts(lua_State* L);

}  // namespace quill::lua
