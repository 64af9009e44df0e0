#include "engine/world/Skinning.h"

namespace quill::engine {

void Skinning::Apply(const Mesh& mesh, const std::vector<Matrix4x4>& joints,
                     std::vector<Vector3>& positions, std::vector<Vector3>* normals) {
  const std::size_t n = mesh.vertices.size();
  const bool skinned = mesh.boneWeights.size() == n;
  const bool withNormals = normals && mesh.normals.size() == n;
  positions.resize(n);
  if (normals) normals->resize(withNormals ? n : 0);
  for (std::size_t v = 0; v < n; ++v) {
    const Vector3 p = mesh.vertices[v];
    if (!skinned) {
      positions[v] = p;
      if (withNormals) (*normals)[v] = mesh.normals[v];
      continue;
    }
    const BoneWeight& bw = mesh.boneWeights[v];
    // The blended matrix, then one multiplication: cheaper than four.
    float m[12] = {};
    float total = 0;
    for (int k = 0; k < 4; ++k) {
      const float w = bw.weights[static_cast<std::size_t>(k)];
      const std::size_t j = bw.joints[static_cast<std::size_t>(k)];
      if (!(w > 0) || j >= joints.size()) continue;
      const float* src = joints[j].m;
      for (int c = 0; c < 4; ++c) {
        for (int r = 0; r < 3; ++r) m[c * 3 + r] += w * src[c * 4 + r];
      }
      total += w;
    }
    if (!(total > 0)) {
      positions[v] = p;
      if (withNormals) (*normals)[v] = mesh.normals[v];
      continue;
    }
    if (total != 1.0f) {
      // Weights that do not sum to one are scaled, so a vertex does not shrink toward the
      // origin; joints left out above leave their share to the others.
      const float inv = 1.0f / total;
      for (float& x : m) x *= inv;
    }
    positions[v] = {m[0] * p.x + m[3] * p.y + m[6] * p.z + m[9],
                    m[1] * p.x + m[4] * p.y + m[7] * p.z + m[10],
                    m[2] * p.x + m[5] * p.y + m[8] * p.z + m[11]};
    if (withNormals) {
      const Vector3 q = mesh.normals[v];
      (*normals)[v] =
          Vector3(m[0] * q.x + m[3] * q.y + m[6] * q.z, m[1] * q.x + m[4] * q.y + m[7] * q.z,
                  m[2] * q.x + m[5] * q.y + m[8] * q.z)
              .normalized();
    }
  }
}

}  // namespace quill::engine
