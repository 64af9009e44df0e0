/*
 * Reads a glTF 2.0 file, binary or text, into a Model. Load checks sizes and the binary header
 * before tinygltf parses the bytes, and LoadImage decodes PNG images during that parse. Builder
 * then converts the parsed data in a fixed order: node tree, textures, materials, skins, node
 * meshes and clips, each step using results of earlier ones. Reader checks accessor ranges before
 * their elements are read. Geometry and motion are mirrored in x on the way, and v is flipped.
 * Broken references throw ModelError, while some unsupported content is left out with a warning.
 */
#include "engine/world/GltfLoader.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <map>
#include <optional>
#include <set>

#include "engine/assets/PngDecoder.h"
#include "engine/world/Shaders.h"
#include "engine/world/SkinnedMeshRenderer.h"
#include "engine/world/TinyGltf.h"

namespace quill::engine {

namespace {

// A whole model stays far below these; they bound what a hostile file can make us hold.
constexpr std::size_t kMaxModelVertices = 1u << 20;
// Both totals count over all the meshes built for one model, not per mesh: this one is 3145728
// indices, or 1048576 triangles.
constexpr std::size_t kMaxModelIndices = 3u << 20;
constexpr std::size_t kMaxMeshes = 4096;
constexpr std::size_t kMaxMaterials = 4096;
constexpr std::size_t kMaxAnimations = 1024;

// Carries results out of tinygltf's image callback, which gets it as a plain user pointer. The map
// is keyed by glTF image index, so images that were left out simply have no entry.
struct ImageSink {
  std::string model;
  std::map<int, std::shared_ptr<const Texture>> decoded;
  std::vector<std::string> warnings;
};

// Called by tinygltf for an image while it parses. It returns true even when the image is not PNG
// or does not decode: false would make the parse fail, and a model should still load without one
// of its pictures. The fault goes into the warnings instead, which Builder::Run moves to the
// model.
bool LoadImage(tinygltf::Image* image, const int index, std::string*, std::string*, int, int,
               const unsigned char* bytes, int size, void* user) {
  auto* sink = static_cast<ImageSink*>(user);
  const std::string label =
      "image " + std::to_string(index) + (image->name.empty() ? "" : " (\"" + image->name + "\")");
  static constexpr unsigned char kPng[] = {0x89, 'P', 'N', 'G'};
  // The size is tested before memcmp, which would otherwise read past a shorter buffer.
  if (!bytes || size < 4 || std::memcmp(bytes, kPng, 4) != 0) {
    sink->warnings.push_back(label + " is not a PNG image; left out");
    return true;
  }
  try {
    std::string name =
        image->name.empty() ? sink->model + "/image" + std::to_string(index) : image->name;
    sink->decoded[index] = PngDecoder::Decode(
        std::string_view(reinterpret_cast<const char*>(bytes), static_cast<std::size_t>(size)),
        std::move(name));
  } catch (const std::exception& e) {
    sink->warnings.push_back(label + " does not decode (" + e.what() + "); left out");
  }
  return true;
}

// The three Mirror functions express one change of coordinates, x to -x, for points, rotations and
// matrices. They must be used together: mirroring vertices but not bind matrices, for example,
// would tear skinned meshes apart.
Vector3 Mirror(Vector3 v) {
  return {-v.x, v.y, v.z};
}
// Mirroring x keeps a turn about the x axis and reverses turns about y and z. A quarter turn about
// y, (0, 0.707, 0, 0.707), becomes (0, -0.707, 0, 0.707), the quarter turn the other way.
Quaternion Mirror(const Quaternion& q) {
  return {q.x, -q.y, -q.z, q.w};
}
// This is S * m * S with S = diag(-1, 1, 1, 1). An entry changes sign when exactly one of its row
// and column is 0; entry (0, 0) is negated twice and so stays as it is. The translation's x, at
// (0, 3), flips.
Matrix4x4 Mirror(const Matrix4x4& m) {
  Matrix4x4 out = m;
  for (int r = 0; r < 4; ++r) {
    for (int c = 0; c < 4; ++c) {
      if ((r == 0) != (c == 0)) out.at(r, c) = -m.at(r, c);
    }
  }
  return out;
}

// Expects a rotation without scale or reflection, indexed as r[row][column]. Each branch takes the
// square root for a component that is not near zero, so the divisions by s stay stable. The
// identity has trace 3, giving s = 4 and w = 1. A half turn about x, diag(1, -1, -1), has trace -1
// and takes the second branch: s = 4, x = 1 and the rest 0.
Quaternion FromRotationMatrix(const float r[3][3]) {
  const float trace = r[0][0] + r[1][1] + r[2][2];
  Quaternion q;
  if (trace > 0) {
    const float s = std::sqrt(trace + 1) * 2;
    q = {(r[2][1] - r[1][2]) / s, (r[0][2] - r[2][0]) / s, (r[1][0] - r[0][1]) / s, s / 4};
  } else if (r[0][0] > r[1][1] && r[0][0] > r[2][2]) {
    const float s = std::sqrt(1 + r[0][0] - r[1][1] - r[2][2]) * 2;
    q = {s / 4, (r[0][1] + r[1][0]) / s, (r[0][2] + r[2][0]) / s, (r[2][1] - r[1][2]) / s};
  } else if (r[1][1] > r[2][2]) {
    const float s = std::sqrt(1 + r[1][1] - r[0][0] - r[2][2]) * 2;
    q = {(r[0][1] + r[1][0]) / s, s / 4, (r[1][2] + r[2][1]) / s, (r[0][2] - r[2][0]) / s};
  } else {
    const float s = std::sqrt(1 + r[2][2] - r[0][0] - r[1][1]) * 2;
    q = {(r[0][2] + r[2][0]) / s, (r[1][2] + r[2][1]) / s, s / 4, (r[1][0] - r[0][1]) / s};
  }
  return q.normalized();
}

// Gives bounds-checked access to the parsed model's accessors. It keeps references to the model
// and the name, so both must outlive it, and so must the buffers that its views point into.
class Reader {
 public:
  Reader(const tinygltf::Model& g, const std::string& name) : g_(g), name_(name) {}

  [[noreturn]] void Fail(const std::string& what) const {
    throw ModelError("model \"" + name_ + "\": " + what);
  }

  // A checked view of one accessor's elements.
  struct View {
    const unsigned char* data = nullptr;  // nullptr: every element is zero
    std::size_t stride = 0;
    std::size_t count = 0;
    int componentType = 0;
    int components = 0;
    bool normalized = false;

