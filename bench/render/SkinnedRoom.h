/*
 * Builds one tapered tube mesh, one striped texture and the fixed places of the fish, then offers
 * the same joint matrices to two ways of drawing. AddCamera must come before a Bare is made,
 * because Bare's constructor reads the camera and works out its view-projection and drawing order
 * once; moving the camera later would not reach it. Each frame starts with Animate, which rewrites
 * the shared matrices; Fill then copies them into draw items, while Bare::Frame packs them into a
 * uniform buffer. Tints, ice and background are written out in both paths and must stay equal for
 * the comparison to hold.
 */
#pragma once
// A fishing room: 500 skinned fish, each a mesh of 256 vertices bent by 8 bones that
// swing every frame, drawn with the entity shader (tint and ice per fish) through a
// perspective camera. The animation (the bones' matrices) is the scene's work and is
// done once a frame for our renderer and for the bare GL program alike.

#include <epoxy/gl.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <numeric>
#include <vector>

#include "engine/components/Camera.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Transform.h"
#include "render/Renderer.h"
#include "render/SceneWalker.h"

namespace quill::bench {

class SkinnedRoom {
 public:
  static constexpr int kFish = 500;
  static constexpr int kBones = 8;

  SkinnedRoom() {
    // 32 rings of 8 vertices make the 256 of each fish.
    constexpr int kAlong = 32, kAround = 8;
    auto mesh = std::make_shared<render::MeshData>();
    for (int i = 0; i < kAlong; ++i) {
      const float x = -1 + 2.0f * static_cast<float>(i) / (kAlong - 1);
      // The place along the body in bone units, from 0 to 7. Ring 10 has x = -0.355 and bone =
      // 2.258, so joint 2 gets weight 0.742 and joint 3 gets 0.258.
      const float bone = (x + 1) / 2 * (kBones - 1);
      const auto b0 = static_cast<std::uint16_t>(std::floor(bone));
      // The last ring falls exactly on bone 7. Without the limit its second joint would be 8, past
      // the fish's own bones; with it, both are 7 and the second weighs 0.
      const auto b1 = static_cast<std::uint16_t>(std::min<int>(b0 + 1, kBones - 1));
      const float w1 = bone - static_cast<float>(b0);
      for (int k = 0; k < kAround; ++k) {
        const float a = 6.2831853f * static_cast<float>(k) / kAround;
        // The radius is 0.35 at the middle and 0.14 at the ends, which stay open.
        const float r = 0.35f * (1 - x * x * 0.6f);
        mesh->positions.push_back({x, r * std::cos(a), r * std::sin(a)});
        mesh->normals.push_back({0, std::cos(a), std::sin(a)});
        mesh->uv0.push_back({(x + 1) / 2, static_cast<float>(k) / kAround});
        mesh->joints.push_back({b0, b1, 0, 0});
        mesh->weights.push_back({1 - w1, w1, 0, 0});
      }
    }
    for (int i = 0; i + 1 < kAlong; ++i)
      for (int k = 0; k < kAround; ++k) {
        const auto a = static_cast<std::uint32_t>(i * kAround + k);
        // The last column wraps to the first: in ring 0, k = 7 joins vertices 7 and 0 with 15 and
        // 8. The seam's v falls from 7/8 to 0, which does not show because the stripes vary only
        // along u.
        const auto b = static_cast<std::uint32_t>(i * kAround + (k + 1) % kAround);
        const std::uint32_t c = a + kAround, d = b + kAround;
        // Both triangles of a quad are wound alike. Back faces are culled, so changing this order
        // would change which side of the fish is drawn.
        mesh->indices.insert(mesh->indices.end(), {a, c, b, b, c, d});
      }
    mesh_ = mesh;
    texture_ = std::make_shared<engine::Texture>();
    texture_->name = "fish";
    texture_->width = texture_->height = 64;
    for (int y = 0; y < 64; ++y)
      for (int x = 0; x < 64; ++x) {
        const bool stripe = (x / 8) % 2 == 0;
        texture_->rgba.insert(texture_->rgba.end(),
                              {std::uint8_t(stripe ? 250 : 90), std::uint8_t(160),
                               std::uint8_t(stripe ? 60 : 200), 255});
      }
    for (int f = 0; f < kFish; ++f) {
      // A grid of 25 columns and 20 rows, spread over seven depths from 0 to 9. Fish 26 is in
      // column 1, row 1 and layer 5: x = -11, y = -6.26, z = 7.5.
      const float x = -12 + 24.0f * static_cast<float>(f % 25) / 24;
      const float y = -7 + 14.0f * static_cast<float>((f / 25) % 20) / 19;
      const float z = static_cast<float>(f % 7) * 1.5f;
      places_.push_back({x, y, z});
    }
    joints_.resize(static_cast<std::size_t>(kFish) * kBones);
  }

