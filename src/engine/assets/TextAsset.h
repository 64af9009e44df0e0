#pragma once
// A text or binary file of a bundle or of the built-in resources.

#include <string>

#include "engine/assets/Asset.h"

namespace quill::engine {

class TextAsset final : public Asset {
 public:
  static constexpr AssetKind kKind = AssetKind::kText;
  TextAsset(std::string name, ObjectId bundle, std::string bytes)
      : Asset(std::move(name), bundle), bytes_(std::move(bytes)) {}
  AssetKind kind() const noexcept override { return kKind; }
  // The file's bytes; read as text they are UTF-8.
  const std::string& text() const noexcept { return bytes_; }
  const std::string& bytes() const noexcept { return bytes_; }

 private:
  std::string bytes_;
};

}  // namespace quill::engine
