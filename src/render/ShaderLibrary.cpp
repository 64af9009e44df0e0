/*
 * Holds the GLSL ES sources and compiles them on demand. The constructor registers definitions
 * through Define, which compiles nothing; the first Get of a name and skinning choice has Build
 * join the pieces and compile them, and success or failure is kept in variants_. The UI program is
 * cached apart from these, through ui(). Reset empties both caches but keeps the definitions, so
 * later calls compile again in the context current by then.
 */
#include "render/ShaderLibrary.h"

#include "engine/runtime/Log.h"

namespace quill::render {

namespace {

// GLSL wants the version directive ahead of everything but comments and blank space. It stands
// apart from the sources so that Build can put "#define SKINNED" between it and the body.
constexpr const char* kVersion = "#version 300 es\n";

// Texture coordinates count from the lower left of a picture whose rows reach GL from
// the top, hence the flip after the scale and offset.
constexpr const char* kWorldVertex = R"(
precision highp float;
layout(location = 0) in vec3 a_Position;
layout(location = 1) in vec3 a_Normal;
layout(location = 2) in vec4 a_Tangent;
layout(location = 3) in vec2 a_Uv0;
layout(location = 4) in vec2 a_Uv1;
layout(location = 5) in vec4 a_Color;
layout(location = 6) in uvec4 a_Joints;
layout(location = 7) in vec4 a_Weights;
uniform mat4 u_Model;
uniform mat4 u_ViewProjection;
uniform vec4 _MainTex_ST;
uniform vec4 _Lightmap_ST;
#ifdef SKINNED
layout(std140) uniform Joints { mat4 u_Joints[64]; };
#endif
out vec2 v_Uv0;
out vec2 v_Uv1;
out vec4 v_Color;
out vec3 v_Normal;
out vec4 v_Tangent;
void main() {
#ifdef SKINNED
  uvec4 j = min(a_Joints, uvec4(63u));
  mat4 toWorld = a_Weights.x * u_Joints[j.x] + a_Weights.y * u_Joints[j.y] +
                 a_Weights.z * u_Joints[j.z] + a_Weights.w * u_Joints[j.w];
#else
  mat4 toWorld = u_Model;
#endif
  gl_Position = u_ViewProjection * (toWorld * vec4(a_Position, 1.0));
  vec2 uv0 = a_Uv0 * _MainTex_ST.xy + _MainTex_ST.zw;
  vec2 uv1 = a_Uv1 * _Lightmap_ST.xy + _Lightmap_ST.zw;
  v_Uv0 = vec2(uv0.x, 1.0 - uv0.y);
  v_Uv1 = vec2(uv1.x, 1.0 - uv1.y);
  v_Color = a_Color;
  mat3 turn = mat3(toWorld);
  v_Normal = turn * a_Normal;
  v_Tangent = vec4(turn * a_Tangent.xyz, a_Tangent.w);
}
)";

// Build puts this in front of every definition's fragment source, which therefore must not declare
// these inputs or o_Color again. Texture coordinates are highp because mediump may be too coarse
// to hit single texels of a large texture.
constexpr const char* kFragmentHead = R"(
precision mediump float;
in highp vec2 v_Uv0;
in highp vec2 v_Uv1;
in vec4 v_Color;
in vec3 v_Normal;
in vec4 v_Tangent;
out vec4 o_Color;
)";

// Texture, vertex colour and "_Color" are multiplied, so white in any of them leaves the others as
// they are.
constexpr const char* kUnlitFragment = R"(
uniform sampler2D _MainTex;
uniform vec4 _Color;
void main() { o_Color = texture(_MainTex, v_Uv0) * v_Color * _Color; }
)";

// The entity's colour times "_Tex_Color" (the hit flash), then the ice look: a pale blue
// that keeps the picture's brightness, as strong as "_Bing_power" (0 to 1).
constexpr const char* kEntityFragment = R"(
uniform sampler2D _MainTex;
uniform vec4 _Tex_Color;
uniform float _Bing_power;
void main() {
  vec4 c = texture(_MainTex, v_Uv0) * v_Color * _Tex_Color;
  float light = dot(c.rgb, vec3(0.299, 0.587, 0.114));
  vec3 ice = clamp(vec3(0.35, 0.55, 0.75) + light * vec3(0.5, 0.45, 0.35), 0.0, 1.0);
  o_Color = vec4(mix(c.rgb, ice, clamp(_Bing_power, 0.0, 1.0)), c.a);
}
)";