    // Component c of element i as a float, normalized integers scaled into range.
    float Get(std::size_t i, int c) const {
      // The accessor has no buffer view. Its count still holds, so callers can loop over it as
      // usual.
      if (!data) return 0;
      const unsigned char* p =
          data + i * stride + static_cast<std::size_t>(c) * Size(componentType);
      switch (componentType) {
        case TINYGLTF_COMPONENT_TYPE_FLOAT: {
          float f;
          // Copied with memcpy because the file's offsets and strides need not align the address
          // for a float.
          std::memcpy(&f, p, 4);
          return f;
        }
        case TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE:
          return normalized ? *p / 255.0f : *p;
        case TINYGLTF_COMPONENT_TYPE_BYTE: {
          const auto v = static_cast<signed char>(*p);
          // A signed byte reaches down to -128, and -128 / 127 lies just below -1, so the result
          // is clamped. The signed 16-bit case below does the same for -32768.
          return normalized ? std::max(v / 127.0f, -1.0f) : v;
        }
        case TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT: {
          std::uint16_t v;
          std::memcpy(&v, p, 2);
          return normalized ? v / 65535.0f : v;
        }
        case TINYGLTF_COMPONENT_TYPE_SHORT: {
          std::int16_t v;
          std::memcpy(&v, p, 2);
          return normalized ? std::max(v / 32767.0f, -1.0f) : v;
        }
        case TINYGLTF_COMPONENT_TYPE_UNSIGNED_INT: {
          std::uint32_t v;
          std::memcpy(&v, p, 4);
          return static_cast<float>(v);
        }
        default:
          return 0;
      }
    }
    // Reads vertex indices as whole numbers. Get would pass them through a float, which cannot
    // hold every integer above 16777216. The default branch takes four bytes, so the component
    // type must be one of the three unsigned ones, which the caller's Access list ensures.
    std::uint32_t Index(std::size_t i) const {
      if (!data) return 0;
      const unsigned char* p = data + i * stride;
      switch (componentType) {
        case TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE:
          return *p;
        case TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT: {
          std::uint16_t v;
          std::memcpy(&v, p, 2);
          return v;
        }
        default: {
          std::uint32_t v;
          std::memcpy(&v, p, 4);
          return v;
        }
      }
    }
    // Bytes per component. Access tests the component type against the caller's list before using
    // this, and no list in this code contains a type that yields 0.
    static std::size_t Size(int type) {
      switch (type) {
        case TINYGLTF_COMPONENT_TYPE_BYTE:
        case TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE:
          return 1;
        case TINYGLTF_COMPONENT_TYPE_SHORT:
        case TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT:
          return 2;
        case TINYGLTF_COMPONENT_TYPE_INT:
        case TINYGLTF_COMPONENT_TYPE_UNSIGNED_INT:
        case TINYGLTF_COMPONENT_TYPE_FLOAT:
          return 4;
        default:
          return 0;
      }
    }
  };

  // The accessor `index`, which must be of one of `types` (TINYGLTF_TYPE_*) with a
  // component type among `componentTypes`, hold at most `maxCount` elements and lie
  // inside its buffer view and buffer.
  View Access(int index, std::initializer_list<int> types,
              std::initializer_list<int> componentTypes, std::size_t maxCount,
              const std::string& what) const {
    if (index < 0 || static_cast<std::size_t>(index) >= g_.accessors.size())
      Fail(what + " names accessor " + std::to_string(index) + ", which does not exist");
    const tinygltf::Accessor& a = g_.accessors[static_cast<std::size_t>(index)];
    const std::string label = what + " (accessor " + std::to_string(index) + ")";
    if (a.sparse.isSparse) Fail(label + " is sparse, which is not read");
    if (std::find(types.begin(), types.end(), a.type) == types.end())
      Fail(label + " has the wrong element type");
    if (std::find(componentTypes.begin(), componentTypes.end(), a.componentType) ==
        componentTypes.end())
      Fail(label + " has the wrong component type");
    // Also needed for accessors without a buffer view: no buffer length limits their count, yet
    // callers loop over it and store that many elements.
    if (a.count > maxCount)
      Fail(label + " declares " + std::to_string(a.count) + " elements; at most " +
           std::to_string(maxCount) + " are read");
    View v;
    v.count = a.count;
    v.componentType = a.componentType;
    v.components = tinygltf::GetNumComponentsInType(static_cast<std::uint32_t>(a.type));
    v.normalized = a.normalized;
    const std::size_t element =
        View::Size(a.componentType) * static_cast<std::size_t>(v.components);
    if (a.bufferView < 0) return v;  // all zeros, as the format allows
    if (static_cast<std::size_t>(a.bufferView) >= g_.bufferViews.size())
      Fail(label + " names buffer view " + std::to_string(a.bufferView) + ", which does not exist");
    const tinygltf::BufferView& bv = g_.bufferViews[static_cast<std::size_t>(a.bufferView)];
    if (bv.buffer < 0 || static_cast<std::size_t>(bv.buffer) >= g_.buffers.size())
      Fail(label + ": its buffer view names a buffer that does not exist");
    const std::vector<unsigned char>& buffer = g_.buffers[static_cast<std::size_t>(bv.buffer)].data;
    // The offset is compared first, so the subtraction cannot wrap. Adding offset and length
    // instead could overflow and let a bad range through.
    if (bv.byteOffset > buffer.size() || bv.byteLength > buffer.size() - bv.byteOffset)
      Fail(label + ": its buffer view lies past the end of its buffer");
    // A stride of 0 means tightly packed elements. A stride smaller than one element would make
    // neighbours overlap, so it is refused below.
    v.stride = bv.byteStride ? bv.byteStride : element;
    if (v.stride < element || v.stride > 252 + element)
      Fail(label + " has a byte stride of " + std::to_string(v.stride));
    // An empty accessor needs no bytes, and count - 1 would wrap around for it. The last element
    // needs only its own size, not a full stride: ten float VEC3 at offset 4 with stride 16 need 4
    // + 16 * 9 + 12 = 160 bytes.
    if (a.count > 0) {
      // Computed in 64 bits from bounded terms: no overflow.
      const std::uint64_t need = static_cast<std::uint64_t>(a.byteOffset) +
                                 static_cast<std::uint64_t>(v.stride) * (a.count - 1) + element;
      if (a.byteOffset > bv.byteLength || need > bv.byteLength)
        Fail(label + " reaches past the end of its buffer view");
    }
    v.data = buffer.data() + bv.byteOffset + a.byteOffset;
    return v;
  }

