#pragma once
// The debug library as game scripts get it. Scripts keep tracebacks, getinfo, hooks and the
// upvalues, locals and environments of their own functions; what would reach inside the host
// reads as empty or is refused:
//  - a sealed function (any C function, one of the hidden set, or one compiled from the
//    host's own chunks "=quill.*" and "=pb.*") shows no upvalues, none can be set, joined or
//    identified, its frames show no locals or stack slots, getinfo leaves out `func` for the
//    hidden and host-chunk ones, and its environment reads as the globals and cannot change;
//  - debug.getregistry is refused (the registry holds the host's references and the FFI);
//  - a userdata keeps its metatable and has no environment for scripts (pb's slices keep
//    their string there), and no value gets a host object's metatable;
//  - jit.util.tracek gives no cdata or functions of compiled traces.
// The guards run the library's own functions in their own frame (a C function called
// directly, not through Lua), so that no hook sees the unguarded function.

#include <lua.hpp>

namespace quill::lua {

// `hidden`: the state's set of hidden functions (weak keys), kept by the guards.
void InstallDebugGuards(lua_State* L, int hidden);

}  // namespace quill::lua