  // camera_ is null until this runs. The background colour is repeated by hand in Bare::Frame.
  void AddCamera() {
    engine::GameObject* o = engine::GameObject::Create("Camera");
    o->transform()->SetPosition({0, 0, -22});
    camera_ = o->AddComponent<engine::Camera>();
    camera_->SetFieldOfView(50);
    camera_->SetBackgroundColor({0.05f, 0.15f, 0.3f, 1});
  }

  // The bones of every fish at time `t`: each swings about y a little more than the one
  // before it.
  void Animate(float t) {
    for (int f = 0; f < kFish; ++f) {
      const engine::Vector3 at = places_[static_cast<std::size_t>(f)];
      for (int b = 0; b < kBones; ++b) {
        // The bone number shifts the phase, not the size of the swing, so a wave runs along the
        // body and each angle stays within -12 and 12. At t = 0, bone 1 of fish 0 has 12 *
        // sin(0.5) = 5.75.
        const float swing =
            12 * std::sin(t * 3 + static_cast<float>(f) * 0.7f + static_cast<float>(b) * 0.5f);
        // All fish share one flat array, eight matrices each: bone 2 of fish 3 is at 3 * 8 + 2 =
        // 26.
        joints_[static_cast<std::size_t>(f * kBones + b)] =
            engine::Matrix4x4::TRS(at, engine::Quaternion::Euler(0, swing, 0), {0.9f, 0.9f, 0.9f});
      }
    }
  }

  // Our renderer's way in: one draw item per fish.
  std::size_t Fill(std::vector<render::DrawItem>& items, std::size_t count) const {
    for (int f = 0; f < kFish; ++f) {
      // Items from an earlier frame are reused, and the list grows only when they run out. count
      // must not exceed items.size() on entry; the returned count, not the list's size, tells how
      // many are in use.
      if (count == items.size()) items.emplace_back();
      render::DrawItem& item = items[count++];
      item.mesh = mesh_;
      item.shader = render::shader_names::kEntity;
      item.SetTexture("_MainTex", texture_);
      item.SetColor("_Tex_Color",
                    f % 5 == 0 ? engine::Color{1, 0.58f, 0.58f, 1} : engine::Color::white());
      item.SetFloat("_Bing_power", f % 7 == 0 ? 1.0f : 0.0f);
      item.model = engine::Matrix4x4::TRS(places_[static_cast<std::size_t>(f)],
                                          engine::Quaternion::Identity(), engine::Vector3::one());
      const auto* first = joints_.data() + static_cast<std::ptrdiff_t>(f) * kBones;
      item.joints.assign(first, first + kBones);
      item.cullBackFaces = true;
      item.order = static_cast<std::uint64_t>(f);
    }
    return count;
  }

  // The bare program: the same GL calls our renderer makes for the room, with the same
  // program, mesh, texture and sampler, in the same front-to-back order.
  class Bare {
   public:
    // The vertex array, program and texture belong to the renderer's caches, so the destructor
    // deletes only ubo_. The room and renderer are held by reference and must outlive this object.
    Bare(SkinnedRoom& room, render::Renderer& renderer) : room_(room), renderer_(renderer) {
      program_ = renderer.shaders().Get(render::shader_names::kEntity, true).program->id();
      vao_ = renderer.meshes().Get(room.mesh_)->vao;
      indexCount_ = static_cast<GLsizei>(room.mesh_->indices.size());
      texture_ = renderer.textures().Get(room.texture_);
      GLint alignment = 256;
      glGetIntegerv(GL_UNIFORM_BUFFER_OFFSET_ALIGNMENT, &alignment);
      // Each fish's matrices start at a multiple of the stride, since glBindBufferRange accepts
      // only offsets that are multiples of the driver's alignment.
      stride_ = render::WorldPass::JointStride(alignment);
      glGenBuffers(1, &ubo_);
      const render::CameraView view = render::SceneWalker::View(*room.camera_, 1280, 720);
      viewProjection_ = view.projection * view.view;
      order_.resize(kFish);
      std::iota(order_.begin(), order_.end(), 0);
      // Sorting once is enough because neither places nor camera move. Many fish share a depth,
      // and the stable sort keeps those in index order.
      std::stable_sort(order_.begin(), order_.end(), [&](int a, int b) {
        return view.view.MultiplyPoint3x4(room.places_[static_cast<std::size_t>(a)]).z <
               view.view.MultiplyPoint3x4(room.places_[static_cast<std::size_t>(b)]).z;
      });
      auto at = [&](const char* name) { return glGetUniformLocation(program_, name); };
      model_ = at("u_Model");
      viewProjectionAt_ = at("u_ViewProjection");
      mainSt_ = at("_MainTex_ST");
      lightmapSt_ = at("_Lightmap_ST");
      tint_ = at("_Tex_Color");
      ice_ = at("_Bing_power");
      mainTex_ = at("_MainTex");
    }
    ~Bare() { glDeleteBuffers(1, &ubo_); }

