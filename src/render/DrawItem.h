#pragma once
// What the world pass draws: one draw item per mesh (or part of one) that a camera may
// see, described without the engine's components, so that whoever owns the scene's
// renderers (the scene walker today, the world model's materials and skinned renderers
// tomorrow) only fills these in. src/render/README.md describes the contract.

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/assets/Sprite.h"
#include "engine/math/Color.h"
#include "engine/math/Matrix4x4.h"
#include "engine/math/Vector2.h"
#include "engine/math/Vector3.h"

namespace quill::render {

struct Vec4 {
  float x = 0, y = 0, z = 0, w = 0;
};

// The most joints one skinned draw item bends its mesh with on the GPU.
inline constexpr int kMaxJoints = 64;

// A mesh's vertices and triangles in its own space. Every attribute but positions may be
// empty (then each vertex takes the default in parentheses): normals (0, 0, -1), tangents
// (1, 0, 0, 1), the two texture coordinate sets (0, 0), colours (white), joints (0) and
// weights (1, 0, 0, 0). Non-empty attributes have one value per position. Texture
// coordinates count from the texture's lower left. Whoever changes the vertices of a
// mesh already drawn bumps `version`, so that the renderer sends them to the GPU again.
struct MeshData {
  std::vector<engine::Vector3> positions;
  std::vector<engine::Vector3> normals;
  std::vector<Vec4> tangents;
  std::vector<engine::Vector2> uv0;
  std::vector<engine::Vector2> uv1;
  std::vector<engine::Color> colors;
  std::vector<std::array<std::uint16_t, 4>> joints;
  std::vector<std::array<float, 4>> weights;
  std::vector<std::uint32_t> indices;  // triangles
  std::uint64_t version = 0;
};

// A named value a shader reads: a uniform of the same name (a colour or vector is a vec4,
// a float a float, a texture a sampler2D).
struct ShaderProperty {
  enum class Kind { kColor, kFloat, kVector, kTexture };
  std::string name;
  Kind kind = Kind::kFloat;
  Vec4 value;  // a colour as r, g, b, a; a float in x
  std::shared_ptr<const engine::Texture> texture;
};

// The shaders the renderer knows by name (src/render/README.md lists what each reads).
namespace shader_names {
inline constexpr const char* kUnlit = "Unlit/Texture";
inline constexpr const char* kEntity = "Quill/Entity";
inline constexpr const char* kLightmapped = "Quill/Lightmapped";
inline constexpr const char* kNormalMapped = "Quill/NormalMapped";
}  // namespace shader_names

struct DrawItem {
  std::shared_ptr<const MeshData> mesh;
  // The triangles drawn: indices [firstIndex, firstIndex + indexCount) of the mesh; a
  // count of -1 draws to the end.
  int firstIndex = 0;
  int indexCount = -1;
  std::string shader = shader_names::kUnlit;
  std::vector<ShaderProperty> properties;
  // The main texture's scale (x, y) and offset (z, w), applied to the first texture
  // coordinates: uv * scale + offset.
  Vec4 mainTextureScaleOffset{1, 1, 0, 0};
  engine::Matrix4x4 model;
  // GPU skinning: each vertex is bent by up to four of these (model space of the mesh
  // to world space), weighted; `model` is then not applied. Empty: not skinned.
  std::vector<engine::Matrix4x4> joints;
  bool transparent = false;  // blended, drawn back to front after the opaque ones
  bool cullBackFaces = false;
  // Textures read texel by texel, clamped at their edges (pixel-art sprites), instead of
  // smoothly and repeating.
  bool pointSampling = false;
  int sortingOrder = 0;
  int layer = 0;            // cameras whose culling mask leaves the layer out skip it
  std::uint64_t order = 0;  // scene order, the last tie-break

  // Convenience setters of the properties (replacing one of the same name).
  void SetColor(const std::string& name, const engine::Color& color);
  void SetFloat(const std::string& name, float value);
  void SetVector(const std::string& name, const Vec4& value);
  void SetTexture(const std::string& name, std::shared_ptr<const engine::Texture> texture);
  const ShaderProperty* Find(const std::string& name) const;

 private:
  ShaderProperty& Slot(const std::string& name, ShaderProperty::Kind kind);
};

}  // namespace quill::render
