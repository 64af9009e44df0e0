#include "engine/templates/Instantiate.h"

#include <nlohmann/json.hpp>

#include "engine/runtime/Log.h"
#include "engine/runtime/World.h"
#include "engine/scene/Transform.h"
#include "engine/templates/TemplateInstantiator.h"

namespace quill::engine {

GameObject* Instantiate(const Template& source, GameObject* parent) {
  World& world = parent ? parent->world() : World::Current();
  return TemplateInstantiator(world, source).Run(source.root(), parent);
}

TemplateNode DescribeObject(const GameObject& object) {
  TemplateNode node;
  node.name = object.name();
  node.active = object.activeSelf();
  const Transform* t = object.transform();
  node.localPosition = t->localPosition();
  node.localEulerAngles = t->localEulerAngles();
  node.localScale = t->localScale();
  for (std::size_t i = 1; i < object.componentCount(); ++i) {  // 0 is the Transform
    const Component* c = object.GetComponentAt(i);
    if (c->isBeingDestroyed()) continue;
    TemplateComponent description;
    description.type = c->TypeName();
    description.enabled = c->enabled();
    try {
      *description.fields = c->WriteFields();
    } catch (const std::exception& e) {
      LogError("Instantiate: fields of " + description.type + " on \"" + object.name() +
               "\" not written: " + e.what());
      *description.fields = nlohmann::json::object();
    }
    node.components.push_back(std::move(description));
  }
  for (std::size_t i = 0; i < object.childCount(); ++i) {
    const GameObject* child = object.GetChild(i);
    if (!child->isBeingDestroyed()) node.children.push_back(DescribeObject(*child));
  }
  return node;
}

GameObject* Instantiate(const GameObject& original, GameObject* parent) {
  TemplateNode node = DescribeObject(original);
  World& world = parent ? parent->world() : original.world();
  return TemplateInstantiator(world, "copy of \"" + original.name() + "\"").Run(node, parent);
}

}  // namespace quill::engine

namespace quill::engine {

GameObject* Instantiate(const GameObject* original, GameObject* parent) {
  if (!original) {
    LogError("Instantiate: the original object is null or destroyed");
    return nullptr;
  }
  return Instantiate(*original, parent);
}

}  // namespace quill::engine
