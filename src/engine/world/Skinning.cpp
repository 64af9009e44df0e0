#include "engine/world/Skinning.h"

namespace quill::engine {

void Skinning::Apply(const Mesh& mesh, const std::vector<Matrix4x4>& joints,
                     std::vector<Vector3>& positions, std::vector<Vector3>* normals) {
  const std::size_t n = mesh.vertices.size();
  const bool skinned = mesh.boneWeights.size() == n;
  const bool withNormals = normals && mesh.normals.size() == n;
  positions.resize(n);
  if (normals) normals->resize(withNormals ? n : 0);
  const std::size_t jointCount = joints.size();
  for (std::size_t v = 0; v < n; ++v) {
    const Vector3 p = mesh.vertices[v];
    if (!skinned) {
      positions[v] = p;
      if (withNormals) (*normals)[v] = mesh.normals[v];
      continue;
    }
    const BoneWeight& bw = mesh.boneWeights[v];
    // Each joint's moved vertex, weighted: cheaper than blending the matrices when most
    // vertices have one or two joints.
    float x = 0, y = 0, z = 0, total = 0;
    for (std::size_t k = 0; k < 4; ++k) {
      const float w = bw.weights[k];
      const std::size_t j = bw.joints[k];
      if (!(w > 0) || j >= jointCount) continue;
      const float* m = joints[j].m;
      x += w * (m[0] * p.x + m[4] * p.y + m[8] * p.z + m[12]);
      y += w * (m[1] * p.x + m[5] * p.y + m[9] * p.z + m[13]);
      z += w * (m[2] * p.x + m[6] * p.y + m[10] * p.z + m[14]);
      total += w;
    }
    if (!(total > 0)) {
      positions[v] = p;
      if (withNormals) (*normals)[v] = mesh.normals[v];
      continue;
    }
    // Weights that do not sum to one are scaled, so a vertex does not shrink toward the
    // origin; joints left out above leave their share to the others.
    const float inv = total == 1.0f ? 1.0f : 1.0f / total;
    positions[v] = {x * inv, y * inv, z * inv};
    if (withNormals) {
      const Vector3 q = mesh.normals[v];
      float nx = 0, ny = 0, nz = 0;
      for (std::size_t k = 0; k < 4; ++k) {
        const float w = bw.weights[k];
        const std::size_t j = bw.joints[k];
        if (!(w > 0) || j >= jointCount) continue;
        const float* m = joints[j].m;
        nx += w * (m[0] * q.x + m[4] * q.y + m[8] * q.z);
        ny += w * (m[1] * q.x + m[5] * q.y + m[9] * q.z);
        nz += w * (m[2] * q.x + m[6] * q.y + m[10] * q.z);
      }
      (*normals)[v] = Vector3(nx, ny, nz).normalized();
    }
  }
}

}  // namespace quill::engine
