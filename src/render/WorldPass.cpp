/*
 * Draws the world once for each camera. Draw first puts the joint matrices of all items into one
 * uniform buffer, then DrawCamera clears its viewport, picks the items on its layers, sorts them
 * into opaque and transparent lists and passes each to DrawOne, which finds mesh and program and
 * sets the uniforms. jointSlot_ links an item's position in the list to its block in the buffer,
 * so UploadJoints has to run before any item is drawn and with the same list.
 */
#include "render/WorldPass.h"

#include <algorithm>
#include <cstring>

#include "engine/runtime/Log.h"
#include "render/MeshCache.h"
#include "render/ShaderLibrary.h"
#include "render/TextureCache.h"

namespace quill::render {

namespace {

// One item's block: sixteen floats for each of kMaxJoints matrices, bound in full however few
// joints the item has.
constexpr GLsizeiptr kJointBlockBytes = kMaxJoints * 16 * sizeof(float);

// The constant values of attributes a mesh leaves out (README: MeshData).
void SetAttributeDefaults() {
  // These values are context state, not part of a vertex array, so setting them once per Draw
  // serves every mesh whose array leaves an attribute disabled.
  glVertexAttrib4f(1, 0, 0, -1, 0);  // normal
  glVertexAttrib4f(2, 1, 0, 0, 1);   // tangent
  glVertexAttrib4f(3, 0, 0, 0, 1);   // uv0
  glVertexAttrib4f(4, 0, 0, 0, 1);   // uv1
  glVertexAttrib4f(5, 1, 1, 1, 1);   // colour
  glVertexAttribI4ui(6, 0, 0, 0, 0);
  glVertexAttrib4f(7, 1, 0, 0, 0);
}

void SetValue(GLint location, const ShaderProperty& p) {
  if (location < 0) return;
  if (p.kind == ShaderProperty::Kind::kFloat)
    glUniform1f(location, p.value.x);
  else
    glUniform4f(location, p.value.x, p.value.y, p.value.z, p.value.w);
}

GLuint DefaultFor(DefaultTexture kind, TextureCache& textures) {
  switch (kind) {
    case DefaultTexture::kFlatNormal:
      return textures.flatNormal();
    case DefaultTexture::kGrey:
      return textures.grey();
    // White shares the return after the switch, which also answers for a value outside the enum.
    case DefaultTexture::kWhite:
      break;
  }
  return textures.white();
}

}  // namespace

WorldPass::~WorldPass() {
  Reset(true);
}

void WorldPass::Reset(bool contextAlive) {
  if (contextAlive && jointBuffer_) glDeleteBuffers(1, &jointBuffer_);
  jointBuffer_ = 0;
  cameraProgram_.clear();
}

// A uniform range must start at a multiple of the driver's alignment, so the block size is rounded
// up. At alignment 256, 300 bytes would become 512, and 512 would stay 512.
GLsizeiptr WorldPass::JointStride(int alignment) {
  const GLsizeiptr a = std::max(alignment, 1);
  return (kJointBlockBytes + a - 1) / a * a;
}

bool WorldPass::Skinnable(const DrawItem& item, const GpuMesh& mesh) {
  const int joints = static_cast<int>(item.joints.size());
  // highestJoint is an index, hence the strict comparison: a mesh naming joint 19 needs at least
  // 20 matrices. When this fails, DrawOne asks for the unskinned variant.
  if (joints <= kMaxJoints && mesh.highestJoint < joints) return true;
  // The insert succeeds only the first time, so a mesh drawn every frame warns once.
  if (warned_.insert(item.mesh.get()).second) {
    engine::LogWarning("A skinned mesh names joint " + std::to_string(mesh.highestJoint) + " of " +
                       std::to_string(joints) + " given (at most " + std::to_string(kMaxJoints) +
                       " are bent on the GPU); it is drawn in its bind pose");
  }
  return false;
}

void WorldPass::UploadJoints(const std::vector<DrawItem>& items, std::size_t count) {
  // -1 marks an item without joints; the others are numbered without gaps. If only the first and
  // third of three items have joints, the slots are 0, -1, 1.
  jointSlot_.assign(count, -1);
  std::int32_t slots = 0;
  for (std::size_t i = 0; i < count; ++i)
    if (!items[i].joints.empty()) jointSlot_[i] = slots++;
  if (slots == 0) return;
  GLint alignment = 256;
  glGetIntegerv(GL_UNIFORM_BUFFER_OFFSET_ALIGNMENT, &alignment);
  jointStride_ = JointStride(alignment);
  jointBytes_.resize(static_cast<std::size_t>(jointStride_ * slots));
  for (std::size_t i = 0; i < count; ++i) {
    if (jointSlot_[i] < 0) continue;
    const auto& joints = items[i].joints;
    // An item with too many joints still has a slot. The cap keeps its copy from running into the
    // next one, and Skinnable later rejects the item.
    const std::size_t n = std::min<std::size_t>(joints.size(), kMaxJoints);
    std::memcpy(jointBytes_.data() + jointSlot_[i] * jointStride_, joints.data(),
                n * sizeof(engine::Matrix4x4));
  }
  if (!jointBuffer_) glGenBuffers(1, &jointBuffer_);
  glBindBuffer(GL_UNIFORM_BUFFER, jointBuffer_);
  // Fresh storage at each upload lets the driver keep the old contents for draws still in progress
  // instead of waiting for them.
  glBufferData(GL_UNIFORM_BUFFER, static_cast<GLsizeiptr>(jointBytes_.size()), jointBytes_.data(),
               GL_STREAM_DRAW);
}

void WorldPass::Draw(const std::vector<CameraView>& cameras, const std::vector<DrawItem>& items,
                     std::size_t count, WorldResources& resources) {
  drawCalls_ = 0;
  triangles_ = 0;
  if (cameras.empty()) return;
  count = std::min(count, items.size());
  SetAttributeDefaults();
  UploadJoints(items, count);
  for (const CameraView& camera : cameras) DrawCamera(camera, items, count, resources);
  // Undoes what the cameras and the last item left set, so later drawing is not cut to a viewport
  // or culled.
  glDisable(GL_SCISSOR_TEST);
  glDisable(GL_CULL_FACE);
  glDepthMask(GL_TRUE);
  glBindVertexArray(0);
}

void WorldPass::DrawCamera(const CameraView& camera, const std::vector<DrawItem>& items,
                           std::size_t count, WorldResources& resources) {
  const ScissorRect& v = camera.viewport;
  if (v.width <= 0 || v.height <= 0) return;
  glViewport(v.x, v.y, v.width, v.height);
  // glClear ignores the viewport but obeys the scissor, so this keeps the clear inside the
  // camera's own rectangle.
  glEnable(GL_SCISSOR_TEST);
  glScissor(v.x, v.y, v.width, v.height);
  GLbitfield clear = 0;
  if (camera.clearColor) {
    const engine::Color& c = camera.background;
    glClearColor(c.r, c.g, c.b, 1);
    clear |= GL_COLOR_BUFFER_BIT;
  }
  if (camera.clearDepth) {
    // A depth clear writes nothing while the depth mask is off, and UIBatch::Flush leaves it off.
    glDepthMask(GL_TRUE);
    glClearDepthf(1);
    clear |= GL_DEPTH_BUFFER_BIT;
  }
  if (clear) glClear(clear);

  opaque_.clear();
  transparent_.clear();
  for (std::size_t i = 0; i < count; ++i) {
    const DrawItem& item = items[i];
    // The range is tested before the shift, which is undefined for negative or too large amounts.
    // Layer 3 passes a mask of 8, as 8 >> 3 is 1.
    if (item.layer < 0 || item.layer >= 32 || ((camera.cullingMask >> item.layer) & 1u) == 0)
      continue;
    // The depth is that of the item's origin in view space, so items are ordered as wholes, not by
    // their nearest triangle.
    const float depth = camera.view.MultiplyPoint3x4(item.model.GetPosition()).z;
    (item.transparent ? transparent_ : opaque_).push_back({static_cast<std::uint32_t>(i), depth});
  }
  // sortingOrder outranks depth. Opaque items go near first, so covered pixels fail the depth test
  // early; transparent ones go far first, because blending needs what lies behind to be there
  // already. With depths 2 and 5, opaque draws 2 first and transparent 5. The final `order`
  // settles ties, which std::sort would otherwise leave in no fixed order.
  auto byOrder = [&](bool farFirst) {
    return [&items, farFirst](const Sorted& a, const Sorted& b) {
      const DrawItem& x = items[a.item];
      const DrawItem& y = items[b.item];
      if (x.sortingOrder != y.sortingOrder) return x.sortingOrder < y.sortingOrder;
      if (a.depth != b.depth) return farFirst ? a.depth > b.depth : a.depth < b.depth;
      return x.order < y.order;
    };
  };
  std::sort(opaque_.begin(), opaque_.end(), byOrder(false));
  std::sort(transparent_.begin(), transparent_.end(), byOrder(true));

  // Programs still hold the previous camera's matrix, so each must be given this camera's values
  // on its first use.
  cameraProgram_.clear();
  glEnable(GL_DEPTH_TEST);
  // Equal depth passes, so of two items in the same plane the later one in the sort shows.
  glDepthFunc(GL_LEQUAL);
  glDisable(GL_BLEND);
  glDepthMask(GL_TRUE);
  for (const Sorted& s : opaque_) DrawOne(items[s.item], s.item, camera, resources);
  glEnable(GL_BLEND);
  glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
  // Transparent items are still hidden by opaque ones but write no depth, so they cannot cut each
  // other out.
  glDepthMask(GL_FALSE);
  for (const Sorted& s : transparent_) DrawOne(items[s.item], s.item, camera, resources);
  glDepthMask(GL_TRUE);
}

void WorldPass::SetProperties(ShaderProgram& program, const ShaderDefinition& definition,
                              const DrawItem& item, WorldResources& resources) {
  const Vec4& st = item.mainTextureScaleOffset;
  glUniform4f(program.Uniform("_MainTex_ST"), st.x, st.y, st.z, st.w);
  // Written for every item, with scale 1 and offset 0 when none is given, because the program
  // keeps the last item's value.
  if (const ShaderProperty* lm = item.Find("_Lightmap_ST"))
    SetValue(program.Uniform("_Lightmap_ST"), *lm);
  else
    glUniform4f(program.Uniform("_Lightmap_ST"), 1, 1, 0, 0);
  // All defaults are written each time for the same reason: an item that omits one must not
  // inherit it from the item before. A texture given under a value's name is passed over for the
  // default.
  for (const ShaderProperty& d : definition.defaults) {
    const ShaderProperty* given = item.Find(d.name);
    SetValue(program.Uniform(d.name),
             given && given->kind != ShaderProperty::Kind::kTexture ? *given : d);
  }
  GLint unit = 0;
  const GLuint sampler = item.pointSampling ? resources.pointSampler : resources.smoothSampler;
  // Units are handed out in sequence and only to samplers the program has; a name it lacks uses up
  // no unit.
  auto bind = [&](const std::string& name, GLuint texture) {
    const GLint location = program.Uniform(name);
    if (location < 0) return;
    glActiveTexture(GL_TEXTURE0 + static_cast<GLenum>(unit));
    glBindTexture(GL_TEXTURE_2D, texture);
    glBindSampler(static_cast<GLuint>(unit), sampler);
    glUniform1i(location, unit);
    ++unit;
  };
  for (const auto& [name, fallback] : definition.samplers) {
    const ShaderProperty* given = item.Find(name);
    // 0 covers a property not given, a null picture and one the cache refused; each falls back to
    // the sampler's default.
    GLuint texture = given ? resources.textures.Get(given->texture) : 0;
    bind(name, texture ? texture : DefaultFor(fallback, resources.textures));
  }
  // Values and textures a caller's own shader reads beyond its defaults.
  for (const ShaderProperty& p : item.properties) {
    // Already set above, as are the names in the definition; taking those again would spend a
    // second unit on the same sampler.
    if (p.name == "_Lightmap_ST") continue;
    const bool known = std::any_of(definition.defaults.begin(), definition.defaults.end(),
                                   [&](const ShaderProperty& d) { return d.name == p.name; }) ||
                       std::any_of(definition.samplers.begin(), definition.samplers.end(),
                                   [&](const auto& s) { return s.first == p.name; });
    if (known) continue;
    if (p.kind == ShaderProperty::Kind::kTexture) {
      const GLuint texture = resources.textures.Get(p.texture);
      bind(p.name, texture ? texture : resources.textures.white());
    } else {
      SetValue(program.Uniform(p.name), p);
    }
  }
  glActiveTexture(GL_TEXTURE0);
}

void WorldPass::DrawOne(const DrawItem& item, std::uint32_t index, const CameraView& camera,
                        WorldResources& resources) {
  const GpuMesh* mesh = resources.meshes.Get(item.mesh);
  if (!mesh) return;
  // A negative start counts as 0 and a negative count means up to the end. In a mesh of 36
  // indices, start 30 and count 12 draw 6; a start at or past 36 draws nothing. The 64-bit type
  // keeps the subtraction from overflowing.
  const std::int64_t first = std::max(item.firstIndex, 0);
  const std::int64_t available = static_cast<std::int64_t>(mesh->indexCount) - first;
  const std::int64_t count =
      item.indexCount < 0 ? available : std::min<std::int64_t>(item.indexCount, available);
  if (count <= 0) return;
  // The slot is tested first, so an item without joints never reaches the warning in Skinnable.
  const bool skinned = jointSlot_[index] >= 0 && Skinnable(item, *mesh);
  ShaderLibrary::Compiled compiled = resources.shaders.Get(item.shader, skinned);
  if (!compiled.program) return;
  ShaderProgram& program = *compiled.program;
  glUseProgram(program.id());
  // Camera and light values stay in a program between draws, so they are sent once per program for
  // each camera; the model matrix below changes with every item.
  if (std::find(cameraProgram_.begin(), cameraProgram_.end(), program.id()) ==
      cameraProgram_.end()) {
    cameraProgram_.push_back(program.id());
    const engine::Matrix4x4 viewProjection = camera.projection * camera.view;
    glUniformMatrix4fv(program.Uniform("u_ViewProjection"), 1, GL_FALSE, viewProjection.m);
    const WorldLight& light = resources.light;
    glUniform3f(program.Uniform("u_LightDirection"), light.direction.x, light.direction.y,
                light.direction.z);
    glUniform4f(program.Uniform("u_LightColor"), light.color.r, light.color.g, light.color.b, 1);
    glUniform4f(program.Uniform("u_Ambient"), light.ambient.r, light.ambient.g, light.ambient.b, 1);
  }
  glUniformMatrix4fv(program.Uniform("u_Model"), 1, GL_FALSE, item.model.m);
  SetProperties(program, *compiled.definition, item, resources);
  // Only this item's block is made visible at binding 0: slot 2 with a stride of 512 starts at
  // byte 1024.
  if (skinned)
    glBindBufferRange(GL_UNIFORM_BUFFER, 0, jointBuffer_, jointSlot_[index] * jointStride_,
                      kJointBlockBytes);
  if (item.cullBackFaces) {
    glEnable(GL_CULL_FACE);
    glCullFace(GL_BACK);
    // The engine's world is left-handed: a face seen from its front winds clockwise.
    glFrontFace(GL_CW);
  } else {
    glDisable(GL_CULL_FACE);
  }
  glBindVertexArray(mesh->vao);
  // The start is a byte offset into the index buffer held by the mesh's vertex array: index 30 is
  // byte 120.
  glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(count), GL_UNSIGNED_INT,
                 reinterpret_cast<const void*>(static_cast<std::uintptr_t>(first) * 4));
  ++drawCalls_;
  triangles_ += static_cast<int>(count / 3);
}

}  // namespace quill::render
