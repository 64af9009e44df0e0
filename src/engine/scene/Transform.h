#pragma once
// Position, rotation and scale of a scene object relative to its parent, and the
// hierarchy operations (which move the GameObject itself). World values are cached and
// recomputed only when the object or an ancestor changed: marking stops at a node that
// is already dirty, since every descendant of a dirty node is dirty too.

#include <string_view>

#include "engine/math/Matrix4x4.h"
#include "engine/math/Quaternion.h"
#include "engine/math/Vector3.h"
#include "engine/scene/Component.h"

namespace quill::engine {

class Transform final : public Component {
  QUILL_COMPONENT(Transform)
  Transform();

  Vector3 localPosition() const noexcept { return localPosition_; }
  void SetLocalPosition(Vector3 value);
  Quaternion localRotation() const noexcept { return localRotation_; }
  void SetLocalRotation(const Quaternion& value);
  Vector3 localEulerAngles() const { return localRotation_.eulerAngles(); }
  void SetLocalEulerAngles(Vector3 degrees) { SetLocalRotation(Quaternion::Euler(degrees)); }
  Vector3 localScale() const noexcept { return localScale_; }
  void SetLocalScale(Vector3 value);

  Vector3 position() const;
  void SetPosition(Vector3 value);
  Quaternion rotation() const;
  void SetRotation(const Quaternion& value);
  Vector3 eulerAngles() const { return rotation().eulerAngles(); }
  void SetEulerAngles(Vector3 degrees) { SetRotation(Quaternion::Euler(degrees)); }
  // The product of the scales up the hierarchy (exact unless rotated non-uniform scales skew).
  Vector3 lossyScale() const;

  Vector3 forward() const { return rotation() * Vector3::forward(); }
  Vector3 right() const { return rotation() * Vector3::right(); }
  Vector3 up() const { return rotation() * Vector3::up(); }

  const Matrix4x4& localToWorldMatrix() const;
  const Matrix4x4& worldToLocalMatrix() const;
  Vector3 TransformPoint(Vector3 local) const {
    return localToWorldMatrix().MultiplyPoint3x4(local);
  }
  Vector3 InverseTransformPoint(Vector3 world) const {
    return worldToLocalMatrix().MultiplyPoint3x4(world);
  }
  Vector3 TransformDirection(Vector3 local) const { return rotation() * local; }
  Vector3 InverseTransformDirection(Vector3 world) const {
    return Quaternion::Inverse(rotation()) * world;
  }

  // Hierarchy. worldPositionStays keeps the world position, rotation and scale;
  // otherwise the local values are kept. Moving under an active parent activates the
  // object (Awake/OnEnable), under an inactive one deactivates it. An object cannot
  // become its own descendant (an error line, nothing changes).
  Transform* parent() const;
  void SetParent(Transform* parent, bool worldPositionStays = true);
  std::size_t childCount() const;
  Transform* GetChild(std::size_t index) const;
  // A child by name or by "a/b" path below this transform, inactive ones included.
  Transform* Find(std::string_view path) const;
  std::size_t GetSiblingIndex() const;
  void SetSiblingIndex(std::size_t index);
  void SetAsFirstSibling() { SetSiblingIndex(0); }
  void SetAsLastSibling();
  bool IsChildOf(const Transform* ancestor) const;

 private:
  friend class GameObject;
  void MarkDirty();
  void UpdateWorld() const;
  void UpdateFromParent() const;  // the parent's world values are up to date

  Vector3 localPosition_;
  Quaternion localRotation_;
  Vector3 localScale_ = Vector3::one();

  mutable bool dirty_ = true;
  mutable bool inverseDirty_ = true;
  mutable Matrix4x4 localToWorld_;
  mutable Matrix4x4 worldToLocal_;
  mutable Quaternion worldRotation_;
  mutable Vector3 lossyScale_ = Vector3::one();
};

}  // namespace quill::engine