  // Get passes NaN and infinity through from float accessors, so callers check the values they
  // must rely on. The text names the part of the model in the error.
  void RequireFinite(std::initializer_list<float> values, const std::string& what) const {
    for (float f : values) {
      if (!std::isfinite(f)) Fail(what + " holds a value that is not a finite number");
    }
  }

 private:
  const tinygltf::Model& g_;
  const std::string& name_;
};

constexpr std::initializer_list<int> kFloat = {TINYGLTF_COMPONENT_TYPE_FLOAT};
// For texture coordinates, colours and joint weights, which glTF stores as floats or as normalized
// unsigned integers.
constexpr std::initializer_list<int> kFloatOrNormalized = {TINYGLTF_COMPONENT_TYPE_FLOAT,
                                                           TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE,
                                                           TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT};
constexpr std::initializer_list<int> kRotationTypes = {
    TINYGLTF_COMPONENT_TYPE_FLOAT, TINYGLTF_COMPONENT_TYPE_BYTE,
    TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE, TINYGLTF_COMPONENT_TYPE_SHORT,
    TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT};

// Fills one Model from one parsed file and is meant for a single Run. The vectors it builds keep
// glTF's numbering, so an index from the file also works on the model's nodes, textures, materials
// and skins.
class Builder {
 public:
  Builder(const tinygltf::Model& g, Model& model, ImageSink& images)
      : g_(g), model_(model), images_(images), r_(g, model.name) {}

  // The limits come first, before anything is sized from the counts. The order of the steps
  // matters: materials look up textures, node meshes need materials, skins and placed_, and clips
  // need the names and placement set by BuildTree.
  void Run() {
    if (g_.nodes.size() > GltfLoader::kMaxNodes)
      r_.Fail(std::to_string(g_.nodes.size()) + " nodes; at most " +
              std::to_string(GltfLoader::kMaxNodes));
    if (g_.meshes.size() > kMaxMeshes || g_.materials.size() > kMaxMaterials ||
        g_.animations.size() > kMaxAnimations)
      r_.Fail("too many meshes, materials or animations");
    BuildTree();
    BuildTextures();
    BuildMaterials();
    BuildSkins();
    BuildNodeMeshes();
    BuildClips();
    for (std::string& w : images_.warnings) model_.warnings.push_back(std::move(w));
  }

 private:
  // Links parents and children, rejects graphs that are not trees, picks the roots, marks the
  // nodes reachable from them and gives names and transforms. Later walks through the nodes can
  // then rely on the tree having no cycles.
  void BuildTree() {
    const std::size_t n = g_.nodes.size();
    model_.nodes.resize(n);
    for (std::size_t i = 0; i < n; ++i) {
      for (int c : g_.nodes[i].children) {
        if (c < 0 || static_cast<std::size_t>(c) >= n)
          r_.Fail("node " + std::to_string(i) + " names child " + std::to_string(c) +
                  ", which does not exist");
        ModelNode& child = model_.nodes[static_cast<std::size_t>(c)];
        // A parent that is already set means some node has claimed this child before, which also
        // catches a child listed twice by the same node. The cycle check below relies on this
        // single parent.
        if (child.parent >= 0 || static_cast<std::size_t>(c) == i)
          r_.Fail("node " + std::to_string(c) +
                  " is the child of more than one node, or of itself");
        child.parent = static_cast<int>(i);
        model_.nodes[i].children.push_back(c);
      }
    }
    // Each node has at most one parent now, so walking up either reaches a root within n
    // steps or goes round a cycle.
    for (std::size_t i = 0; i < n; ++i) {
      std::size_t steps = 0;
      for (int p = model_.nodes[i].parent; p >= 0;
           p = model_.nodes[static_cast<std::size_t>(p)].parent) {
        if (++steps > n) r_.Fail("the node tree has a cycle through node " + std::to_string(i));
      }
    }
    if (!g_.scenes.empty()) {
      // A default scene that is absent or out of range falls back to scene 0. Only that one scene
      // is loaded; a file without scenes uses its parentless nodes as roots.
      const int s =
          g_.defaultScene >= 0 && static_cast<std::size_t>(g_.defaultScene) < g_.scenes.size()
              ? g_.defaultScene
              : 0;
      for (int root : g_.scenes[static_cast<std::size_t>(s)].nodes) {
        if (root < 0 || static_cast<std::size_t>(root) >= n)
          r_.Fail("the scene names node " + std::to_string(root) + ", which does not exist");
        if (model_.nodes[static_cast<std::size_t>(root)].parent >= 0)
          r_.Fail("the scene's root node " + std::to_string(root) + " has a parent");
        // A root listed twice is kept once, so its subtree is not placed twice.
        if (std::find(model_.roots.begin(), model_.roots.end(), root) == model_.roots.end())
          model_.roots.push_back(root);
      }
    } else {
      for (std::size_t i = 0; i < n; ++i) {
        if (model_.nodes[i].parent < 0) model_.roots.push_back(static_cast<int>(i));
      }
    }
    // Marks what the chosen scene reaches. BuildNodeMeshes and BuildClips skip other nodes. An
    // explicit stack replaces recursion, so a long chain of nodes cannot exhaust the call stack,
    // and with unique roots and single parents each node is pushed at most once.
    placed_.assign(n, false);
    std::vector<int> stack(model_.roots.rbegin(), model_.roots.rend());
    while (!stack.empty()) {
      const int i = stack.back();
      stack.pop_back();
      placed_[static_cast<std::size_t>(i)] = true;
      for (int c : model_.nodes[static_cast<std::size_t>(i)].children) stack.push_back(c);
    }
    NameSiblings(model_.roots);
    for (std::size_t i = 0; i < n; ++i) {
      NameSiblings(model_.nodes[i].children);
      SetTransform(i);
    }
  }

  // Gives siblings their names. The slash is replaced before the duplicate test, so "a/b" and
  // "a_b" are seen as clashing. If nodes 4 and 7 are both called "fin", they become "fin" and
  // "fin_7"; an unnamed node 3 becomes "node3".
  void NameSiblings(const std::vector<int>& siblings) {
    std::set<std::string> used;
    for (int i : siblings) {
      std::string name = g_.nodes[static_cast<std::size_t>(i)].name;
      std::replace(name.begin(), name.end(), '/', '_');
      if (name.empty() || name == "." || name == "..") name = "node" + std::to_string(i);
      if (used.count(name)) name += "_" + std::to_string(i);
      used.insert(name);
      model_.nodes[static_cast<std::size_t>(i)].name = std::move(name);
    }
  }

