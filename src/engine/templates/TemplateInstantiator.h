#pragma once
// Builds an object tree from a TemplateNode while it is detached from the scene, so
// that no hook runs until the whole tree exists.

#include <memory>
#include <string>

#include "engine/scene/GameObject.h"
#include "engine/templates/Template.h"

namespace quill::engine {

class TemplateInstantiator {
 public:
  TemplateInstantiator(World& world, std::string source)
      : world_(world), source_(std::move(source)) {}

  GameObject* Run(const TemplateNode& root, GameObject* parent);

 private:
  std::unique_ptr<GameObject> Build(const TemplateNode& node, std::string name);
  void AddComponents(GameObject& object, const TemplateNode& node);

  World& world_;
  std::string source_;
};

}  // namespace quill::engine
