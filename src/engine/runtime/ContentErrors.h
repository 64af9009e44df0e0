#pragma once
// Faults in what a game ships (a template naming an unknown component or field, a window
// module that fails to load) that the engine logs and survives, but that a headless check
// of the game must not pass. Whoever counts script errors (the script host) listens.

#include <functional>
#include <string>

#include "engine/runtime/Singletion.h"

namespace quill::engine {

class ContentErrors : public Singletion<ContentErrors> {
 public:
  // Logs `message` as an error and tells the listener.
  void Report(const std::string& message);
  void SetListener(std::function<void(const std::string&)> listener) {
    listener_ = std::move(listener);
  }
  int count() const noexcept { return count_; }

 private:
  std::function<void(const std::string&)> listener_;
  int count_ = 0;
};

}  // namespace quill::engine
