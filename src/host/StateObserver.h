#pragma once
// Host tools that follow the script host's Lua state (the runner's profiler and debugger):
// told of each state right after it has started and right before it closes, the first
// one and every one a StartGame(true) builds.

namespace quill::lua {
class State;
}

namespace quill::host {

class StateObserver {
 public:
  virtual ~StateObserver() = default;
  virtual void StateStarted(lua::State& state) = 0;
  virtual void StateClosing(lua::State& state) = 0;
};

}  // namespace quill::host
