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
  // From a template file: faults name its lines, and the first instantiation also checks
  // that every field it gives is one its component reads.
  TemplateInstantiator(World& world, const Template& source)
      : world_(world), source_(source.source()), template_(&source) {}

  GameObject* Run(const TemplateNode& root, GameObject* parent);

 private:
  std::unique_ptr<GameObject> Build(const TemplateNode& root, std::string name);
  std::unique_ptr<GameObject> MakeOne(const TemplateNode& node, std::string name);
  void AddComponents(GameObject& object, const TemplateNode& node);
  void CheckFieldNames(const Component& component, const TemplateComponent& description,
                       const std::string& objectName);
  std::string Where(std::string_view token, int fromLine = 1) const;

  World& world_;
  std::string source_;
  const Template* template_ = nullptr;
};

}  // namespace quill::engine
