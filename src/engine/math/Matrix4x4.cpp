/*
 * Composes, applies and inverts affine transforms under the column-vector convention: the point
 * stands on the right, so in a product the right-hand matrix acts first. TRS fills the upper three
 * rows from a rotation, a scale and a position, and leaves the bottom row at the 0, 0, 0, 1 that a
 * default matrix starts with. InverseAffine relies on that bottom row and reuses MultiplyVector
 * for its translation.
 */
#include "engine/math/Matrix4x4.h"

#include <cmath>

namespace quill::engine {

Matrix4x4 Matrix4x4::TRS(Vector3 position, const Quaternion& rotation, Vector3 scale) {
  // The formulas below hold only for a unit quaternion; any other length would leak into the
  // scale.
  Quaternion q = rotation.normalized();
  float x = q.x, y = q.y, z = q.z, w = q.w;
  Matrix4x4 r;
  // Each scale factor multiplies a whole column, so a point is scaled along its own axes before it
  // is rotated and moved.
  r.at(0, 0) = (1 - 2 * (y * y + z * z)) * scale.x;
  r.at(1, 0) = 2 * (x * y + z * w) * scale.x;
  r.at(2, 0) = 2 * (x * z - y * w) * scale.x;
  r.at(0, 1) = 2 * (x * y - z * w) * scale.y;
  r.at(1, 1) = (1 - 2 * (x * x + z * z)) * scale.y;
  r.at(2, 1) = 2 * (y * z + x * w) * scale.y;
  r.at(0, 2) = 2 * (x * z + y * w) * scale.z;
  r.at(1, 2) = 2 * (y * z - x * w) * scale.z;
  r.at(2, 2) = (1 - 2 * (x * x + y * y)) * scale.z;
  r.at(0, 3) = position.x;
  r.at(1, 3) = position.y;
  r.at(2, 3) = position.z;
  return r;
}

Vector3 Matrix4x4::MultiplyPoint3x4(Vector3 p) const {
  return {at(0, 0) * p.x + at(0, 1) * p.y + at(0, 2) * p.z + at(0, 3),
          at(1, 0) * p.x + at(1, 1) * p.y + at(1, 2) * p.z + at(1, 3),
          at(2, 0) * p.x + at(2, 1) * p.y + at(2, 2) * p.z + at(2, 3)};
}

// Leaves out column 3, so directions and offsets turn and scale but do not move.
Vector3 Matrix4x4::MultiplyVector(Vector3 v) const {
  return {at(0, 0) * v.x + at(0, 1) * v.y + at(0, 2) * v.z,
          at(1, 0) * v.x + at(1, 1) * v.y + at(1, 2) * v.z,
          at(2, 0) * v.x + at(2, 1) * v.y + at(2, 2) * v.z};
}

Matrix4x4 Matrix4x4::InverseAffine() const {
  double a = at(0, 0), b = at(0, 1), c = at(0, 2);
  double d = at(1, 0), e = at(1, 1), f = at(1, 2);
  double g = at(2, 0), h = at(2, 1), i = at(2, 2);
  double det = a * (e * i - f * h) - b * (d * i - f * g) + c * (d * h - e * g);
  // The determinant is the product of the scales: a uniform 0.001 gives 1e-9 and still inverts,
  // while a zero on one axis gives 0 and stops here before the division.
  if (std::fabs(det) < 1e-12) return Identity();
  double inv = 1.0 / det;
  Matrix4x4 r;
  // Transposed cofactors over the determinant, worked in double to limit cancellation.
  r.at(0, 0) = static_cast<float>((e * i - f * h) * inv);
  r.at(0, 1) = static_cast<float>((c * h - b * i) * inv);
  r.at(0, 2) = static_cast<float>((b * f - c * e) * inv);
  r.at(1, 0) = static_cast<float>((f * g - d * i) * inv);
  r.at(1, 1) = static_cast<float>((a * i - c * g) * inv);
  r.at(1, 2) = static_cast<float>((c * d - a * f) * inv);
  r.at(2, 0) = static_cast<float>((d * h - e * g) * inv);
  r.at(2, 1) = static_cast<float>((b * g - a * h) * inv);
  r.at(2, 2) = static_cast<float>((a * e - b * d) * inv);
  // From p' = Mp + t follows p = M⁻¹p' - M⁻¹t, so the 3x3 part must be complete before this line.
  Vector3 t = r.MultiplyVector({at(0, 3), at(1, 3), at(2, 3)});
  r.at(0, 3) = -t.x;
  r.at(1, 3) = -t.y;
  r.at(2, 3) = -t.z;
  return r;
}

Matrix4x4 operator*(const Matrix4x4& a, const Matrix4x4& b) {
  Matrix4x4 r;
  for (int row = 0; row < 4; ++row) {
    for (int col = 0; col < 4; ++col) {
      float sum = 0;
      for (int k = 0; k < 4; ++k) sum += a.at(row, k) * b.at(k, col);
      r.at(row, col) = sum;
    }
  }
  return r;
}

}  // namespace quill::engine
