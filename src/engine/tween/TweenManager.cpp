#include "engine/tween/TweenManager.h"

#include <algorithm>
#include <cmath>

#include "engine/runtime/Log.h"
#include "engine/runtime/World.h"
#include "engine/tween/TweenStep.h"

namespace quill::engine::tween {

TweenManager::TweenManager() {
  hook_ = World::Current().loop().AddHook(FramePhase::BeforeLateUpdate, "Tweens", [this] {
    const Time& time = World::Current().time();
    Step(static_cast<float>(time.deltaTime), static_cast<float>(time.unscaledDeltaTime));
  });
}

TweenManager::~TweenManager() {
  if (World* world = World::CurrentOrNull()) world->loop().RemoveHook(hook_);
  // Later callbacks must not run into a World that is going away.
  tweens_.clear();
}

Tween& TweenManager::Add(std::shared_ptr<Tween> tween) {
  tweens_.push_back(std::move(tween));
  return *tweens_.back();
}

std::shared_ptr<Tween> TweenManager::Release(Tween& tween) {
  for (auto it = tweens_.begin(); it != tweens_.end(); ++it) {
    if (it->get() == &tween) {
      // The slot is emptied, not erased: Step may be walking the list by index.
      std::shared_ptr<Tween> released = std::move(*it);
      *it = nullptr;
      return released;
    }
  }
  return nullptr;
}

template <class Match, class Action>
int TweenManager::ForEach(Match match, Action action) {
  auto snapshot = tweens_;
  int reached = 0;
  for (const auto& tween : snapshot) {
    if (tween && tween->active() && match(*tween)) {
      ++reached;
      action(*tween);
    }
  }
  return reached;
}

int TweenManager::Kill(ObjectId target, bool complete) {
  return ForEach([target](const Tween& t) { return target != kNoObject && t.target() == target; },
                 [complete](Tween& t) { t.Kill(complete); });
}

int TweenManager::KillById(std::string_view id, bool complete) {
  return ForEach([id](const Tween& t) { return !id.empty() && t.id() == id; },
                 [complete](Tween& t) { t.Kill(complete); });
}

int TweenManager::KillAll(bool complete) {
  return ForEach([](const Tween&) { return true; }, [complete](Tween& t) { t.Kill(complete); });
}

int TweenManager::Pause(ObjectId target) {
  return ForEach([target](const Tween& t) { return t.target() == target; },
                 [](Tween& t) { t.Pause(); });
}

int TweenManager::Play(ObjectId target) {
  return ForEach([target](const Tween& t) { return t.target() == target; },
                 [](Tween& t) { t.Play(); });
}

int TweenManager::PauseById(std::string_view id) {
  return ForEach([id](const Tween& t) { return t.id() == id; }, [](Tween& t) { t.Pause(); });
}

int TweenManager::PlayById(std::string_view id) {
  return ForEach([id](const Tween& t) { return t.id() == id; }, [](Tween& t) { t.Play(); });
}

bool TweenManager::IsTweening(ObjectId target) const {
  for (const auto& t : tweens_) {
    if (t && t->active() && t->target() == target) return true;
  }
  return false;
}

std::size_t TweenManager::activeCount() const {
  std::size_t n = 0;
  for (const auto& t : tweens_) n += t && t->active() ? 1 : 0;
  return n;
}

void TweenManager::Step(float deltaTime, float unscaledDeltaTime) {
  const ObjectTable& objects = World::Current().objects();
  auto clean = [](float dt) { return std::isfinite(dt) ? std::max(0.0f, dt) : 0.0f; };
  deltaTime = clean(deltaTime);
  unscaledDeltaTime = clean(unscaledDeltaTime);
  bool anyEnded = false;
  const std::size_t count = tweens_.size();
  // Nothing but the sweep below takes entries out (Release empties them), so the first
  // `count` stay in place while callbacks add more.
  for (std::size_t i = 0; i < count; ++i) {
    // The list keeps its owners until the sweep below, so a plain pointer is safe here.
    Tween* tween = tweens_[i].get();
    if (!tween || !tween->active()) {
      anyEnded = true;
      continue;
    }
    Object* target = nullptr;
    if (tween->target() != kNoObject && !(target = objects.Find(tween->target()))) {
      tween->Kill();
      anyEnded = true;
      continue;
    }
    try {
      if (!tween->Step(tween->unscaled() ? unscaledDeltaTime : deltaTime, target)) anyEnded = true;
    } catch (const std::exception& e) {
      LogError(std::string("A tween's callback failed: ") + e.what() + "; the tween is killed");
      tween->Kill();
      anyEnded = true;
    }
  }
  // A tween made during the steps starts next frame; one ended by a callback is swept now
  // or next frame, as the index it had.
  if (anyEnded || tweens_.size() != count)
    std::erase_if(tweens_, [](const auto& t) { return !t || !t->active(); });
}

}  // namespace quill::engine::tween