  // Sets the local transform from either the matrix or the separate translation, rotation and
  // scale. A matrix of 16 values wins and the others are then not applied. Parts that are absent
  // leave the node's defaults alone.
  void SetTransform(std::size_t i) {
    const tinygltf::Node& gn = g_.nodes[i];
    ModelNode& node = model_.nodes[i];
    const std::string what = "node " + std::to_string(i);
    auto finite = [&](const std::vector<double>& values) {
      // Checked after narrowing to float, so that a double too large for a float is caught as
      // well.
      for (double d : values) r_.RequireFinite({static_cast<float>(d)}, what);
    };
    finite(gn.matrix);
    finite(gn.translation);
    finite(gn.rotation);
    finite(gn.scale);
    if (gn.matrix.size() == 16) {
      float m[16];
      for (int k = 0; k < 16; ++k)
        m[k] = static_cast<float>(gn.matrix[static_cast<std::size_t>(k)]);
      // glTF stores matrices by column, so the axes are at 0, 4 and 8 and the translation at 12.
      // The lengths of the axes are the scale.
      Vector3 cols[3] = {{m[0], m[1], m[2]}, {m[4], m[5], m[6]}, {m[8], m[9], m[10]}};
      Vector3 scale(cols[0].magnitude(), cols[1].magnitude(), cols[2].magnitude());
      // A negative determinant means a reflection, which no rotation can hold, so one axis takes a
      // negative scale. For diag(-2, 3, 4) the scale becomes (-2, 3, 4), and dividing the columns
      // by it leaves the identity as rotation.
      if (Vector3::Dot(Vector3::Cross(cols[0], cols[1]), cols[2]) < 0) scale.x = -scale.x;
      float rot[3][3];
      for (int c = 0; c < 3; ++c) {
        const float s = (&scale.x)[c];
        // An axis scaled to nothing has no direction. Its column is set to zero, since dividing by
        // the scale would bring NaN into the rotation.
        const Vector3 col = std::fabs(s) > 1e-12f ? cols[c] / s : Vector3();
        rot[0][c] = col.x;
        rot[1][c] = col.y;
        rot[2][c] = col.z;
      }
      node.localPosition = Mirror(Vector3(m[12], m[13], m[14]));
      node.localRotation = Mirror(FromRotationMatrix(rot));
      // Scale is not mirrored: negating x before and after a scale along the axes cancels out.
      node.localScale = scale;
      return;
    }
    if (gn.translation.size() == 3)
      node.localPosition = Mirror(Vector3(static_cast<float>(gn.translation[0]),
                                          static_cast<float>(gn.translation[1]),
                                          static_cast<float>(gn.translation[2])));
    if (gn.rotation.size() == 4)
      node.localRotation =
          Mirror(Quaternion(static_cast<float>(gn.rotation[0]), static_cast<float>(gn.rotation[1]),
                            static_cast<float>(gn.rotation[2]), static_cast<float>(gn.rotation[3]))
                     .normalized());
    if (gn.scale.size() == 3)
      node.localScale = Vector3(static_cast<float>(gn.scale[0]), static_cast<float>(gn.scale[1]),
                                static_cast<float>(gn.scale[2]));
  }

  // Resized to the number of images first, so that an image which did not decode leaves a null
  // entry and the later ones keep their index.
  void BuildTextures() {
    model_.textures.resize(g_.images.size());
    for (auto& [index, texture] : images_.decoded) {
      if (index >= 0 && static_cast<std::size_t>(index) < model_.textures.size())
        model_.textures[static_cast<std::size_t>(index)] = texture;
    }
  }

  // Goes from a glTF texture to its image. A null result means no texture, a texture without an
  // image, or an image that was left out; an index that points nowhere fails the load.
  // BuildTextures must have run.
  std::shared_ptr<const Texture> TextureOf(int textureIndex, const std::string& what) {
    if (textureIndex < 0) return nullptr;
    if (static_cast<std::size_t>(textureIndex) >= g_.textures.size())
      r_.Fail(what + " names texture " + std::to_string(textureIndex) + ", which does not exist");
    const int source = g_.textures[static_cast<std::size_t>(textureIndex)].source;
    if (source < 0) return nullptr;
    if (static_cast<std::size_t>(source) >= model_.textures.size())
      r_.Fail(what + ": its texture names image " + std::to_string(source) +
              ", which does not exist");
    return model_.textures[static_cast<std::size_t>(source)];
  }

  // KHR_texture_transform's offset and scale, for v growing upwards.
  static void ReadTransform(const tinygltf::ExtensionMap& extensions, Material& m,
                            const std::string& property) {
    auto it = extensions.find("KHR_texture_transform");
    if (it == extensions.end() || !it->second.IsObject()) return;
    Vector2 offset(0, 0), scale(1, 1);
    auto pair = [&](const char* key, Vector2& out) {
      // A missing or malformed pair leaves the default, offset (0, 0) or scale (1, 1).
      if (!it->second.Has(key)) return;
      const tinygltf::Value& v = it->second.Get(key);
      if (!v.IsArray() || v.ArrayLen() != 2 || !v.Get(0).IsNumber() || !v.Get(1).IsNumber()) return;
      const float x = static_cast<float>(v.Get(0).GetNumberAsDouble());
      const float y = static_cast<float>(v.Get(1).GetNumberAsDouble());
      if (std::isfinite(x) && std::isfinite(y)) out = {x, y};
    };
    pair("offset", offset);
    pair("scale", scale);
    m.SetTextureScale(property, scale);
    // The mesh stores v' = 1 - v, so v * scale + offset turns into v' * scale + (1 - offset -
    // scale). With an offset of 0.25 and a scale of 0.5 in y, the new offset is 0.25.
    m.SetTextureOffset(property, Vector2(offset.x, 1 - offset.y - scale.y));
  }

