#pragma once
// One object of T for the whole process while anyone holds it: made by the first caller,
// destroyed with the last holder, made afresh by the next caller after that. The transport's
// worker threads live this way, so a program (or test) that made no request runs none.

#include <memory>
#include <mutex>

namespace quill::transport {

template <class T>
class SharedWhileUsed {
 public:
  static std::shared_ptr<T> Get() {
    std::lock_guard lock(mutex_);
    std::shared_ptr<T> object = current_.lock();
    if (!object) {
      object = std::make_shared<T>();
      current_ = object;
    }
    return object;
  }

 private:
  static inline std::mutex mutex_;
  static inline std::weak_ptr<T> current_;
};

}  // namespace quill::transport
