#pragma once
// The clipboard the desktop activity copies to and pastes from.

#include <string>

namespace quill::platform {

class Clipboard {
 public:
  virtual ~Clipboard() = default;
  virtual void SetText(const std::string& text) = 0;
  virtual std::string GetText() = 0;
};

// A headless client has no desktop clipboard: the text lives in the process.
class MemoryClipboard final : public Clipboard {
 public:
  void SetText(const std::string& text) override { text_ = text; }
  std::string GetText() override { return text_; }

 private:
  std::string text_;
};

}  // namespace quill::platform
