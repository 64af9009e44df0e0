#pragma once
// What scripts reach besides the host classes: the globals that the base scripts and the
// state define, and the native modules the script host opens. `quill api` prints it next
// to the classes; a test checks that each entry exists in a started state.

#include <string>
#include <vector>

namespace quill::lua {

struct ScriptGlobal {
  std::string group;  // "events", "coroutines", "helpers", "modules"
  std::string name;   // as a script writes it: "UpdateBeat", "coroutine.wait", "pb"
  std::string form;   // the call, e.g. "(seconds)"; empty for values and modules
  std::string doc;    // one line for script writers
};

// In the order `quill api` prints them.
const std::vector<ScriptGlobal>& ScriptSurface();

}  // namespace quill::lua
