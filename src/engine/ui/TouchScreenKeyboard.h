#pragma once
// The on-screen keyboard stand-in: opened with a starting text, edited by whoever plays
// the user (the runner's input script, a test, a window's key events), and finished by
// confirming or cancelling. Only one keyboard is open at a time; opening another closes
// the former one as cancelled.

#include <memory>
#include <string>

#include "engine/runtime/Singletion.h"

namespace quill::engine::ui {

class TouchScreenKeyboard {
 public:
  enum class Status { Visible, Done, Canceled, LostFocus };

  // Opens a keyboard with `text` and makes it the current one.
  static std::shared_ptr<TouchScreenKeyboard> Open(const std::string& text);
  // The open keyboard, or null.
  static std::shared_ptr<TouchScreenKeyboard> Current();

  explicit TouchScreenKeyboard(std::string text) : text_(std::move(text)) {}

  const std::string& text() const noexcept { return text_; }
  Status status() const noexcept { return status_; }
  bool done() const noexcept { return status_ != Status::Visible; }
  bool active() const noexcept { return status_ == Status::Visible; }

  // The user's side: replaces the text, adds to it, ends the editing.
  void SetText(std::string text);
  void Type(const std::string& text);
  void Finish() { End(Status::Done); }
  void Cancel() { End(Status::Canceled); }

 private:
  void End(Status status);

  std::string text_;
  Status status_ = Status::Visible;
};

// Which keyboard is open, per client.
class KeyboardFocus : public Singletion<KeyboardFocus> {
 public:
  std::shared_ptr<TouchScreenKeyboard> open;
};

}  // namespace quill::engine::ui
