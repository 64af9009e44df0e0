#pragma once
// What game scripts may not do, since hot-updated scripts come from a server: load native
// code (package.loadlib, the ffi module), start programs (io.popen, os.execute) or run the
// host's sampling profiler (the jit.profile module). Each is
// replaced by a function that raises and says so; the rest of io and os (files, time,
// environment) stays.

#include <lua.hpp>

namespace quill::lua {

// `setting` is the name of the setting that turns them on again, for the error texts.
void TurnOffUnsafeLibraries(lua_State* L, const char* setting);

}  // namespace quill::lua
