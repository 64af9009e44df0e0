#pragma once
// Assets of the world: a model read from a .glb or .gltf file of a bundle, and an animator
// controller read from a .controller.json file. Their values are shared and outlive them.

#include <memory>
#include <string>

#include "engine/assets/Asset.h"
#include "engine/world/AnimatorController.h"
#include "engine/world/Model.h"

namespace quill::engine {

class ModelAsset final : public Asset {
 public:
  static constexpr AssetKind kKind = AssetKind::kModel;
  ModelAsset(std::string name, ObjectId bundle, std::shared_ptr<const Model> model)
      : Asset(std::move(name), bundle), model_(std::move(model)) {}
  AssetKind kind() const noexcept override { return kKind; }
  const std::shared_ptr<const Model>& model() const noexcept { return model_; }

 private:
  std::shared_ptr<const Model> model_;
};

class AnimatorControllerAsset final : public Asset {
 public:
  static constexpr AssetKind kKind = AssetKind::kAnimatorController;
  AnimatorControllerAsset(std::string name, ObjectId bundle,
                          std::shared_ptr<const AnimatorController> controller)
      : Asset(std::move(name), bundle), controller_(std::move(controller)) {}
  AssetKind kind() const noexcept override { return kKind; }
  const std::shared_ptr<const AnimatorController>& controller() const noexcept {
    return controller_;
  }

 private:
  std::shared_ptr<const AnimatorController> controller_;
};

}  // namespace quill::engine
