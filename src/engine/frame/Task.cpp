/*
 * Destroys the coroutine frame a Task still owns when it is overwritten or dies.
 */
#include "engine/frame/Task.h"

namespace quill::engine {

Task& Task::operator=(Task&& other) noexcept {
  if (this != &other) {
    if (handle_) handle_.destroy();
    handle_ = other.handle_;
    other.handle_ = nullptr;
  }
  return *this;
}

Task::~Task() {
  if (handle_) handle_.destroy();
}

}  // namespace quill::engine