  // Copies material properties by name from the maps "colors", "vectors" and "floats" in the
  // extras. Entries of the wrong shape are skipped without a warning.
  static void ReadExtras(const tinygltf::Value& extras, Material& m) {
    if (!extras.IsObject()) return;
    auto numbers = [](const tinygltf::Value& v, std::size_t least, float* out) {
      // The upper limit of 4 protects the callers' arrays of four floats. A failure may come after
      // some values are written, so out counts only when the result is true.
      if (!v.IsArray() || v.ArrayLen() < least || v.ArrayLen() > 4) return false;
      for (std::size_t k = 0; k < v.ArrayLen(); ++k) {
        const tinygltf::Value& e = v.Get(static_cast<int>(k));
        if (!e.IsNumber() || !std::isfinite(e.GetNumberAsDouble())) return false;
        out[k] = static_cast<float>(e.GetNumberAsDouble());
      }
      return true;
    };
    auto each = [&](const char* key, auto apply) {
      if (!extras.Has(key) || !extras.Get(key).IsObject()) return;
      const tinygltf::Value& map = extras.Get(key);
      for (const std::string& name : map.Keys()) apply(name, map.Get(name));
    };
    each("colors", [&](const std::string& name, const tinygltf::Value& v) {
      // Alpha starts at 1, so a colour of three numbers is opaque.
      float c[4] = {0, 0, 0, 1};
      if (numbers(v, 3, c)) m.SetColor(name, Color(c[0], c[1], c[2], c[3]));
    });
    each("vectors", [&](const std::string& name, const tinygltf::Value& v) {
      float c[4] = {0, 0, 0, 0};
      if (numbers(v, 4, c)) m.SetVector(name, Vector4(c[0], c[1], c[2], c[3]));
    });
    each("floats", [&](const std::string& name, const tinygltf::Value& v) {
      if (v.IsNumber() && std::isfinite(v.GetNumberAsDouble()))
        m.SetFloat(name, static_cast<float>(v.GetNumberAsDouble()));
    });
  }

  // Adds exactly one material per glTF material, which keeps the indices equal for MaterialOf.
  void BuildMaterials() {
    for (std::size_t i = 0; i < g_.materials.size(); ++i) {
      const tinygltf::Material& gm = g_.materials[i];
      const std::string what = "material " + std::to_string(i);
      std::string shader(Shaders::kUnlit);
      if (gm.extras.IsObject() && gm.extras.Has("shader") && gm.extras.Get("shader").IsString()) {
        const std::string& named = gm.extras.Get("shader").Get<std::string>();
        if (Shaders::IsKnown(named)) {
          shader = named;
        } else {
          model_.warnings.push_back(what + " names the shader \"" + named +
                                    "\", which the renderer does not know; drawn with Quill/Unlit");
        }
      }
      auto m = std::make_shared<Material>(
          shader, gm.name.empty() ? model_.name + "/material" + std::to_string(i) : gm.name);
      const auto& f = gm.pbrMetallicRoughness.baseColorFactor;
      if (f.size() == 4) {
        float c[4];
        for (int k = 0; k < 4; ++k) {
          c[k] = static_cast<float>(f[static_cast<std::size_t>(k)]);
          r_.RequireFinite({c[k]}, what);
        }
        m->SetColor(Color(c[0], c[1], c[2], c[3]));
      }
      const auto& base = gm.pbrMetallicRoughness.baseColorTexture;
      if (auto t = TextureOf(base.index, what)) m->SetMainTexture(t);
      ReadTransform(base.extensions, *m, "_MainTex");
      if (gm.normalTexture.index >= 0) {
        m->SetTexture("_BumpMap", TextureOf(gm.normalTexture.index, what));
        ReadTransform(gm.normalTexture.extensions, *m, "_BumpMap");
      }
      if (gm.alphaMode == "BLEND") {
        m->SetRenderQueue(Shaders::kTransparentQueue);
      } else if (gm.alphaMode == "MASK") {
        // The cutoff is set only for MASK. Other alpha modes leave the shader's value alone.
        m->SetRenderQueue(Shaders::kAlphaTestQueue);
        m->SetFloat("_Cutoff", static_cast<float>(gm.alphaCutoff));
      }
      m->SetDoubleSided(gm.doubleSided);
      // Comes last, so a value named in the extras replaces one set above, such as a "_Cutoff"
      // among the floats.
      ReadExtras(gm.extras, *m);
      model_.materials.push_back(std::move(m));
    }
  }

  // A primitive without a material gets one shared default, created on first use. It is not added
  // to model_.materials, whose indices must match the file's.
  std::shared_ptr<Material> MaterialOf(int index, const std::string& what) {
    if (index < 0) {
      if (!defaultMaterial_)
        defaultMaterial_ = std::make_shared<Material>(Shaders::kUnlit, model_.name + "/default");
      return defaultMaterial_;
    }
    if (static_cast<std::size_t>(index) >= model_.materials.size())
      r_.Fail(what + " names material " + std::to_string(index) + ", which does not exist");
    return model_.materials[static_cast<std::size_t>(index)];
  }

  // Fills model_.skins and skinBinds_ side by side, so one skin index serves both.
  void BuildSkins() {
    for (std::size_t i = 0; i < g_.skins.size(); ++i) {
      const tinygltf::Skin& gs = g_.skins[i];
      const std::string what = "skin " + std::to_string(i);
      if (gs.joints.empty() || gs.joints.size() > SkinnedMeshRenderer::kMaxJoints)
        r_.Fail(what + " has " + std::to_string(gs.joints.size()) + " joints (1 to " +
                std::to_string(SkinnedMeshRenderer::kMaxJoints) + " are read)");
      ModelSkin skin;
      skin.name = gs.name;
      for (int j : gs.joints) {
        if (j < 0 || static_cast<std::size_t>(j) >= g_.nodes.size())
          r_.Fail(what + " names joint node " + std::to_string(j) + ", which does not exist");
        skin.joints.push_back(j);
      }
      skin.skeleton = gs.skeleton;
      std::vector<Matrix4x4> binds(gs.joints.size());
      if (gs.inverseBindMatrices >= 0) {
        Reader::View v =
            r_.Access(gs.inverseBindMatrices, {TINYGLTF_TYPE_MAT4}, kFloat,
                      SkinnedMeshRenderer::kMaxJoints, what + "'s inverse bind matrices");
        // Extra matrices are accepted and ignored; too few would leave joints without one.
        if (v.count < gs.joints.size())
          r_.Fail(what + " has fewer inverse bind matrices than joints");
        for (std::size_t j = 0; j < binds.size(); ++j) {
          for (int k = 0; k < 16; ++k) {
            binds[j].m[k] = v.Get(j, k);
            r_.RequireFinite({binds[j].m[k]}, what + "'s inverse bind matrices");
          }
          // The bind matrices must be mirrored like the vertices they apply to and the nodes that
          // move them.
          binds[j] = Mirror(binds[j]);
        }
      }
      skinBinds_.push_back(std::move(binds));
      model_.skins.push_back(std::move(skin));
    }
  }

  // One Mesh for a glTF mesh: its triangle primitives as sub-meshes.
  struct BuiltMesh {
    std::shared_ptr<Mesh> mesh;
    std::vector<std::shared_ptr<Material>> materials;
    std::uint32_t maxJoint = 0;
  };

