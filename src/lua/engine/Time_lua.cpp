// Time, the frame clock, as scripts read it.
#include <cmath>

#include "engine/runtime/World.h"
#include "lua/Bind.h"

namespace quill::lua {

QUILL_LUA_BINDINGS(Engine) {
  auto time = []() -> engine::Time& { return engine::World::Current().time(); };
  m.StaticClass("Time")
      .Doc("the frame clock")
      .Property("deltaTime", [time] { return time().deltaTime; })
      .Doc("seconds the last frame took, scaled by timeScale")
      .Property("unscaledDeltaTime", [time] { return time().unscaledDeltaTime; })
      .Doc("seconds the last frame took, unscaled")
      .Property("time", [time] { return time().time; })
      .Doc("scaled seconds since the start")
      .Property("unscaledTime", [time] { return time().unscaledTime; })
      .Doc("unscaled seconds since the start")
      .Property("realtimeSinceStartup", [] { return engine::World::Current().clock().Now(); })
      .Doc(
          "wall-clock seconds since the start, read when asked (a fixed or paced clock: "
          "frames times the frame period)")
      .Property("fixedDeltaTime", [time] { return time().fixedDeltaTime; })
      .Doc("seconds between fixed steps")
      .Property("frameCount", [time] { return time().frameCount; })
      .Doc("frames run so far")
      .Property(
          "timeScale", [time] { return time().timeScale; },
          [time](double s) {
            if (std::isnan(s))
              throw ArgumentError("Time.timeScale takes a number 0 or more, not NaN");
            time().timeScale = s < 0 ? 0 : s;
          })
      .Doc("how fast game time runs (1 normal, 0 paused; below 0 reads as 0, NaN is refused)");
}

}  // namespace quill::lua