// Baked light from the second texture coordinates, stored as phones store it (doubled:
// mid grey is the picture's own colour).
constexpr const char* kLightmappedFragment = R"(
uniform sampler2D _MainTex;
uniform sampler2D _Lightmap;
uniform vec4 _Color;
void main() {
  vec4 c = texture(_MainTex, v_Uv0) * v_Color * _Color;
  o_Color = vec4(c.rgb * 2.0 * texture(_Lightmap, v_Uv1).rgb, c.a);
}
)";

// The normal map, read through the second texture coordinates, bends the surface's
// normal in its tangent frame; one directional light and an ambient term light it.
constexpr const char* kNormalMappedFragment = R"(
uniform sampler2D _MainTex;
uniform sampler2D _BumpMap;
uniform vec4 _Color;
uniform vec3 u_LightDirection;
uniform vec4 u_LightColor;
uniform vec4 u_Ambient;
void main() {
  vec4 c = texture(_MainTex, v_Uv0) * v_Color * _Color;
  vec3 n = normalize(v_Normal);
  vec3 t = normalize(v_Tangent.xyz - n * dot(n, v_Tangent.xyz));
  vec3 b = cross(n, t) * (v_Tangent.w < 0.0 ? -1.0 : 1.0);
  vec3 m = texture(_BumpMap, v_Uv1).xyz * 2.0 - 1.0;
  vec3 bent = normalize(mat3(t, b, n) * m);
  float lit = max(dot(bent, -normalize(u_LightDirection)), 0.0);
  o_Color = vec4(c.rgb * (u_Ambient.rgb + u_LightColor.rgb * lit), c.a);
}
)";

// Positions are pixels counted from the lower left: on a screen 1280 wide, x = 0, 640 and 1280
// become -1, 0 and 1. Depth is a constant 0, so what lies on top depends on the drawing order.
// Unlike the world's shader, this one does not flip the texture coordinates.
constexpr const char* kUiVertex = R"(
precision highp float;
layout(location = 0) in vec2 a_Position;
layout(location = 1) in vec2 a_Uv;
layout(location = 2) in vec4 a_Color;
uniform vec2 u_ScreenSize;
out vec2 v_Uv;
out vec4 v_Color;
void main() {
  gl_Position = vec4(a_Position / u_ScreenSize * 2.0 - 1.0, 0.0, 1.0);
  v_Uv = a_Uv;
  v_Color = a_Color;
}
)";

constexpr const char* kUiFragment = R"(
precision mediump float;
in highp vec2 v_Uv;
in vec4 v_Color;
uniform sampler2D u_Texture;
out vec4 o_Color;
void main() { o_Color = texture(u_Texture, v_Uv) * v_Color; }
)";

ShaderProperty Color(const char* name, engine::Color c) {
  ShaderProperty p;
  p.name = name;
  p.kind = ShaderProperty::Kind::kColor;
  p.value = {c.r, c.g, c.b, c.a};
  return p;
}
// A float travels in x; the other components stay as constructed.
ShaderProperty Float(const char* name, float v) {
  ShaderProperty p;
  p.name = name;
  p.kind = ShaderProperty::Kind::kFloat;
  p.value.x = v;
  return p;
}

}  // namespace

// Each definition lists the vertex source (empty for the shared world one), the fragment source,
// the default properties and the samplers with their default textures. The property and sampler
// names have to match the uniforms in the GLSL. White tints and a "_Bing_power" of 0 leave the
// picture's colours unchanged.
ShaderLibrary::ShaderLibrary() {
  const engine::Color white = engine::Color::white();
  Define(shader_names::kUnlit,
         {"", kUnlitFragment, {Color("_Color", white)}, {{"_MainTex", DefaultTexture::kWhite}}});
  Define(shader_names::kEntity, {"",
                                 kEntityFragment,
                                 {Color("_Tex_Color", white), Float("_Bing_power", 0)},
                                 {{"_MainTex", DefaultTexture::kWhite}}});
  Define(shader_names::kLightmapped,
         {"",
          kLightmappedFragment,
          {Color("_Color", white)},
          {{"_MainTex", DefaultTexture::kWhite}, {"_Lightmap", DefaultTexture::kGrey}}});
  Define(shader_names::kNormalMapped,
         {"",
          kNormalMappedFragment,
          {Color("_Color", white)},
          {{"_MainTex", DefaultTexture::kWhite}, {"_BumpMap", DefaultTexture::kFlatNormal}}});
}