  // Builds a glTF mesh on first use and returns the stored one afterwards, so nodes that share a
  // mesh add to the totals once. The index must not be negative, which the caller checks. The
  // reference stays valid while more meshes are added, because std::map does not move its
  // elements.
  BuiltMesh& MeshOf(int index) {
    auto found = meshes_.find(index);
    if (found != meshes_.end()) return found->second;
    if (static_cast<std::size_t>(index) >= g_.meshes.size())
      r_.Fail("a node names mesh " + std::to_string(index) + ", which does not exist");
    const tinygltf::Mesh& gm = g_.meshes[static_cast<std::size_t>(index)];
    BuiltMesh built;
    built.mesh = std::make_shared<Mesh>();
    Mesh& mesh = *built.mesh;
    mesh.name = gm.name.empty() ? model_.name + "/mesh" + std::to_string(index) : gm.name;
    std::vector<std::vector<std::uint32_t>> subMeshes;
    for (std::size_t p = 0; p < gm.primitives.size(); ++p) {
      const tinygltf::Primitive& prim = gm.primitives[p];
      const std::string what = "mesh " + std::to_string(index) + " primitive " + std::to_string(p);
      // tinygltf may leave the mode at -1, which is taken as triangles, the format's default. A
      // skipped primitive adds neither a sub-mesh nor a material, so the two lists stay in step.
      if (prim.mode != TINYGLTF_MODE_TRIANGLES && prim.mode != -1) {
        model_.warnings.push_back(what + " is not made of triangles; left out");
        continue;
      }
      auto position = prim.attributes.find("POSITION");
      if (position == prim.attributes.end()) {
        model_.warnings.push_back(what + " has no positions; left out");
        continue;
      }
      // Cannot wrap: Access refuses more positions than there is room for, so the total never
      // passes the limit.
      const std::size_t room = kMaxModelVertices - totalVertices_;
      Reader::View pos =
          r_.Access(position->second, {TINYGLTF_TYPE_VEC3}, kFloat, room, what + " positions");
      // Where this primitive's vertices begin in the shared arrays. Its indices count from 0 and
      // are moved up by this amount.
      const std::size_t base = mesh.vertices.size();
      const std::size_t n = pos.count;
      totalVertices_ += n;
      // Looks up an optional attribute. When present, it must have one element per position, or
      // the arrays would go out of step; a larger count already fails in Access, a smaller one in
      // the test below.
      auto attribute = [&](const char* key, std::initializer_list<int> types,
                           std::initializer_list<int> components) -> std::optional<Reader::View> {
        auto it = prim.attributes.find(key);
        if (it == prim.attributes.end()) return std::nullopt;
        Reader::View v = r_.Access(it->second, types, components, n, what + " " + key);
        if (v.count != n)
          r_.Fail(what + " " + key + " has " + std::to_string(v.count) + " elements for " +
                  std::to_string(n) + " vertices");
        return v;
      };
      for (std::size_t i = 0; i < n; ++i) {
        Vector3 v(pos.Get(i, 0), pos.Get(i, 1), pos.Get(i, 2));
        r_.RequireFinite({v.x, v.y, v.z}, what + " positions");
        mesh.vertices.push_back(Mirror(v));
      }
      // Keeps each optional array aligned with the positions. If a first primitive has 4 vertices
      // without normals and the second has 3 with them, 4 default normals go in before the 3 real
      // ones.
      auto fill = [&](auto& array, const auto& fallback) {
        // Arrays absent from earlier primitives get defaults first.
        if (array.size() < base) array.resize(base, fallback);
      };
      if (auto v = attribute("NORMAL", {TINYGLTF_TYPE_VEC3}, kFloat)) {
        fill(mesh.normals, Vector3(0, 1, 0));
        for (std::size_t i = 0; i < n; ++i) {
          Vector3 q(v->Get(i, 0), v->Get(i, 1), v->Get(i, 2));
          r_.RequireFinite({q.x, q.y, q.z}, what + " normals");
          mesh.normals.push_back(Mirror(q));
        }
      }
      auto texcoords = [&](const char* key, std::vector<Vector2>& out) {
        if (auto v = attribute(key, {TINYGLTF_TYPE_VEC2}, kFloatOrNormalized)) {
          fill(out, Vector2());
          for (std::size_t i = 0; i < n; ++i) {
            // v is turned to grow upwards, which ReadTransform allows for in its offset.
            Vector2 uv(v->Get(i, 0), 1 - v->Get(i, 1));
            r_.RequireFinite({uv.x, uv.y}, what + " " + key);
            out.push_back(uv);
          }
        }
      };
      texcoords("TEXCOORD_0", mesh.uv);
      texcoords("TEXCOORD_1", mesh.uv2);
      if (auto v =
              attribute("COLOR_0", {TINYGLTF_TYPE_VEC3, TINYGLTF_TYPE_VEC4}, kFloatOrNormalized)) {
        fill(mesh.colors, Color::white());
        for (std::size_t i = 0; i < n; ++i) {
          Color c(v->Get(i, 0), v->Get(i, 1), v->Get(i, 2),
                  v->components == 4 ? v->Get(i, 3) : 1.0f);
          r_.RequireFinite({c.r, c.g, c.b, c.a}, what + " colours");
          mesh.colors.push_back(c);
        }
      }
      auto joints = attribute(
          "JOINTS_0", {TINYGLTF_TYPE_VEC4},
          {TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE, TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT});
      auto weights = attribute("WEIGHTS_0", {TINYGLTF_TYPE_VEC4}, kFloatOrNormalized);
      // Either one alone cannot deform a vertex, and the loop below reads both.
      if (joints.has_value() != weights.has_value())
        r_.Fail(what + " has joints without weights or weights without joints");
      if (joints) {
        fill(mesh.boneWeights, BoneWeight());
        for (std::size_t i = 0; i < n; ++i) {
          BoneWeight bw;
          for (int k = 0; k < 4; ++k) {
            const float j = joints->Get(i, k);
            const float w = weights->Get(i, k);
            r_.RequireFinite({w}, what + " weights");
            bw.joints[static_cast<std::size_t>(k)] = static_cast<std::uint16_t>(j);
            bw.weights[static_cast<std::size_t>(k)] = std::max(w, 0.0f);
            // Only joints with a positive weight count, as unused slots may hold any number.
            // BuildNodeMeshes compares the result with the number of joints in the skin.
            if (w > 0) built.maxJoint = std::max(built.maxJoint, static_cast<std::uint32_t>(j));
          }
          mesh.boneWeights.push_back(bw);
        }
      }
      std::vector<std::uint32_t> indices;
      if (prim.indices >= 0) {
        Reader::View iv = r_.Access(
            prim.indices, {TINYGLTF_TYPE_SCALAR},
            {TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE, TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT,
             TINYGLTF_COMPONENT_TYPE_UNSIGNED_INT},
            kMaxModelIndices - totalIndices_, what + " indices");
        if (iv.count % 3 != 0) r_.Fail(what + " indices do not come in threes");
        totalIndices_ += iv.count;
        indices.reserve(iv.count);
        for (std::size_t i = 0; i < iv.count; ++i) {
          const std::uint32_t k = iv.Index(i);
          // Compared with this primitive's own vertex count before base is added, so an index
          // cannot reach into another primitive's vertices. With a base of 100, index 5 is stored
          // as 105.
          if (k >= n)
            r_.Fail(what + " index " + std::to_string(k) + " names no vertex (" +
                    std::to_string(n) + " vertices)");
          indices.push_back(static_cast<std::uint32_t>(base) + k);
        }
      } else {
        // Without indices, each three vertices in a row form a triangle and a remainder is
        // dropped: 7 vertices give 6 indices.
        if (kMaxModelIndices - totalIndices_ < n) r_.Fail(what + ": too many triangles");
        totalIndices_ += n - n % 3;
        for (std::size_t i = 0; i + 2 < n; i += 3) {
          for (std::size_t k = 0; k < 3; ++k)
            indices.push_back(static_cast<std::uint32_t>(base + i + k));
        }
      }
      // The mirrored x turns every triangle's winding; swapping two corners turns it back.
      for (std::size_t t = 0; t + 2 < indices.size(); t += 3)
        std::swap(indices[t + 1], indices[t + 2]);
      subMeshes.push_back(std::move(indices));
      built.materials.push_back(MaterialOf(prim.material, what));
    }
    const std::size_t total = mesh.vertices.size();
    // Covers primitives after the last one that had the attribute. An array that no primitive
    // filled stays empty; the others end up with one element per vertex.
    auto pad = [total](auto& array, const auto& fallback) {
      if (!array.empty()) array.resize(total, fallback);
    };
    pad(mesh.normals, Vector3(0, 1, 0));
    pad(mesh.uv, Vector2());
    pad(mesh.uv2, Vector2());
    pad(mesh.colors, Color::white());
    pad(mesh.boneWeights, BoneWeight());
    // Added in the order of built.materials, so sub-mesh k is drawn with material k.
    for (const auto& s : subMeshes) mesh.AddSubMesh(s);
    mesh.RecalculateBounds();
    return meshes_[index] = std::move(built);
  }

