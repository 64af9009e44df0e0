#pragma once
// An axis-aligned box by its centre and half size. An empty box (nothing encapsulated
// yet) has negative extents; points that are not finite numbers are left out, so a NaN
// vertex cannot spread through a renderer's bounds.

#include <algorithm>
#include <cmath>

#include "engine/math/Matrix4x4.h"
#include "engine/math/Vector3.h"

namespace quill::engine {

struct Bounds {
  Vector3 center;
  Vector3 extents{-1, -1, -1};

  bool empty() const { return extents.x < 0 || extents.y < 0 || extents.z < 0; }
  Vector3 min() const { return center - extents; }
  Vector3 max() const { return center + extents; }
  Vector3 size() const { return extents * 2.0f; }

  static Bounds FromMinMax(Vector3 lo, Vector3 hi) { return {(lo + hi) * 0.5f, (hi - lo) * 0.5f}; }
  void Encapsulate(Vector3 p) {
    if (!std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(p.z)) return;
    if (empty()) {
      center = p;
      extents = {};
      return;
    }
    Vector3 lo = min(), hi = max();
    *this = FromMinMax({std::min(lo.x, p.x), std::min(lo.y, p.y), std::min(lo.z, p.z)},
                       {std::max(hi.x, p.x), std::max(hi.y, p.y), std::max(hi.z, p.z)});
  }
  bool Contains(Vector3 p) const {
    Vector3 lo = min(), hi = max();
    return !empty() && p.x >= lo.x && p.x <= hi.x && p.y >= lo.y && p.y <= hi.y && p.z >= lo.z &&
           p.z <= hi.z;
  }
  // The box around this one's eight corners moved by m.
  Bounds Transformed(const Matrix4x4& m) const {
    Bounds out;
    if (empty()) return out;
    Vector3 lo = min(), hi = max();
    for (int i = 0; i < 8; ++i) {
      out.Encapsulate(m.MultiplyPoint3x4(
          {(i & 1) ? hi.x : lo.x, (i & 2) ? hi.y : lo.y, (i & 4) ? hi.z : lo.z}));
    }
    return out;
  }
};

}  // namespace quill::engine
