#pragma once
// An affine 4x4 matrix (column-major), used for the cached local-to-world transform.

#include "engine/math/Quaternion.h"
#include "engine/math/Vector3.h"

namespace quill::engine {

struct Matrix4x4 {
  // m[column * 4 + row]
  float m[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

  static Matrix4x4 Identity() { return {}; }
  static Matrix4x4 TRS(Vector3 position, const Quaternion& rotation, Vector3 scale);

  float at(int row, int column) const { return m[column * 4 + row]; }
  float& at(int row, int column) { return m[column * 4 + row]; }

  Vector3 MultiplyPoint3x4(Vector3 p) const;
  Vector3 MultiplyVector(Vector3 v) const;
  Vector3 GetPosition() const { return {m[12], m[13], m[14]}; }
  // The inverse of an affine matrix; a singular one (a zero scale) gives the identity,
  // so that an object scaled to nothing does not spread NaNs through its children.
  Matrix4x4 InverseAffine() const;

  friend Matrix4x4 operator*(const Matrix4x4& a, const Matrix4x4& b);
};

}  // namespace quill::engine