  // Gives placed nodes their mesh, materials and skin. Meshes used by no placed node are not built
  // and so do not count towards the limits.
  void BuildNodeMeshes() {
    std::map<std::pair<int, int>, std::shared_ptr<Mesh>> skinned;
    for (std::size_t i = 0; i < g_.nodes.size(); ++i) {
      const tinygltf::Node& gn = g_.nodes[i];
      if (gn.mesh < 0 || !placed_[i]) continue;
      BuiltMesh& built = MeshOf(gn.mesh);
      ModelNode& node = model_.nodes[i];
      node.materials = built.materials;
      const bool hasWeights = !built.mesh->boneWeights.empty();
      // Skinning needs both a skin on the node and weights in the mesh. With either missing, the
      // node uses the shared mesh as it is.
      if (gn.skin < 0 || !hasWeights) {
        if (gn.skin >= 0)
          model_.warnings.push_back("node " + std::to_string(i) +
                                    " has a skin but its mesh no joints; drawn unskinned");
        node.mesh = built.mesh;
        continue;
      }
      if (static_cast<std::size_t>(gn.skin) >= model_.skins.size())
        r_.Fail("node " + std::to_string(i) + " names skin " + std::to_string(gn.skin) +
                ", which does not exist");
      const std::vector<Matrix4x4>& binds = skinBinds_[static_cast<std::size_t>(gn.skin)];
      // This can be checked only here, because a glTF mesh does not say which skin it will be used
      // with.
      if (built.maxJoint >= binds.size())
        r_.Fail("mesh " + std::to_string(gn.mesh) + " names joint " +
                std::to_string(built.maxJoint) + " of skin " + std::to_string(gn.skin) +
                ", which has " + std::to_string(binds.size()) + " joints");
      // The bind poses belong to the skin but are stored in the mesh, so each pair of mesh and
      // skin needs its own copy. Nodes with the same pair share it, and the cached mesh remains
      // free of bind poses for unskinned use.
      auto& mesh = skinned[{gn.mesh, gn.skin}];
      if (!mesh) {
        mesh = std::make_shared<Mesh>(*built.mesh);
        mesh->bindposes = binds;
      }
      node.mesh = mesh;
      node.skin = gn.skin;
    }
  }

