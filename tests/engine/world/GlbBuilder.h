#pragma once
// Writes small glTF 2.0 files for the tests, the fuzzer's seeds and the benchmarks: a JSON
// document and one binary buffer, as .glb or as .gltf text with the buffer embedded. The
// JSON stays open to editing, so a test can break one thing at a time.

#include <cstdint>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace quill::testing {

class GlbBuilder {
 public:
  GlbBuilder();

  nlohmann::json gltf;
  std::string bin;

  // A buffer view over `bytes` and an accessor of `count` elements of `type` ("SCALAR",
  // "VEC3", "MAT4", ...) and `componentType` (5126 float, 5123 unsigned short, ...).
  int AddAccessor(const void* bytes, std::size_t size, std::size_t count, const std::string& type,
                  int componentType, bool normalized = false);
  int AddFloats(const std::vector<float>& values, const std::string& type);
  int AddIndices(const std::vector<std::uint16_t>& indices);
  int AddJoints(const std::vector<std::uint8_t>& joints);  // VEC4 unsigned bytes

  std::string Glb() const;
  std::string Gltf() const;  // the buffer as a base64 data URI

  // The model the tests know by heart: a strip of six vertices up the y axis, x from -0.5
  // to 0.5 at y = 0, 1 and 2 (glTF coordinates), skinned to two joints "Root" (at the
  // origin) and its child "Tip" (at y = 1): the bottom row follows Root, the top row Tip,
  // the middle row half each. Nodes: scene roots "Body" (the skinned mesh) and "Armature",
  // whose child is "Root". Clips: "swim" (1 s: Tip turns 90 degrees about z, linear;
  // Root moves in x in steps) and "hit" (0.5 s: Root scales, cubic spline).
  static GlbBuilder SkinnedStrip();
};

}  // namespace quill::testing
