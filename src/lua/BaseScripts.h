#pragma once
// The binding layer's own scripts, run by State::Start: the event API (UpdateBeat and
// friends), frame-stepped waits for coroutines and small helpers. Their script API is
// documented in src/lua/README.md.

#include <vector>

namespace quill::lua {

struct BaseScript {
  const char* name;
  const char* code;
};

const std::vector<BaseScript>& BaseScripts();

}  // namespace quill::lua
