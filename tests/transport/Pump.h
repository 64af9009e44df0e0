#pragma once
// Steps a World's frames until a condition holds. The bound only keeps a broken test from
// hanging; no assertion depends on how long anything took.

#include <chrono>
#include <functional>
#include <thread>

#include "engine/runtime/World.h"

namespace quill::test {

inline bool PumpUntil(engine::World& world, const std::function<bool()>& done,
                      std::chrono::seconds bound = std::chrono::seconds(60)) {
  const auto giveUp = std::chrono::steady_clock::now() + bound;
  while (!done()) {
    if (std::chrono::steady_clock::now() > giveUp) return false;
    world.loop().Step();
    std::this_thread::sleep_for(std::chrono::microseconds(200));
  }
  return true;
}

inline void PumpFrames(engine::World& world, int frames) {
  for (int i = 0; i < frames; ++i) {
    world.loop().Step();
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
}

}  // namespace quill::test
