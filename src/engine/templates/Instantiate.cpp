/*
 * Makes objects from a template or from a live object. A live object is first described as a tree
 * of TemplateNodes, with its names, active flags, local transforms and component fields, and that
 * description then goes through the same TemplateInstantiator as a stored template. Objects and
 * components being destroyed below the original are left out.
 */
#include "engine/templates/Instantiate.h"

#include <nlohmann/json.hpp>

#include <utility>
#include <vector>

#include "engine/runtime/Log.h"
#include "engine/runtime/World.h"
#include "engine/scene/Transform.h"
#include "engine/templates/TemplateInstantiator.h"

namespace quill::engine {

GameObject* Instantiate(const Template& source, GameObject* parent) {
  // The parent's World wins over the current one, so parent and child share a World.
  World& world = parent ? parent->world() : World::Current();
  return TemplateInstantiator(world, source).Run(source.root(), parent);
}

namespace {
void DescribeOne(const GameObject& object, TemplateNode& node) {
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
    // A component whose fields cannot be written is still copied, with an empty field object, so
    // one failure does not stop the whole copy.
    try {
      *description.fields = c->WriteFields();
    } catch (const std::exception& e) {
      LogError("Instantiate: fields of " + description.type + " on \"" + object.name() +
               "\" not written: " + e.what());
      *description.fields = nlohmann::json::object();
    }
    node.components.push_back(std::move(description));
  }
}
}  // namespace

TemplateNode DescribeObject(const GameObject& object) {
  TemplateNode root;
  // Depth first, parents before children, without recursion: a live tree is as deep as
  // scripts made it.
  std::vector<std::pair<const GameObject*, TemplateNode*>> pending{{&object, &root}};
  std::vector<const GameObject*> children;
  while (!pending.empty()) {
    // Copied out by value, because the entry is gone after pop_back.
    auto [source, node] = pending.back();
    pending.pop_back();
    DescribeOne(*source, *node);
    children.clear();
    for (std::size_t i = 0; i < source->childCount(); ++i) {
      const GameObject* child = source->GetChild(i);
      if (!child->isBeingDestroyed()) children.push_back(child);
    }
    node->children.resize(children.size());  // not resized again: the pointers below hold
    // The reverse push only sets the visiting order; each child is written to the slot of its own
    // index.
    for (std::size_t i = children.size(); i-- > 0;)
      pending.emplace_back(children[i], &node->children[i]);
  }
  return root;
}

GameObject* Instantiate(const GameObject& original, GameObject* parent) {
  // The description is complete before anything is created, so a copy placed under its own
  // original does not include itself.
  TemplateNode node = DescribeObject(original);
  World& world = parent ? parent->world() : original.world();
  return TemplateInstantiator(world, "copy of \"" + original.name() + "\"").Run(node, parent);
}

}  // namespace quill::engine

namespace quill::engine {

// Takes a pointer that may be null: that is logged and gives null back instead of being
// dereferenced.
GameObject* Instantiate(const GameObject* original, GameObject* parent) {
  if (!original) {
    LogError("Instantiate: the original object is null or destroyed");
    return nullptr;
  }
  return Instantiate(*original, parent);
}

}  // namespace quill::engine
