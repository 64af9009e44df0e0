#include "engine/templates/TemplateInstantiator.h"

#include <nlohmann/json.hpp>

#include <vector>

#include "engine/math/Quaternion.h"
#include "engine/runtime/ContentErrors.h"
#include "engine/runtime/Log.h"
#include "engine/runtime/World.h"
#include "engine/scene/ComponentRegistry.h"
#include "engine/scene/Transform.h"

namespace quill::engine {

GameObject* TemplateInstantiator::Run(const TemplateNode& root, GameObject* parent) {
  std::unique_ptr<GameObject> built = Build(root, root.name + "(Clone)");
  if (template_) template_->MarkFieldsChecked();
  GameObject* raw = built.get();
  std::size_t end = parent ? parent->childCount() : world_.scene().rootCount();
  raw->Link(parent, std::move(built), end);
  Handle<GameObject> handle(raw);
  raw->RefreshActivation();
  return handle.Get();
}

// In the order a recursive build would take (each object made with its components, then its
// children one subtree after the other, each linked once built), without the recursion: a
// copy of a live tree is as deep as scripts made it.
std::unique_ptr<GameObject> TemplateInstantiator::Build(const TemplateNode& root,
                                                        std::string name) {
  struct Step {
    const TemplateNode* node;
    std::unique_ptr<GameObject> object;
    std::size_t nextChild;
  };
  std::vector<Step> path;
  path.push_back({&root, MakeOne(root, std::move(name)), 0});
  for (;;) {
    Step& top = path.back();
    if (top.nextChild < top.node->children.size()) {
      const TemplateNode& child = top.node->children[top.nextChild++];
      path.push_back({&child, MakeOne(child, child.name), 0});
      continue;
    }
    if (path.size() == 1) return std::move(top.object);
    std::unique_ptr<GameObject> built = std::move(top.object);
    path.pop_back();
    GameObject* raw = built.get();
    GameObject* parent = path.back().object.get();
    raw->Link(parent, std::move(built), parent->childCount());
  }
}

std::unique_ptr<GameObject> TemplateInstantiator::MakeOne(const TemplateNode& node,
                                                          std::string name) {
  std::unique_ptr<GameObject> object = GameObject::MakeDetached(world_, std::move(name));
  object->activeSelf_ = node.active;
  Transform* t = object->transform();
  t->SetLocalPosition(node.localPosition);
  t->SetLocalRotation(Quaternion::Euler(node.localEulerAngles));
  t->SetLocalScale(node.localScale);
  AddComponents(*object, node);
  return object;
}

void TemplateInstantiator::AddComponents(GameObject& object, const TemplateNode& node) {
  for (const TemplateComponent& description : node.components) {
    std::unique_ptr<Component> component = ComponentRegistry::Global().Create(description.type);
    if (!component) {
      ContentErrors::Instance().Report(Where(description.type) + ": unknown component type \"" +
                                       description.type + "\" on \"" + object.name() +
                                       "\" left out");
      continue;
    }
    component->SetEnabledInternal(description.enabled);  // not attached yet: no hooks
    // The tree is detached, so adding runs no hook; fields may then look at the object.
    Component* added = object.AddComponent(std::move(component));
    try {
      added->ReadFields(*description.fields);
    } catch (const std::exception& e) {
      ContentErrors::Instance().Report(Where(description.type) + ": fields of " + description.type +
                                       " on \"" + object.name() + "\" not read: " + e.what());
      continue;
    }
    if (template_ && !template_->fieldsChecked())
      CheckFieldNames(*added, description, object.name());
  }
}

// A field a component does not read is a misspelt name whose value silently stays the
// default; what a component reads is what it writes back.
void TemplateInstantiator::CheckFieldNames(const Component& component,
                                           const TemplateComponent& description,
                                           const std::string& objectName) {
  nlohmann::json known;
  try {
    known = component.WriteFields();
  } catch (const std::exception&) {
    return;
  }
  // A component that writes nothing back does not say what it reads.
  if (!known.is_object() || known.empty()) return;
  for (const std::string& extra : component.ExtraFieldNames()) known[extra] = nullptr;
  for (const auto& [key, value] : description.fields->items()) {
    if (known.contains(key)) continue;
    std::string names;
    for (const auto& [name, unused] : known.items()) names += (names.empty() ? "" : ", ") + name;
    const int typeLine = template_->LineOf(description.type);
    ContentErrors::Instance().Report(
        Where(key, typeLine > 0 ? typeLine : 1) + ": " + description.type + " on \"" + objectName +
        "\" has no field \"" + key + "\" (its fields: " + (names.empty() ? "none" : names) + ")");
  }
}

std::string TemplateInstantiator::Where(std::string_view token, int fromLine) const {
  const int line = template_ ? template_->LineOf(token, fromLine) : 0;
  return "Template \"" + source_ + "\"" + (line > 0 ? " line " + std::to_string(line) : "");
}

}  // namespace quill::engine
