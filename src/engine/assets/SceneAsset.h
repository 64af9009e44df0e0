#pragma once
// A scene: the templates of its root objects, in order. SceneManager opens it by name.

#include <memory>
#include <string>
#include <vector>

#include "engine/assets/Asset.h"
#include "engine/templates/Template.h"

namespace quill::engine {

class SceneAsset final : public Asset {
 public:
  static constexpr AssetKind kKind = AssetKind::kScene;
  SceneAsset(std::string name, ObjectId bundle, std::vector<std::shared_ptr<const Template>> roots)
      : Asset(std::move(name), bundle), roots_(std::move(roots)) {}
  AssetKind kind() const noexcept override { return kKind; }
  const std::vector<std::shared_ptr<const Template>>& roots() const noexcept { return roots_; }

 private:
  std::vector<std::shared_ptr<const Template>> roots_;
};

}  // namespace quill::engine
