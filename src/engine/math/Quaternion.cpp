#include "engine/math/Quaternion.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace quill::engine {
namespace {

constexpr double kDegToRad = std::numbers::pi / 180.0;
constexpr double kRadToDeg = 180.0 / std::numbers::pi;

// Angles come back from atan2/asin in (-180, 180]; the engine reports [0, 360).
float WrapDegrees(double degrees) {
  double wrapped = std::fmod(degrees, 360.0);
  if (wrapped < 0) wrapped += 360.0;
  if (wrapped >= 360.0 - 1e-4) wrapped = 0;  // -0.00001 must not read as 359.99999
  return static_cast<float>(wrapped);
}

}  // namespace

Quaternion Quaternion::AngleAxis(float degrees, Vector3 axis) {
  Vector3 n = axis.normalized();
  double half = degrees * kDegToRad / 2;
  auto s = static_cast<float>(std::sin(half));
  return {n.x * s, n.y * s, n.z * s, static_cast<float>(std::cos(half))};
}

Quaternion Quaternion::Euler(float xDeg, float yDeg, float zDeg) {
  return AngleAxis(yDeg, Vector3::up()) * AngleAxis(xDeg, Vector3::right()) *
         AngleAxis(zDeg, Vector3::forward());
}

Quaternion Quaternion::LookRotation(Vector3 forward, Vector3 up) {
  Vector3 z = forward.normalized();
  if (z.sqrMagnitude() == 0) return Identity();
  Vector3 x = Vector3::Cross(up, z).normalized();
  if (x.sqrMagnitude() == 0) {
    // Up along forward: any perpendicular axis serves as right.
    x = Vector3::Cross(std::fabs(z.y) < 0.99f ? Vector3::up() : Vector3::right(), z).normalized();
  }
  Vector3 y = Vector3::Cross(z, x);
  // The matrix with columns x, y, z, as a quaternion.
  float trace = x.x + y.y + z.z;
  Quaternion q;
  if (trace > 0) {
    float s = std::sqrt(trace + 1.0f) * 2;
    q = {(y.z - z.y) / s, (z.x - x.z) / s, (x.y - y.x) / s, 0.25f * s};
  } else if (x.x > y.y && x.x > z.z) {
    float s = std::sqrt(1.0f + x.x - y.y - z.z) * 2;
    q = {0.25f * s, (y.x + x.y) / s, (z.x + x.z) / s, (y.z - z.y) / s};
  } else if (y.y > z.z) {
    float s = std::sqrt(1.0f + y.y - x.x - z.z) * 2;
    q = {(y.x + x.y) / s, 0.25f * s, (z.y + y.z) / s, (z.x - x.z) / s};
  } else {
    float s = std::sqrt(1.0f + z.z - x.x - y.y) * 2;
    q = {(z.x + x.z) / s, (z.y + y.z) / s, 0.25f * s, (x.y - y.x) / s};
  }
  return q.normalized();
}

Quaternion Quaternion::FromToRotation(Vector3 from, Vector3 to) {
  Vector3 a = from.normalized(), b = to.normalized();
  if (a.sqrMagnitude() == 0 || b.sqrMagnitude() == 0) return Identity();
  float d = Vector3::Dot(a, b);
  if (d < -0.999999f) {
    Vector3 axis = Vector3::Cross(Vector3::right(), a);
    if (axis.sqrMagnitude() < 1e-6f) axis = Vector3::Cross(Vector3::up(), a);
    return AngleAxis(180, axis);
  }
  Vector3 c = Vector3::Cross(a, b);
  return Quaternion{c.x, c.y, c.z, 1 + d}.normalized();
}

Quaternion Quaternion::Inverse(const Quaternion& q) {
  float n = Dot(q, q);
  if (n <= 0) return Identity();
  return {-q.x / n, -q.y / n, -q.z / n, q.w / n};
}

float Quaternion::Angle(const Quaternion& a, const Quaternion& b) {
  double d = std::min(1.0, std::fabs(static_cast<double>(Dot(a.normalized(), b.normalized()))));
  return static_cast<float>(2.0 * std::acos(d) * kRadToDeg);
}

Quaternion Quaternion::normalized() const {
  float n = std::sqrt(Dot(*this, *this));
  if (n <= 1e-12f) return Identity();
  return {x / n, y / n, z / n, w / n};
}

// Reads the angles back from the rotation matrix of Y * X * Z:
//   m12 = -sin(x), m02 = sin(y)cos(x), m22 = cos(y)cos(x), m10 = cos(x)sin(z), m11 = cos(x)cos(z).
// At the poles (x = +-90) only y -+ z is defined; z is then reported as 0.
Vector3 Quaternion::eulerAngles() const {
  Quaternion q = normalized();
  double qx = q.x, qy = q.y, qz = q.z, qw = q.w;
  double m00 = 1 - 2 * (qy * qy + qz * qz);
  double m01 = 2 * (qx * qy - qz * qw);
  double m02 = 2 * (qx * qz + qy * qw);
  double m10 = 2 * (qx * qy + qz * qw);
  double m11 = 1 - 2 * (qx * qx + qz * qz);
  double m12 = 2 * (qy * qz - qx * qw);
  double m22 = 1 - 2 * (qx * qx + qy * qy);
  double sinX = std::clamp(-m12, -1.0, 1.0);
  double ex = std::asin(sinX);
  double ey;
  double ez;
  if (std::fabs(sinX) < 0.99999) {
    ey = std::atan2(m02, m22);
    ez = std::atan2(m10, m11);
  } else if (sinX > 0) {
    ey = std::atan2(m01, m00);
    ez = 0;
  } else {
    ey = std::atan2(-m01, m00);
    ez = 0;
  }
  return {WrapDegrees(ex * kRadToDeg), WrapDegrees(ey * kRadToDeg), WrapDegrees(ez * kRadToDeg)};
}

Quaternion operator*(const Quaternion& a, const Quaternion& b) {
  return {
      a.w * b.x + a.x * b.w + a.y * b.z - a.z * b.y, a.w * b.y + a.y * b.w + a.z * b.x - a.x * b.z,
      a.w * b.z + a.z * b.w + a.x * b.y - a.y * b.x, a.w * b.w - a.x * b.x - a.y * b.y - a.z * b.z};
}

// v' = q v q^-1, expanded (t = 2 q.xyz x v; v' = v + w t + q.xyz x t).
Vector3 operator*(const Quaternion& q, Vector3 v) {
  Vector3 u{q.x, q.y, q.z};
  Vector3 t = Vector3::Cross(u, v) * 2.0f;
  return v + t * q.w + Vector3::Cross(u, t);
}

}  // namespace quill::engine
