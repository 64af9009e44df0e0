#pragma once
// A scene object: a name, an active flag, a parent, ordered children and components,
// the first of which is always its Transform. The World's scene owns every object;
// outside code holds Handle<GameObject>, never a pointer across frames.

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/scene/Component.h"
#include "engine/scene/Object.h"

namespace quill::engine {

class GameObject;
class Scene;
class Transform;
class World;

// What a walk of a scene tree does after visiting an object.
enum class Walk { Into, Over, Stop };  // its children next / not its children / no more

// Visits `root` and its descendants depth first, parents before children and children in
// order, without recursion: a scene tree is as deep as scripts make it. `visit(object)`
// returns a Walk; the visit must not add or remove objects of the tree.
template <class Object, class Visit>
void WalkTree(Object& root, Visit&& visit);

class GameObject final : public Object {
 public:
  // A new active object, last child of parent (or last root of the current World's scene).
  static GameObject* Create(std::string name, GameObject* parent = nullptr);
  ~GameObject() override;

  const std::string& name() const noexcept { return name_; }
  void SetName(std::string name) { name_ = std::move(name); }

  // The layer (0..31) cameras and physics filter by; another value is refused
  // (std::out_of_range).
  int layer() const noexcept { return layer_; }
  void SetLayer(int layer);

  bool activeSelf() const noexcept { return activeSelf_; }
  bool activeInHierarchy() const noexcept { return activeInHierarchy_; }
  // Runs Awake/OnEnable or OnDisable on every object of the subtree whose state changes.
  void SetActive(bool value);

  GameObject* parent() const noexcept { return parent_; }
  std::size_t childCount() const noexcept { return children_.size(); }
  GameObject* GetChild(std::size_t index) const;
  Transform* transform() const noexcept { return transform_; }
  World& world() const noexcept { return *world_; }
  bool isBeingDestroyed() const noexcept { return destroying_; }
  bool IsChildOf(const GameObject* ancestor) const;

  // Awake and OnEnable run at once when the object is active in the hierarchy.
  template <class T, class... Args>
  T* AddComponent(Args&&... args) {
    auto component = std::make_unique<T>(std::forward<Args>(args)...);
    component->template DeclareHooksOf<T>();
    T* raw = component.get();
    AddComponent(std::unique_ptr<Component>(std::move(component)));
    return raw;
  }
  Component* AddComponent(std::unique_ptr<Component> component);
  // Through the ComponentRegistry; nullptr (and an error line) for an unknown name.
  Component* AddComponentByName(std::string_view typeName);

  std::size_t componentCount() const noexcept { return components_.size(); }
  Component* GetComponentAt(std::size_t index) const;
  Component* GetComponentByTypeName(std::string_view typeName) const;

  template <class T>
  T* GetComponent() const {
    for (const auto& c : components_) {
      if (auto* t = dynamic_cast<T*>(c.get()); t && !c->isBeingDestroyed()) return t;
    }
    return nullptr;
  }
  template <class T>
  std::vector<T*> GetComponents() const {
    std::vector<T*> found;
    for (const auto& c : components_) {
      if (auto* t = dynamic_cast<T*>(c.get()); t && !c->isBeingDestroyed()) found.push_back(t);
    }
    return found;
  }
  // This object first, then its descendants depth first; inactive objects only on request.
  template <class T>
  T* GetComponentInChildren(bool includeInactive = false) const {
    T* found = nullptr;
    WalkTree(*this, [&](const GameObject& o) {
      if (!includeInactive && !o.activeInHierarchy_) return Walk::Over;
      found = o.GetComponent<T>();
      return found ? Walk::Stop : Walk::Into;
    });
    return found;
  }
  // This object's and its descendants', depth first.
  template <class T>
  std::vector<T*> GetComponentsInChildren(bool includeInactive = false) const {
    std::vector<T*> found;
    WalkTree(*this, [&](const GameObject& o) {
      if (!includeInactive && !o.activeInHierarchy_) return Walk::Over;
      for (T* t : o.GetComponents<T>()) found.push_back(t);
      return Walk::Into;
    });
    return found;
  }
  template <class T>
  T* GetComponentInParent() const {
    for (const GameObject* o = this; o; o = o->parent_) {
      if (T* t = o->GetComponent<T>()) return t;
    }
    return nullptr;
  }

  // The first active object of that name in scene order. A name with '/' is a path:
  // "a/b" is a child "b" of any object "a", "/a/b" starts at a root object "a".
  static GameObject* Find(std::string_view nameOrPath);

 private:
  friend class Scene;
  friend class Transform;
  friend class World;
  friend class Component;
  friend class TemplateInstantiator;
  friend void DestroyImmediate(Object* object);

  GameObject(World& world, std::string name);
  static std::unique_ptr<GameObject> MakeDetached(World& world, std::string name);

  std::vector<std::unique_ptr<GameObject>>& Siblings();
  std::unique_ptr<GameObject> Unlink();
  void Link(GameObject* parent, std::unique_ptr<GameObject> self, std::size_t index);
  // After a change of this object's flag or its parent: recompute activeInHierarchy of
  // the subtree and run the hooks of every object whose state changed.
  void RefreshActivation();
  void CollectActivationChanges(bool parentActive, std::vector<Handle<GameObject>>& changed);
  void CollectSubtree(std::vector<Handle<GameObject>>& out);
  void DestroyNow();
  void DestroyComponentNow(Component* component);

  World* world_;
  std::string name_;
  int layer_ = 0;
  bool activeSelf_ = true;
  bool activeInHierarchy_ = false;
  bool destroying_ = false;
  bool pendingDestroy_ = false;
  // In its parent's children or the scene's roots; the root of a tree that Instantiate
  // is still building is not, so nothing below it is active yet.
  bool linked_ = false;
  GameObject* parent_ = nullptr;
  Transform* transform_ = nullptr;
  std::vector<std::unique_ptr<Component>> components_;
  std::vector<std::unique_ptr<GameObject>> children_;
};

template <class Object, class Visit>
void WalkTree(Object& root, Visit&& visit) {
  std::vector<Object*> pending{&root};
  while (!pending.empty()) {
    Object* object = pending.back();
    pending.pop_back();
    const Walk next = visit(*object);
    if (next == Walk::Stop) return;
    if (next == Walk::Over) continue;
    for (std::size_t i = object->childCount(); i-- > 0;) pending.push_back(object->GetChild(i));
  }
}

// Destroys at the end of the current frame (OnDisable, then OnDestroy; children go with
// their parent). A component's Transform cannot be destroyed alone.
void Destroy(Object* object);
// Destroys now. Safe from inside the object's own hooks and tasks.
void DestroyImmediate(Object* object);

}  // namespace quill::engine
