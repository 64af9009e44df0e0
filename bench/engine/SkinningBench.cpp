// 500 animated skinned entities a frame: the engine's clip players sampling a clip into
// each entity's bones in the frame loop and its skinned mesh posed on the CPU, against a
// plain loop doing the same sampling and skinning over arrays.
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <vector>

#include "common/RatioReporter.h"
#include "engine/runtime/Log.h"
#include "engine/runtime/World.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Transform.h"
#include "engine/world/Animation.h"
#include "engine/world/SkinnedMeshRenderer.h"
#include "engine/world/Skinning.h"

namespace {

using namespace quill::engine;

constexpr int kEntities = 500;
constexpr int kBones = 8;       // a chain, each bone 0.5 above its parent
constexpr int kVertices = 256;  // two joints a vertex
// Spaced evenly from 0 to 2 s inclusive, so neighbouring keys are 2 / 8 = 0.25 s apart.
constexpr int kKeys = 9;        // over two seconds
constexpr float kFrame = 1.0f / 60;

// Builds the clip both benchmarks sample. The channel order is a contract with PlainEntities:
// channels 0 to kBones - 1 hold the bones' rotations in chain order, and channel kBones holds the
// movement of bone0.
std::shared_ptr<AnimationClip> SwimClip() {
  auto clip = std::make_shared<AnimationClip>();
  clip->name = "swim";
  std::string path;
  for (int b = 0; b < kBones; ++b) {
    // The path grows by one level per bone ("bone0", then "bone0/bone1"), matching the names and
    // nesting of the bones EngineEntities creates under each root.
    path += (b ? "/bone" : "bone") + std::to_string(b);
    AnimationChannel c;
    c.path = path;
    c.property = AnimatedProperty::kRotation;
    for (int k = 0; k < kKeys; ++k) {
      const float t = 2.0f * static_cast<float>(k) / (kKeys - 1);
      // The swing is 0.3 radians at most, halved because a quaternion stores the sine and cosine
      // of half the angle. Each bone lags its parent's phase by one radian, and the sine's period
      // is the clip's two seconds, so the rotation loops without a jump.
      const float angle = 0.3f * std::sin(t * 3.14159f + static_cast<float>(b)) / 2;
      c.times.push_back(t);
      // Four floats a key in x, y, z, w order: a turn about z.
      c.values.insert(c.values.end(), {0, 0, std::sin(angle), std::cos(angle)});
    }
    clip->channels.push_back(c);
  }
  AnimationChannel move;
  move.path = "bone0";
  for (int k = 0; k < kKeys; ++k) {
    move.times.push_back(2.0f * static_cast<float>(k) / (kKeys - 1));
    move.values.insert(move.values.end(), {0.1f * static_cast<float>(k % 3), 0, 0});
  }
  clip->channels.push_back(move);
  clip->RecalculateLength();
  return clip;
}

std::shared_ptr<Mesh> StripMesh() {
  auto mesh = std::make_shared<Mesh>();
  const float height = 0.5f * kBones;
  for (int v = 0; v < kVertices; ++v) {
    // The integer division puts vertices on the strip in left and right pairs of equal height.
    const float y = height * static_cast<float>(v / 2) / (kVertices / 2);
    mesh->vertices.push_back({v % 2 ? 0.5f : -0.5f, y, 0});
    // The joint is the bone at or below the vertex, and the rest of the distance becomes the next
    // bone's weight. Vertex 100 has y = 4 * 50 / 128 = 1.5625, so y / 0.5 = 3.125: joint 3 weighs
    // 0.875 and joint 4 weighs 0.125. Above the last bone both indices clamp to 7, and the weights
    // still sum to 1.
    const int j = std::min(static_cast<int>(y / 0.5f), kBones - 1);
    const float along = y / 0.5f - static_cast<float>(j);
    BoneWeight bw;
    bw.joints = {static_cast<std::uint16_t>(j),
                 static_cast<std::uint16_t>(std::min(j + 1, kBones - 1)), 0, 0};
    bw.weights = {1 - along, along, 0, 0};
    mesh->boneWeights.push_back(bw);
  }
  // Bone b rests at y = 0.5 * b, so its bind pose is the opposite translation, taking a mesh
  // vertex into the bone's space.
  for (int b = 0; b < kBones; ++b)
    mesh->bindposes.push_back(Matrix4x4::TRS({0, -0.5f * static_cast<float>(b), 0},
                                             Quaternion::Identity(), Vector3::one()));
  return mesh;
}

void EngineEntities(benchmark::State& state) {
  World world;
  world.log().SetStderrLevel(LogLevel::Off);
  auto clip = SwimClip();
  auto mesh = StripMesh();
  std::vector<SkinnedMeshRenderer*> renderers;
  for (int e = 0; e < kEntities; ++e) {
    GameObject* root = GameObject::Create("fish" + std::to_string(e));
    root->transform()->SetPosition({static_cast<float>(e % 25), static_cast<float>(e / 25), 0});
    std::vector<Transform*> bones;
    GameObject* parent = root;
    for (int b = 0; b < kBones; ++b) {
      // Each bone is a child of the one before it, so a rotation carries down the whole chain.
      GameObject* bone = GameObject::Create("bone" + std::to_string(b), parent);
      if (b > 0) bone->transform()->SetLocalPosition({0, 0.5f, 0});
      bones.push_back(bone->transform());
      parent = bone;
    }
    auto* skinned = GameObject::Create("body", root)->AddComponent<SkinnedMeshRenderer>();
    skinned->SetSharedMesh(mesh);
    // The order must match the mesh's joint indices and bind poses.
    skinned->SetBones(bones);
    renderers.push_back(skinned);
    auto* player = root->AddComponent<Animation>();
    player->wrapMode = WrapMode::kLoop;
    player->AddClip(clip);
    player->Play("swim");
    // Each fish starts at its own point of the clip.
    player->GetState("swim")->time = 0.013f * static_cast<float>(e);
  }
  std::vector<Vector3> posed;
  for (auto _ : state) {
    // The step comes before the baking because it is where the players write the bones that the
    // baking reads.
    world.loop().Step();
    for (SkinnedMeshRenderer* r : renderers) {
      r->BakePositions(posed);
      benchmark::DoNotOptimize(posed.data());
    }
  }
  state.counters["entities"] = kEntities;
}

// The same work with nothing but arrays: sample each channel, chain the bones' matrices,
// blend each vertex's two joints.
void PlainEntities(benchmark::State& state) {
  auto clip = SwimClip();
  auto mesh = StripMesh();
  std::vector<float> times(kEntities);
  for (int e = 0; e < kEntities; ++e)
    times[static_cast<std::size_t>(e)] = 0.013f * static_cast<float>(e);
  std::vector<Matrix4x4> world(kBones), joints(kBones);
  std::vector<Vector3> rest(kBones, Vector3(0, 0.5f, 0));
  rest[0] = {};
  std::vector<Vector3> posed;
  for (auto _ : state) {
    for (int e = 0; e < kEntities; ++e) {
      float& time = times[static_cast<std::size_t>(e)];
      time += kFrame;
      // The stored time keeps growing and only this copy is wrapped: a time of 6.487 s in the 2 s
      // clip samples at 0.487 s.
      const float t = WrapTime(time, clip->length(), WrapMode::kLoop);
      Vector3 move;
      {
        float v[4];
        clip->channels[kBones].Sample(t, v);
        move = {v[0], v[1], v[2]};
      }
      const Matrix4x4 place =
          Matrix4x4::TRS({static_cast<float>(e % 25), static_cast<float>(e / 25), 0},
                         Quaternion::Identity(), Vector3::one());
      // Parents come first, since each bone multiplies the matrix its parent has just stored.
      for (int b = 0; b < kBones; ++b) {
        float q[4];
        clip->channels[static_cast<std::size_t>(b)].Sample(t, q);
        const Matrix4x4 local = Matrix4x4::TRS(b == 0 ? move : rest[static_cast<std::size_t>(b)],
                                               Quaternion(q[0], q[1], q[2], q[3]), Vector3::one());
        world[static_cast<std::size_t>(b)] =
            (b == 0 ? place : world[static_cast<std::size_t>(b - 1)]) * local;
      }
      // Takes the entity's placement out again, so the posed vertices are relative to the entity.
      const Matrix4x4 toLocal = place.InverseAffine();
      for (int b = 0; b < kBones; ++b)
        joints[static_cast<std::size_t>(b)] = toLocal * world[static_cast<std::size_t>(b)] *
                                              mesh->bindposes[static_cast<std::size_t>(b)];
      posed.resize(mesh->vertices.size());
      for (std::size_t v = 0; v < mesh->vertices.size(); ++v) {
        const BoneWeight& bw = mesh->boneWeights[v];
        const Vector3 p = mesh->vertices[v];
        // Two terms are enough, as StripMesh leaves the third and fourth weights at zero.
        posed[v] = joints[bw.joints[0]].MultiplyPoint3x4(p) * bw.weights[0] +
                   joints[bw.joints[1]].MultiplyPoint3x4(p) * bw.weights[1];
      }
      benchmark::DoNotOptimize(posed.data());
    }
  }
  state.counters["entities"] = kEntities;
}

// The names registered here must match the strings in main, which pair the two results.
BENCHMARK(EngineEntities)->Name("World/SampleAndSkin")->Unit(benchmark::kMicrosecond);
BENCHMARK(PlainEntities)->Name("Plain/SampleAndSkin")->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  // The label spells out the counts, so it has to be edited along with kEntities, kBones or
  // kVertices.
  return quill::bench::RunWithRatios(
      argc, argv,
      {{"clip players + CPU skinning / plain loop, per frame (500 skinned entities, 8 bones, 256 "
        "vertices)",
        "World/SampleAndSkin", "Plain/SampleAndSkin", "1.5x or less"}});
}
