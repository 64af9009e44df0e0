/*
 * Carries the size, depth and format given at construction, which can be read through the
 * accessors but not changed afterwards.
 */
#pragma once
// The description of an off-screen target; it holds no pixels until something draws.

#include <string>

#include "engine/assets/Asset.h"

namespace quill::engine {

class RenderTexture final : public Asset {
 public:
  // Lets code ask for the kind without an object; kind() returns the same constant, so the two
  // cannot disagree.
  static constexpr AssetKind kKind = AssetKind::kRenderTexture;
  // A field that the creator leaves alone keeps its default here.
  struct Description {
    int width = 256;
    int height = 256;
    int depth = 24;
    std::string format = "ARGB32";
  };
  RenderTexture(std::string name, ObjectId bundle, Description description)
      : Asset(std::move(name), bundle), description_(std::move(description)) {}
  AssetKind kind() const noexcept override { return kKind; }
  int width() const noexcept { return description_.width; }
  int height() const noexcept { return description_.height; }
  int depth() const noexcept { return description_.depth; }
  const std::string& format() const noexcept { return description_.format; }

 private:
  Description description_;
};

}  // namespace quill::engine