// Replacing a definition drops its plain and skinned programs, failed ones included, so the next
// Get compiles the new source. A program pointer taken from Get for this name before the call is
// then dangling.
void ShaderLibrary::Define(const std::string& name, ShaderDefinition definition) {
  definitions_[name] = std::move(definition);
  for (bool skinned : {false, true}) {
    auto it = variants_.find({name, skinned});
    if (it != variants_.end()) variants_.erase(it);
  }
}

// Returns the cached variant, compiled on first use. A failure is cached too: the error is logged
// once per name and skinning choice rather than on every draw, and nothing is tried again until
// Define or Reset removes the entry.
ShaderLibrary::Variant& ShaderLibrary::Build(const std::string& name, bool skinned) {
  Variant& variant = variants_[{name, skinned}];
  if (variant.program || variant.failed) return variant;
  auto found = definitions_.find(name);
  if (found == definitions_.end()) {
    engine::LogError("Shader \"" + name + "\" is not one the renderer knows; its objects are " +
                     "drawn plain");
    variant.failed = true;
    return variant;
  }
  const ShaderDefinition& d = found->second;
  // Both stages get the same head, so the version and the SKINNED define agree between them. A
  // skinned fragment source reads: version, define, shared inputs, then the definition's own code.
  const std::string head = std::string(kVersion) + (skinned ? "#define SKINNED\n" : "");
  std::string error;
  auto program = std::make_unique<ShaderProgram>();
  if (!program->Build(head + (d.vertex.empty() ? kWorldVertex : d.vertex),
                      head + kFragmentHead + d.fragment, error)) {
    engine::LogError("Shader \"" + name + "\"" + (skinned ? " (skinned)" : "") +
                     " did not compile: " + error + "; its objects are drawn plain");
    variant.failed = true;
    return variant;
  }
  // Ties the joint block to uniform buffer binding 0, where the drawing code has to bind its
  // matrices. The shared vertex shader's block holds 64 of them, 4096 bytes in std140 layout. The
  // plain variant has no such block.
  if (skinned) program->BindBlock("Joints", 0);
  variant.program = std::move(program);
  return variant;
}

// An unknown or broken shader is replaced by the unlit one with the same skinning, so a skinned
// mesh stays posed. The definition returned is that of the shader really used, which keeps the
// defaults and samplers in step with the program. When unlit itself fails, the result is empty and
// the caller has to cope with a null program.
ShaderLibrary::Compiled ShaderLibrary::Get(const std::string& name, bool skinned) {
  Variant* variant = &Build(name, skinned);
  std::string used = name;
  if (!variant->program && name != shader_names::kUnlit) {
    used = shader_names::kUnlit;
    variant = &Build(used, skinned);
  }
  if (!variant->program) return {};
  // The lookup cannot miss: Build makes a program only after finding the definition under that
  // name.
  return {variant->program.get(), &definitions_.at(used)};
}

// With the context gone, the programs are abandoned before clear() destroys them; with it alive,
// they are simply destroyed. Program pointers handed out earlier are invalid in both cases.
// Remembered failures are forgotten as well, so a shader that failed in the old context gets
// another try.
void ShaderLibrary::Reset(bool contextAlive) {
  for (auto& [key, variant] : variants_)
    if (variant.program && !contextAlive) variant.program->Abandon();
  variants_.clear();
  if (ui_.program && !contextAlive) ui_.program->Abandon();
  ui_ = Variant{};
}

// Compiled on the first call after construction or Reset. There is no plainer shader to fall back
// on, so a failure is logged once and each later call returns null.
ShaderProgram* ShaderLibrary::ui() {
  if (!ui_.program && !ui_.failed) {
    auto program = std::make_unique<ShaderProgram>();
    std::string error;
    if (program->Build(std::string(kVersion) + kUiVertex, std::string(kVersion) + kUiFragment,
                       error)) {
      ui_.program = std::move(program);
    } else {
      engine::LogError("The UI shader did not compile: " + error + "; the UI is not drawn");
      ui_.failed = true;
    }
  }
  return ui_.program.get();
}

}  // namespace quill::render
