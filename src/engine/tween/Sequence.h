#pragma once
// Tweens and calls placed on one timeline: appended one after another, joined to start
// with the previous one, or inserted at a time. The sequence owns its parts (they are not
// run by the manager on their own) and places each at the sequence's time.

#include <memory>
#include <vector>

#include "engine/tween/Tween.h"

namespace quill::engine::tween {

class Sequence : public Tween {
 public:
  Sequence();

  // A tween made by the builders is taken over from the manager.
  Sequence& Append(Tween& tween);
  Sequence& Join(Tween& tween);
  Sequence& Insert(float at, Tween& tween);
  Sequence& Append(std::shared_ptr<Tween> tween);
  Sequence& Join(std::shared_ptr<Tween> tween);
  Sequence& Insert(float at, std::shared_ptr<Tween> tween);
  Sequence& AppendInterval(float seconds);
  Sequence& AppendCallback(Callback callback);
  Sequence& InsertCallback(float at, Callback callback);
  float length() const noexcept { return length_; }

 protected:
  void GotoOn(float time, Object* target) override;

 private:
  struct Part {
    float at = 0;
    std::shared_ptr<Tween> tween;
    Callback callback;
  };
  void Place(float localTime);

  std::vector<Part> parts_;
  float length_ = 0;
  float lastStart_ = 0;
  float placed_ = -1;
};

}  // namespace quill::engine::tween
