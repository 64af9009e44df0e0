#include "engine/templates/TemplateInstantiator.h"

#include <nlohmann/json.hpp>

#include "engine/math/Quaternion.h"
#include "engine/runtime/Log.h"
#include "engine/runtime/World.h"
#include "engine/scene/ComponentRegistry.h"
#include "engine/scene/Transform.h"

namespace quill::engine {

GameObject* TemplateInstantiator::Run(const TemplateNode& root, GameObject* parent) {
  std::unique_ptr<GameObject> built = Build(root, root.name + "(Clone)");
  GameObject* raw = built.get();
  std::size_t end = parent ? parent->childCount() : world_.scene().rootCount();
  raw->Link(parent, std::move(built), end);
  Handle<GameObject> handle(raw);
  raw->RefreshActivation();
  return handle.Get();
}

std::unique_ptr<GameObject> TemplateInstantiator::Build(const TemplateNode& node,
                                                        std::string name) {
  std::unique_ptr<GameObject> object = GameObject::MakeDetached(world_, std::move(name));
  object->activeSelf_ = node.active;
  Transform* t = object->transform();
  t->SetLocalPosition(node.localPosition);
  t->SetLocalRotation(Quaternion::Euler(node.localEulerAngles));
  t->SetLocalScale(node.localScale);
  AddComponents(*object, node);
  for (const TemplateNode& childNode : node.children) {
    std::unique_ptr<GameObject> child = Build(childNode, childNode.name);
    GameObject* raw = child.get();
    raw->Link(object.get(), std::move(child), object->childCount());
  }
  return object;
}

void TemplateInstantiator::AddComponents(GameObject& object, const TemplateNode& node) {
  for (const TemplateComponent& description : node.components) {
    std::unique_ptr<Component> component = ComponentRegistry::Global().Create(description.type);
    if (!component) {
      LogError("Template \"" + source_ + "\": unknown component type \"" + description.type +
               "\" on \"" + object.name() + "\" left out");
      continue;
    }
    component->SetEnabledInternal(description.enabled);  // not attached yet: no hooks
    // The tree is detached, so adding runs no hook; fields may then look at the object.
    Component* added = object.AddComponent(std::move(component));
    try {
      added->ReadFields(*description.fields);
    } catch (const std::exception& e) {
      LogError("Template \"" + source_ + "\": fields of " + description.type + " on \"" +
               object.name() + "\" not read: " + e.what());
    }
  }
}

}  // namespace quill::engine
