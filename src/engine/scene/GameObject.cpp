/*
 * Builds, links, activates and destroys the objects of a scene tree. An object is owned by one
 * list, its parent's children_ or the scene's roots_; Siblings picks the list, and Link and Unlink
 * edit it. SetActive changes the object's own flag, then RefreshActivation updates the flags of
 * the subtree and runs the component hooks. DestroyNow runs the hooks of a whole subtree before
 * Unlink hands over the memory to be freed. Hooks may destroy objects or change component lists,
 * so the loops around them hold handles and fetch components by index.
 */
#include "engine/scene/GameObject.h"

#include <stdexcept>

#include "engine/runtime/World.h"
#include "engine/scene/ComponentRegistry.h"
#include "engine/scene/Transform.h"

namespace quill::engine {

GameObject::GameObject(World& world, std::string name) : world_(&world), name_(std::move(name)) {
  auto transform = std::make_unique<Transform>();
  transform->gameObject_ = this;
  // transform_ is a plain pointer into components_, valid because the Transform stays in the list
  // until the object itself goes.
  transform_ = transform.get();
  components_.push_back(std::move(transform));
}

GameObject::~GameObject() {
  // Children first, then components newest first: the Transform goes last. A deep tree goes
  // without recursion: each object is destroyed once its own children are gone.
  std::vector<std::pair<GameObject*, std::size_t>> path{{this, 0}};
  // Each entry holds an object and the index of its next child. For this > A > A1, A is pushed, A1
  // is freed, A is popped, and then A, now childless, is freed from the entry of this. The
  // destructor run by reset therefore finds no children and goes no deeper.
  while (!path.empty()) {
    auto& [object, next] = path.back();
    if (next == object->children_.size()) {
      object->children_.clear();
      path.pop_back();
      continue;
    }
    std::unique_ptr<GameObject>& child = object->children_[next];
    if (child && !child->children_.empty()) {
      // Growing path can move its entries and leave object and next dangling, so the loop starts
      // over at once.
      path.emplace_back(child.get(), 0);
      continue;
    }
    ++next;
    child.reset();
  }
  while (!components_.empty()) components_.pop_back();
}

std::unique_ptr<GameObject> GameObject::MakeDetached(World& world, std::string name) {
  // The constructor is private, which rules out std::make_unique here.
  return std::unique_ptr<GameObject>(new GameObject(world, std::move(name)));
}

GameObject* GameObject::Create(std::string name, GameObject* parent) {
  // A child joins its parent's world, which need not be the current one.
  World& world = parent ? parent->world() : World::Current();
  std::unique_ptr<GameObject> object = MakeDetached(world, std::move(name));
  GameObject* raw = object.get();
  std::size_t end = parent ? parent->children_.size() : world.scene().rootCount();
  raw->Link(parent, std::move(object), end);
  // Link leaves this flag alone. Under an inactive parent the new object starts inactive, though
  // its own flag is on.
  raw->activeInHierarchy_ = parent ? parent->activeInHierarchy_ : true;
  return raw;
}

GameObject* GameObject::GetChild(std::size_t index) const {
  return index < children_.size() ? children_[index].get() : nullptr;
}

bool GameObject::IsChildOf(const GameObject* ancestor) const {
  // The walk starts at the parent, so an object is not its own child, and a null ancestor gives
  // false.
  for (const GameObject* o = parent_; o; o = o->parent_) {
    if (o == ancestor) return true;
  }
  return false;
}

Component* GameObject::GetComponentAt(std::size_t index) const {
  return index < components_.size() ? components_[index].get() : nullptr;
}

Component* GameObject::GetComponentByTypeName(std::string_view typeName) const {
  for (const auto& c : components_) {
    // A component stays in the list while its destroy hooks run, so it has to be skipped here.
    if (!c->isBeingDestroyed() && c->TypeName() == typeName) return c.get();
  }
  return nullptr;
}

Component* GameObject::AddComponent(std::unique_ptr<Component> component) {
  if (!component) return nullptr;
  if (component->gameObject_) throw std::logic_error("a component can belong to one object only");
  Component* raw = component.get();
  raw->gameObject_ = this;
  components_.push_back(std::move(component));
  // On an inactive or detached object the hooks wait for a later RefreshActivation; on one being
  // destroyed they are not started.
  if (activeInHierarchy_ && linked_ && !destroying_) raw->RunActivate();
  return raw;
}

Component* GameObject::AddComponentByName(std::string_view typeName) {
  std::unique_ptr<Component> made = ComponentRegistry::Global().Create(typeName);
  if (!made) {
    world_->log().Error("AddComponent: unknown component type \"" + std::string(typeName) +
                        "\" on \"" + name_ + "\"");
    return nullptr;
  }
  return AddComponent(std::move(made));
}

// The answer depends on parent_, so Link sets parent_ before calling this and Unlink clears it
// afterwards.
std::vector<std::unique_ptr<GameObject>>& GameObject::Siblings() {
  return parent_ ? parent_->children_ : world_->scene().roots_;
}

std::unique_ptr<GameObject> GameObject::Unlink() {
  auto& siblings = Siblings();
  for (auto it = siblings.begin(); it != siblings.end(); ++it) {
    if (it->get() == this) {
      // Ownership is taken before the erase, which would otherwise destroy the object.
      std::unique_ptr<GameObject> owned = std::move(*it);
      siblings.erase(it);
      parent_ = nullptr;
      linked_ = false;
      world_->scene().NoteChange();
      return owned;
    }
  }
  throw std::logic_error("object \"" + name_ + "\" is not in its parent's children");
}

void GameObject::Link(GameObject* parent, std::unique_ptr<GameObject> self, std::size_t index) {
  parent_ = parent;
  linked_ = true;
  world_->scene().NoteChange();
  auto& siblings = Siblings();
  // An index past the end appends: 9 among 3 siblings becomes 3.
  index = std::min(index, siblings.size());
  siblings.insert(siblings.begin() + static_cast<std::ptrdiff_t>(index), std::move(self));
}

void GameObject::SetActive(bool value) {
  if (activeSelf_ == value) return;
  activeSelf_ = value;
  RefreshActivation();
}

// Updates the flags without running a hook and records each object that changed. Switching on a
// child of an inactive parent changes nothing: now stays false and its subtree is skipped.
void GameObject::CollectActivationChanges(bool parentActive,
                                          std::vector<Handle<GameObject>>& changed) {
  WalkTree(*this, [&](GameObject& o) {
    // A parent is visited first: its flag is already the new one.
    const bool above = &o == this ? parentActive : o.parent_->activeInHierarchy_;
    const bool now = above && o.activeSelf_ && o.linked_ && !o.destroying_;
    if (now == o.activeInHierarchy_) return Walk::Over;  // nothing below changes either
    o.activeInHierarchy_ = now;
    changed.emplace_back(&o);
    return Walk::Into;
  });
}

// All flags first, then the hooks, parents before children, so a hook sees the whole
// subtree in its new state.
void GameObject::RefreshActivation() {
  world_->scene().NoteChange();
  // A root has no parent to ask, so linked_ stands in: a detached tree counts as inactive.
  bool parentActive = parent_ ? parent_->activeInHierarchy_ : linked_;
  std::vector<Handle<GameObject>> changed;
  CollectActivationChanges(parentActive, changed);
  for (const Handle<GameObject>& handle : changed) {
    // The object and the list size are fetched anew each round, since a hook may have destroyed
    // the one or changed the other. A component added by a hook is reached too, after AddComponent
    // has already activated it.
    for (std::size_t i = 0;; ++i) {
      GameObject* o = handle.Get();
      if (!o || i >= o->components_.size()) break;
      Component* c = o->components_[i].get();
      // The flag is read now, not as collected, so a hook that switched the object back is
      // respected.
      if (o->activeInHierarchy_) {
        c->RunActivate();
      } else {
        c->RunDeactivate();
      }
    }
  }
}

void GameObject::CollectSubtree(std::vector<Handle<GameObject>>& out) {
  WalkTree(*this, [&](GameObject& o) {
    out.emplace_back(&o);
    return Walk::Into;
  });
}

// OnDisable of the whole subtree, then OnDestroy of the whole subtree, then the memory.
// Hooks may destroy anything, this subtree included; handles tell what is still there.
void GameObject::DestroyNow() {
  if (destroying_) return;
  std::vector<Handle<GameObject>> subtree;
  CollectSubtree(subtree);
  // Marked before the first hook runs, so a nested DestroyNow on any of these objects returns at
  // once and AddComponent no longer activates.
  for (const auto& h : subtree) h->destroying_ = true;
  auto forEachComponent = [&](auto&& run) {
    for (const auto& h : subtree) {
      for (std::size_t i = 0;; ++i) {
        GameObject* o = h.Get();
        if (!o || i >= o->components_.size()) break;
        run(*o->components_[i]);
      }
    }
  };
  forEachComponent([](Component& c) { c.RunDeactivate(); });
  // Cleared between the two passes: OnDisable still sees the old flag, OnDestroy sees false.
  for (const auto& h : subtree) {
    if (GameObject* o = h.Get()) o->activeInHierarchy_ = false;
  }
  forEachComponent([](Component& c) {
    c.destroying_ = true;
    c.RunDestroyHooks();
  });
  Handle<GameObject> self(this);
  if (!self) return;  // a hook destroyed an ancestor, and this with it
  // The object leaves its owner's list first, so that list is consistent while the destructors
  // run.
  std::unique_ptr<GameObject> owned = Unlink();
  owned.reset();
}

void GameObject::DestroyComponentNow(Component* component) {
  if (component->destroying_) return;
  component->destroying_ = true;
  // Taken before the hooks, which may free the component. If it still exists, so does this object,
  // its owner, and destroying_ can be read.
  Handle<Component> handle(component);
  component->RunDestroyHooks();
  // While the whole object goes, its destruction walks the component list by index;
  // the component stays in it and goes with the object.
  if (!handle || destroying_) return;
  // Searched only now, because the hooks may have shifted the list.
  for (auto it = components_.begin(); it != components_.end(); ++it) {
    if (it->get() == component) {
      std::unique_ptr<Component> owned = std::move(*it);
      components_.erase(it);
      return;  // owned dies here
    }
  }
}

GameObject* GameObject::Find(std::string_view nameOrPath) {
  return World::Current().scene().FindActive(nameOrPath);
}

void Destroy(Object* object) {
  if (!object) return;
  World::Current().ScheduleDestroy(object);
}

void DestroyImmediate(Object* object) {
  if (!object) return;
  if (auto* go = dynamic_cast<GameObject*>(object)) {
    go->DestroyNow();
  } else if (auto* c = dynamic_cast<Component*>(object)) {
    // A Transform is refused because transform_ would be left dangling; during its object's own
    // destruction the request is ignored without an error line.
    if (dynamic_cast<Transform*>(c)) {
      if (c->gameObject() && !c->gameObject()->isBeingDestroyed()) {
        LogError("DestroyImmediate: the Transform of \"" + c->name() +
                 "\" cannot be destroyed; destroy the object instead");
      }
      return;
    }
    if (c->gameObject()) {
      c->gameObject()->DestroyComponentNow(c);
    } else {
      delete c;  // never attached, so owned by no one else
    }
  }
}

void GameObject::SetLayer(int layer) {
  if (layer < 0 || layer > 31)
    throw std::out_of_range("layer " + std::to_string(layer) + " of \"" + name_ +
                            "\" is refused; layers are 0 to 31");
  layer_ = layer;
}

}  // namespace quill::engine
