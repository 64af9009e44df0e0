#pragma once
// The errors that the binding layer raises at its C++ callers.

#include <stdexcept>
#include <string>

namespace quill::lua {

// A script raised an error (or a script file could not be run). what() holds the Lua
// message followed by the Lua traceback.
class ScriptError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// An operation needed a Lua state that has been closed (or never opened).
class StateClosedError : public std::logic_error {
 public:
  StateClosedError() : std::logic_error("the Lua state is closed") {}
};

// A bound function received an argument it cannot take. Raised inside bindings and turned
// into a Lua error for the calling script.
class ArgumentError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

}  // namespace quill::lua
