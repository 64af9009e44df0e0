#include "engine/Quaternion.h"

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
