#pragma once
// Linear-blend skinning on the CPU: each vertex is the weighted sum of its position moved
// by up to four joint matrices. Weights of joints the matrices do not cover count as the
// bind pose (the matrix left out), and a vertex whose weights sum to nothing keeps its
// bind position, so a damaged skin gives a defined mesh.

#include <vector>

#include "engine/math/Matrix4x4.h"
#include "engine/math/Vector3.h"
#include "engine/world/Mesh.h"

namespace quill::engine {

struct Skinning {
  // positions (and normals, when given and the mesh has them) get one entry a vertex.
  static void Apply(const Mesh& mesh, const std::vector<Matrix4x4>& joints,
                    std::vector<Vector3>& positions, std::vector<Vector3>* normals = nullptr);
};

}  // namespace quill::engine
