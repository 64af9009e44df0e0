/*
 * Stores local values and derives world values from them on demand. Setters write a local value
 * and call MarkDirty, which flags the transform and its descendants; a world getter then calls
 * UpdateWorld, which recomputes the flagged chain from the top down. World setters convert their
 * argument into the parent's space and go through the local setters. The inverse matrix has its
 * own flag and is built when first asked for. SetParent relinks the owning GameObject and then
 * marks the transform the same way.
 */
#include "engine/scene/Transform.h"

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

#include "engine/runtime/Log.h"
#include "engine/runtime/World.h"
#include "engine/scene/GameObject.h"

namespace quill::engine {

Transform::Transform() {
  // The transform is data; it has no per-frame work.
  wantsFrameCallbacks_ = false;
}

void Transform::SetLocalPosition(Vector3 value) {
  localPosition_ = value;
  MarkDirty();
}

void Transform::SetLocalRotation(const Quaternion& value) {
  // Kept at unit length, so that products and inverses of these rotations remain rotations.
  localRotation_ = value.normalized();
  MarkDirty();
}

void Transform::SetLocalScale(Vector3 value) {
  localScale_ = value;
  MarkDirty();
}

// The scene's change count grows even when the transform is already dirty, since caches may have
// been rebuilt without reading this transform's world values. A transform with no GameObject yet
// only flags itself.
void Transform::MarkDirty() {
  GameObject* owner = gameObject();
  if (owner) owner->world().scene().NoteChange();
  inverseDirty_ = true;
  if (dirty_) return;
  dirty_ = true;
  if (!owner) return;
  // Keeps the rule that a clean transform has no dirty ancestor; UpdateWorld relies on it when it
  // returns early or stops at the first clean parent.
  for (const auto& child : owner->children_) {
    WalkTree(*child, [](GameObject& o) {
      Transform* t = o.transform_;
      t->inverseDirty_ = true;
      if (t->dirty_) return Walk::Over;  // and so is everything below it
      t->dirty_ = true;
      return Walk::Into;
    });
  }
}

void Transform::UpdateWorld() const {
  if (!dirty_) return;
  // The dirty ancestors up to the first clean one (or the root), then down from the top:
  // without recursion, as a scene tree is as deep as scripts make it.
  std::vector<const Transform*> chain{this};
  // For a dirty object C under dirty B under clean A, the chain is C, B; walked in reverse, B is
  // updated from A and then C from B.
  for (const Transform* p = parent(); p && p->dirty_; p = p->parent()) chain.push_back(p);
  for (auto it = chain.rbegin(); it != chain.rend(); ++it) (*it)->UpdateFromParent();
}

void Transform::UpdateFromParent() const {
  Matrix4x4 local = Matrix4x4::TRS(localPosition_, localRotation_, localScale_);
  if (const Transform* p = parent()) {
    // The parent's matrix stands on the left, so a point goes through the local transform first
    // and the parent's after it.
    localToWorld_ = p->localToWorld_ * local;
    worldRotation_ = (p->worldRotation_ * localRotation_).normalized();
    lossyScale_ = Vector3::Scale(p->lossyScale_, localScale_);
  } else {
    localToWorld_ = local;
    worldRotation_ = localRotation_;
    lossyScale_ = localScale_;
  }
  dirty_ = false;
  inverseDirty_ = true;
}

const Matrix4x4& Transform::localToWorldMatrix() const {
  UpdateWorld();
  return localToWorld_;
}

const Matrix4x4& Transform::worldToLocalMatrix() const {
  UpdateWorld();
  if (inverseDirty_) {
    worldToLocal_ = localToWorld_.InverseAffine();
    inverseDirty_ = false;
  }
  return worldToLocal_;
}

Vector3 Transform::position() const {
  return localToWorldMatrix().GetPosition();
}

void Transform::SetPosition(Vector3 value) {
  const Transform* p = parent();
  // A local position is measured in the parent's space, so the world point goes through the
  // parent's inverse matrix; a root has no parent and takes it as it is.
  SetLocalPosition(p ? p->InverseTransformPoint(value) : value);
}

Quaternion Transform::rotation() const {
  UpdateWorld();
  return worldRotation_;
}

void Transform::SetRotation(const Quaternion& value) {
  const Transform* p = parent();
  // The world rotation is parent * local, so the local one is the parent's inverse * value, in
  // that order.
  SetLocalRotation(p ? Quaternion::Inverse(p->rotation()) * value : value);
}

Vector3 Transform::lossyScale() const {
  UpdateWorld();
  return lossyScale_;
}

Transform* Transform::parent() const {
  GameObject* p = gameObject()->parent_;
  return p ? p->transform_ : nullptr;
}

bool Transform::IsChildOf(const Transform* ancestor) const {
  return ancestor && gameObject()->IsChildOf(ancestor->gameObject());
}

// Moves the object to the end of the new parent's children, or of the scene roots for null. The
// order matters: world values are read under the old parent, the before-hooks run while the old
// link still holds, and the after-hooks and activation come once the new link and values are in
// place.
void Transform::SetParent(Transform* newParent, bool worldPositionStays) {
  GameObject* self = gameObject();
  GameObject* target = newParent ? newParent->gameObject() : nullptr;
  // Setting the same parent again does nothing: no hooks run and the sibling order stays.
  if (target == self->parent_) return;
  // Only an object with children can be an ancestor of the target; a leaf moved under the
  // deepest object of a tree needs no walk up it.
  if (target && (target == self || (self->childCount() > 0 && target->IsChildOf(self)))) {
    LogError("SetParent: \"" + self->name() + "\" cannot become a child of its own descendant \"" +
             target->name() + "\"");
    return;
  }
  if (self->destroying_ || (target && target->destroying_)) return;

  Vector3 keptPosition = position();
  Quaternion keptRotation = rotation();
  Vector3 keptScale = lossyScale();
  for (Component* c : self->GetComponents<Component>()) c->OnBeforeTransformParentChanged();

  std::unique_ptr<GameObject> owned = self->Unlink();
  std::size_t end = target ? target->children_.size() : self->world_->scene().rootCount();
  self->Link(target, std::move(owned), end);
  // Needed for its own sake when the local values are kept, as no setter runs then and the cached
  // world values still come from the old parent.
  MarkDirty();

  if (worldPositionStays) {
    SetPosition(keptPosition);
    SetRotation(keptRotation);
    Vector3 parentScale = newParent ? newParent->lossyScale() : Vector3::one();
    // A kept scale of 2 under a parent scale of 4 gives a local 0.5. Under a parent scale of about
    // zero no local value can restore it, so the old local scale stays.
    auto divide = [](float kept, float by, float fallback) {
      return std::fabs(by) > 1e-12f ? kept / by : fallback;
    };
    SetLocalScale({divide(keptScale.x, parentScale.x, localScale_.x),
                   divide(keptScale.y, parentScale.y, localScale_.y),
                   divide(keptScale.z, parentScale.z, localScale_.z)});
  }
  for (Component* c : self->GetComponents<Component>())
    c->OnTransformParentChanged(worldPositionStays);
  self->RefreshActivation();
}

std::size_t Transform::childCount() const {
  return gameObject()->children_.size();
}

Transform* Transform::GetChild(std::size_t index) const {
  GameObject* child = gameObject()->GetChild(index);
  return child ? child->transform_ : nullptr;
}

namespace {
// Depth-first over matching names, so "a/b" finds b under any child named a; empty names
// between slashes are skipped.
Transform* FindPath(const Transform& from, std::string_view path) {
  // Transforms that matched so far, each with the part of the path left below it.
  std::vector<std::pair<Transform*, std::string_view>> pending;
  // Takes the next non-empty name off the path, so "a//b" searches like "a/b". A path with no name
  // left adds nothing, and an empty path therefore finds null.
  auto expand = [&](const Transform& at, std::string_view rest) {
    std::string_view head;
    while (head.empty() && !rest.empty()) {
      std::size_t slash = rest.find('/');
      head = rest.substr(0, slash);
      rest = slash == std::string_view::npos ? std::string_view() : rest.substr(slash + 1);
    }
    if (head.empty()) return;
    // Pushed last to first, so that the first matching child is popped and followed first.
    for (std::size_t i = at.childCount(); i-- > 0;) {
      Transform* child = at.GetChild(i);
      if (child->name() == head) pending.emplace_back(child, rest);
    }
  };
  expand(from, path);
  while (!pending.empty()) {
    auto [at, rest] = pending.back();
    pending.pop_back();
    if (rest.empty()) return at;
    expand(*at, rest);
  }
  return nullptr;
}
}  // namespace

Transform* Transform::Find(std::string_view path) const {
  return FindPath(*this, path);
}

std::size_t Transform::GetSiblingIndex() const {
  GameObject* self = gameObject();
  auto& siblings = self->Siblings();
  // A linear search: the index is not stored, so the cost grows with the number of siblings.
  for (std::size_t i = 0; i < siblings.size(); ++i) {
    if (siblings[i].get() == self) return i;
  }
  return 0;
}

void Transform::SetSiblingIndex(std::size_t index) {
  auto& siblings = gameObject()->Siblings();
  std::size_t from = GetSiblingIndex();
  // The list holds at least this object, so the subtraction does not wrap; an index past the end
  // means last.
  std::size_t to = std::min(index, siblings.size() - 1);
  if (from < to) {
    // Only the span between the two places shifts: in A B C D, moving 0 to 2 gives B C A D, and in
    // the other branch moving 3 to 1 gives A D B C.
    std::rotate(siblings.begin() + from, siblings.begin() + from + 1, siblings.begin() + to + 1);
  } else if (to < from) {
    std::rotate(siblings.begin() + to, siblings.begin() + from, siblings.begin() + from + 1);
  }
  // Order does not affect world values, so the change is noted without marking transforms dirty.
  gameObject()->world().scene().NoteChange();
}

void Transform::SetAsLastSibling() {
  SetSiblingIndex(gameObject()->Siblings().size() - 1);
}

}  // namespace quill::engine