  // Turns each glTF animation into a clip whose channels name their node by path. A second
  // animation called "swim" at index 3 becomes "swim_3".
  void BuildClips() {
    std::set<std::string> names;
    for (std::size_t a = 0; a < g_.animations.size(); ++a) {
      const tinygltf::Animation& ga = g_.animations[a];
      auto clip = std::make_shared<AnimationClip>();
      clip->name = ga.name.empty() ? "clip" + std::to_string(a) : ga.name;
      if (names.count(clip->name)) clip->name += "_" + std::to_string(a);
      names.insert(clip->name);
      for (std::size_t c = 0; c < ga.channels.size(); ++c) {
        const tinygltf::AnimationChannel& gc = ga.channels[c];
        const std::string what = "animation " + std::to_string(a) + " channel " + std::to_string(c);
        AnimationChannel channel;
        if (gc.target_path == "translation") {
          channel.property = AnimatedProperty::kTranslation;
        } else if (gc.target_path == "rotation") {
          channel.property = AnimatedProperty::kRotation;
        } else if (gc.target_path == "scale") {
          channel.property = AnimatedProperty::kScale;
        } else {
          // This includes "weights", glTF's morph target animation. The rest of the clip is still
          // read.
          model_.warnings.push_back(what + " moves \"" + gc.target_path + "\", which is not read");
          continue;
        }
        if (gc.target_node < 0 || static_cast<std::size_t>(gc.target_node) >= g_.nodes.size())
          r_.Fail(what + " names node " + std::to_string(gc.target_node) +
                  ", which does not exist");
        // A node outside the chosen scene is not part of the placed tree, so its channel is
        // dropped without a warning.
        if (!placed_[static_cast<std::size_t>(gc.target_node)]) continue;
        if (gc.sampler < 0 || static_cast<std::size_t>(gc.sampler) >= ga.samplers.size())
          r_.Fail(what + " names sampler " + std::to_string(gc.sampler) + ", which does not exist");
        const tinygltf::AnimationSampler& gs = ga.samplers[static_cast<std::size_t>(gc.sampler)];
        if (gs.interpolation == "STEP") {
          channel.interpolation = KeyInterpolation::kStep;
        } else if (gs.interpolation == "CUBICSPLINE") {
          channel.interpolation = KeyInterpolation::kCubicSpline;
        } else {
          channel.interpolation = KeyInterpolation::kLinear;
        }
        channel.path = model_.PathOf(gc.target_node);
        Reader::View in = r_.Access(gs.input, {TINYGLTF_TYPE_SCALAR}, kFloat, GltfLoader::kMaxKeys,
                                    what + " key times");
        const bool rotation = channel.property == AnimatedProperty::kRotation;
        // The limit is three times that of the key times, because a cubic spline stores three
        // values per key.
        Reader::View out = r_.Access(
            gs.output, {rotation ? TINYGLTF_TYPE_VEC4 : TINYGLTF_TYPE_VEC3},
            rotation ? kRotationTypes : kFloat, 3 * GltfLoader::kMaxKeys, what + " key values");
        // glTF's cubic splines hold an in-tangent, a value and an out-tangent for each key, so 5
        // keys need 15 values. The other modes hold one value per key.
        const std::size_t stride = channel.interpolation == KeyInterpolation::kCubicSpline ? 3 : 1;
        if (in.count == 0 || out.count != in.count * stride)
          r_.Fail(what + " has " + std::to_string(out.count) + " values for " +
                  std::to_string(in.count) + " key times");
        for (std::size_t k = 0; k < in.count; ++k) channel.times.push_back(in.Get(k, 0));
        const int w = channel.width();
        for (std::size_t k = 0; k < out.count; ++k) {
          float v[4];
          for (int i = 0; i < w; ++i) v[i] = out.Get(k, i);
          // The same mirroring as for the nodes' own transforms, done on the raw numbers. It only
          // changes signs, so spline tangents are treated just like values. Scales stay as they
          // are.
          if (rotation) {
            v[1] = -v[1];
            v[2] = -v[2];
          } else if (channel.property == AnimatedProperty::kTranslation) {
            v[0] = -v[0];
          }
          channel.values.insert(channel.values.end(), v, v + w);
        }
        clip->channels.push_back(std::move(channel));
      }
      std::string error;
      // Runs once all channels are in, and a clip that does not pass fails the whole model.
      if (!clip->Validate(error)) r_.Fail(error);
      clip->RecalculateLength();
      model_.clips.push_back(std::move(clip));
    }
  }

  const tinygltf::Model& g_;
  Model& model_;
  ImageSink& images_;
  Reader r_;
  // These members carry state between the steps: placed_ is indexed by node, skinBinds_ by skin
  // and meshes_ by glTF mesh.
  std::vector<bool> placed_;
  std::vector<std::vector<Matrix4x4>> skinBinds_;
  std::map<int, BuiltMesh> meshes_;
  std::shared_ptr<Material> defaultMaterial_;
  std::size_t totalVertices_ = 0;
  std::size_t totalIndices_ = 0;
};

// Checks the start of a binary file before tinygltf sees it, so an oversized JSON chunk is refused
// before any of it is parsed. The version is at byte 4, the total length at 8 and the JSON chunk's
// length at 12.
void CheckGlbHeader(std::string_view bytes, const std::string& name) {
  auto u32 = [&](std::size_t at) {
    std::uint32_t v;
    std::memcpy(&v, bytes.data() + at, 4);
    return v;
  };
  // 20 bytes are the 12-byte file header and the 8-byte header of the first chunk. This must come
  // before any read through u32, which does no checking.
  if (bytes.size() < 20) throw ModelError("model \"" + name + "\": the file is truncated");
  if (u32(4) != 2)
    throw ModelError("model \"" + name + "\": glTF version " + std::to_string(u32(4)) +
                     " (2 is read)");
  // A file may be longer than it declares, but not shorter.
  if (u32(8) > bytes.size()) throw ModelError("model \"" + name + "\": the file is truncated");
  if (u32(12) > GltfLoader::kMaxJsonBytes)
    throw ModelError("model \"" + name + "\": its JSON chunk declares " + std::to_string(u32(12)) +
                     " bytes; at most " + std::to_string(GltfLoader::kMaxJsonBytes));
}

}  // namespace

// The entry point: checks the limits, parses, then builds. It returns a complete model or throws
// ModelError for the faults found here and in Builder.
std::shared_ptr<Model> GltfLoader::Load(std::string_view bytes, const std::string& name) {
  if (bytes.size() > kMaxFileBytes)
    throw ModelError("model \"" + name + "\" has " + std::to_string(bytes.size()) +
                     " bytes; at most " + std::to_string(kMaxFileBytes));
  // The first four bytes alone decide the format. Anything else is read as JSON text and gets the
  // lower limit for JSON, since the whole file is then JSON.
  const bool binary = bytes.size() >= 4 && bytes.substr(0, 4) == "glTF";
  if (binary) {
    CheckGlbHeader(bytes, name);
  } else if (bytes.size() > kMaxJsonBytes) {
    throw ModelError("model \"" + name + "\": a text glTF file holds at most " +
                     std::to_string(kMaxJsonBytes) + " bytes");
  }
  ImageSink images;
  // Set before parsing, because LoadImage uses it to name images that have no name.
  images.model = name;
  tinygltf::TinyGLTF reader;
  reader.SetImageLoader(&LoadImage, &images);
  tinygltf::Model g;
  std::string error, warning;
  const auto* data = reinterpret_cast<const unsigned char*>(bytes.data());
  // tinygltf takes the length as an unsigned int; the size check at the top comes before this
  // narrowing.
  const auto size = static_cast<unsigned int>(bytes.size());
  const bool ok = binary ? reader.LoadBinaryFromMemory(&g, &error, &warning, data, size, "")
                         : reader.LoadASCIIFromString(&g, &error, &warning, bytes.data(), size, "");
  if (!ok) {
    while (!error.empty() && (error.back() == '\n' || error.back() == ' ')) error.pop_back();
    throw ModelError("model \"" + name + "\" does not read as glTF 2.0: " +
                     (error.empty() ? std::string("no reason given") : error));
  }
  auto model = std::make_shared<Model>();
  model->name = name;
  // The name must be set on the model by now: Builder uses it in error texts and for unnamed
  // materials and meshes.
  Builder(g, *model, images).Run();
  return model;
}

}  // namespace quill::engine
