#pragma once
// "did you mean" for a call of a host member that does not exist. Reading a missing member
// stays nil (scripts test for features that way); calling one fails with LuaJIT's "attempt
// to call field 'ToMoneyStrin' (a nil value)", to which this adds the nearest member names
// of the host's classes.

#include <lua.hpp>

#include <string>

namespace quill::lua {

// `message` with " (did you mean GameUtils.ToMoneyString?)" added when it is a call of a
// missing field or method and a host member comes close; else `message` as it is.
std::string WithMemberHint(lua_State* L, const std::string& message);

}  // namespace quill::lua
