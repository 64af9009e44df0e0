#pragma once
// What the update screen needs of the start-up component, which sits above it: starting
// the game scripts (GameMgr.StartGame) once the update has finished. The start-up
// component fills it in; without it the screen logs that it cannot start the game.

#include <functional>

#include "engine/runtime/Singletion.h"

namespace quill::update {

struct UpdateHooks : engine::Singletion<UpdateHooks> {
  std::function<void(bool resetLua)> startGame;
};

}  // namespace quill::update
