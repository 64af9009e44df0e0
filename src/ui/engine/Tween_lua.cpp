// Tween, the handle of a running tween: its settings return it, so they chain.
#include <stdexcept>
#include <string>

#include "engine/tween/Ease.h"
#include "engine/tween/Tween.h"
#include "engine/tween/TweenManager.h"
#include "lua/Bind.h"

namespace quill::ui {

QUILL_LUA_BINDINGS(EngineUI) {
  using engine::tween::Tween;
  m.Class<engine::tween::Tween>("Tween")
      .Doc("a running tween; settings return it, so they chain")
      .Method("SetEase",
              [](Tween& t, const std::string& name) {
                auto ease = engine::tween::EaseByName(name);
                if (!ease)
                  throw std::invalid_argument("SetEase: no easing \"" + name +
                                              "\"; Linear, OutQuad, OutBack, InBack, InOutCubic "
                                              "and the other standard names are accepted");
                t.SetEase(*ease);
                return t.shared_from_this();
              })
      .Doc("the easing curve by name (Linear, OutQuad, OutBack, InBack, InOutCubic, ...)")
      .Method("SetDelay", [](Tween& t, float s) { return t.SetDelay(s).shared_from_this(); })
      .Doc("seconds before it starts")
      .Method("SetLoops", [](Tween& t, int n) { return t.SetLoops(n).shared_from_this(); })
      .Doc("how many runs (-1 forever)")
      .Method("SetUpdate", [](Tween& t, bool u) { return t.SetUpdate(u).shared_from_this(); })
      .Doc("true: real time, ignoring the time scale")
      .Method("SetId",
              [](Tween& t, std::string id) { return t.SetId(std::move(id)).shared_from_this(); })
      .Doc("an id that Tween.KillById, PauseById and PlayById reach")
      .Method("OnComplete",
              [](Tween& t, std::function<void()> f) {
                return t.OnComplete(std::move(f)).shared_from_this();
              })
      .Doc("a function called once when it completes")
      .Method("Kill", lua::WithDefaults(&engine::tween::Tween::Kill, false))
      .Doc("ends it (with true, it first jumps to the end and completes)")
      .Method("Pause", &engine::tween::Tween::Pause)
      .Doc("stops it where it is")
      .Method("Play", &engine::tween::Tween::Play)
      .Doc("resumes it")
      .Property("isComplete", &engine::tween::Tween::isComplete)
      .Doc("whether it has completed")
      .Static("KillById", lua::WithDefaults(
                              [](const std::string& id, bool complete) {
                                return engine::tween::TweenManager::Instance().KillById(id,
                                                                                        complete);
                              },
                              false))
      .Doc("KillById(id[, complete]): ends every tween with that id (SetId); returns how many")
      .Static("PauseById",
              [](const std::string& id) {
                return engine::tween::TweenManager::Instance().PauseById(id);
              })
      .Doc("stops every tween with that id where it is; returns how many")
      .Static("PlayById",
              [](const std::string& id) {
                return engine::tween::TweenManager::Instance().PlayById(id);
              })
      .Doc("resumes every tween with that id; returns how many")
      .Static("KillAll", lua::WithDefaults(
                             [](bool complete) {
                               return engine::tween::TweenManager::Instance().KillAll(complete);
                             },
                             false))
      .Doc("KillAll([complete]): ends every tween; returns how many");
}

}  // namespace quill::ui