    void Frame() {
      glBindFramebuffer(GL_FRAMEBUFFER, renderer_.targetFramebuffer());
      glViewport(0, 0, 1280, 720);
      glDisable(GL_SCISSOR_TEST);
      // glClear leaves depth alone while depth writes are masked, so they are turned on first.
      glDepthMask(GL_TRUE);
      glClearColor(0, 0, 0, 1);
      glClearDepthf(1);
      glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
      glEnable(GL_SCISSOR_TEST);
      glScissor(0, 0, 1280, 720);
      glClearColor(0.05f, 0.15f, 0.3f, 1);
      glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
      // Every fish's matrices go up in one upload, and each draw then only moves the bound range.
      // A slot is stride_ bytes, of which the first eight matrices are filled.
      bytes_.resize(static_cast<std::size_t>(stride_) * kFish);
      for (int f = 0; f < kFish; ++f)
        std::memcpy(bytes_.data() + f * stride_,
                    room_.joints_.data() + static_cast<std::ptrdiff_t>(f) * kBones,
                    kBones * sizeof(engine::Matrix4x4));
      glBindBuffer(GL_UNIFORM_BUFFER, ubo_);
      glBufferData(GL_UNIFORM_BUFFER, static_cast<GLsizeiptr>(bytes_.size()), bytes_.data(),
                   GL_STREAM_DRAW);
      glEnable(GL_DEPTH_TEST);
      glDepthFunc(GL_LEQUAL);
      glDepthMask(GL_TRUE);
      glDisable(GL_BLEND);
      glEnable(GL_CULL_FACE);
      glCullFace(GL_BACK);
      // GL takes counter-clockwise triangles as front faces by default; here the clockwise ones
      // are kept.
      glFrontFace(GL_CW);
      glUseProgram(program_);
      glUniformMatrix4fv(viewProjectionAt_, 1, GL_FALSE, viewProjection_.m);
      glBindVertexArray(vao_);
      for (int f : order_) {
        const engine::Matrix4x4 model =
            engine::Matrix4x4::TRS(room_.places_[static_cast<std::size_t>(f)],
                                   engine::Quaternion::Identity(), engine::Vector3::one());
        glUniformMatrix4fv(model_, 1, GL_FALSE, model.m);
        glUniform4f(mainSt_, 1, 1, 0, 0);
        glUniform4f(lightmapSt_, 1, 1, 0, 0);
        if (f % 5 == 0)
          glUniform4f(tint_, 1, 0.58f, 0.58f, 1);
        else
          glUniform4f(tint_, 1, 1, 1, 1);
        glUniform1f(ice_, f % 7 == 0 ? 1.0f : 0.0f);
        glActiveTexture(GL_TEXTURE0);
        glBindTexture(GL_TEXTURE_2D, texture_);
        glBindSampler(0, renderer_.smoothSampler());
        glUniform1i(mainTex_, 0);
        // The range covers kMaxJoints matrices although a fish fills eight, because the buffer
        // range must be as large as the shader's block. The stride must be at least this size, or
        // the last fish's range would run past the buffer. The offset uses the fish number, not
        // its position in order_.
        glBindBufferRange(GL_UNIFORM_BUFFER, 0, ubo_, f * stride_,
                          render::kMaxJoints * 16 * sizeof(float));
        glDrawElements(GL_TRIANGLES, indexCount_, GL_UNSIGNED_INT, nullptr);
      }
      glBindVertexArray(0);
      glDisable(GL_SCISSOR_TEST);
      glDisable(GL_CULL_FACE);
      glFinish();
    }

   private:
    SkinnedRoom& room_;
    render::Renderer& renderer_;
    GLuint program_ = 0, vao_ = 0, texture_ = 0, ubo_ = 0;
    GLsizei indexCount_ = 0;
    GLsizeiptr stride_ = 0;
    GLint model_ = -1, viewProjectionAt_ = -1, mainSt_ = -1, lightmapSt_ = -1, tint_ = -1,
          ice_ = -1, mainTex_ = -1;
    engine::Matrix4x4 viewProjection_;
    std::vector<int> order_;
    std::vector<std::uint8_t> bytes_;
  };

 private:
  std::shared_ptr<const render::MeshData> mesh_;
  std::shared_ptr<engine::Texture> texture_;
  std::vector<engine::Vector3> places_;
  std::vector<engine::Matrix4x4> joints_;
  engine::Camera* camera_ = nullptr;
};

}  // namespace quill::bench
