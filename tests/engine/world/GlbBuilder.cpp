/*
 * Builds small glTF 2.0 models in memory for tests. The Add functions append raw bytes to one
 * shared binary buffer, describe them in the JSON document and return an accessor index, which
 * callers then wire into meshes, skins and animations. Glb and Gltf turn the finished state into a
 * binary or a text file; they work on copies, so they can be called repeatedly. SkinnedStrip uses
 * all of this to make a two-bone strip with two clips.
 */
#include "GlbBuilder.h"

#include <cstring>

namespace quill::testing {

using nlohmann::json;

GlbBuilder::GlbBuilder() {
  // The arrays must exist before the first accessor is added, because indices come from their
  // sizes. The buffer entry is written only on output, when its final length is known.
  gltf = {{"asset", {{"version", "2.0"}, {"generator", "quill tests"}}},
          {"buffers", json::array()},
          {"bufferViews", json::array()},
          {"accessors", json::array()}};
}

// The count is in elements, not bytes. Data is first padded to a multiple of 4, since glTF wants
// offsets aligned to the component size: after 6 bytes of indices the next block starts at 8. The
// padding belongs to no view.
int GlbBuilder::AddAccessor(const void* bytes, std::size_t size, std::size_t count,
                            const std::string& type, int componentType, bool normalized) {
  while (bin.size() % 4) bin.push_back('\0');
  const std::size_t offset = bin.size();
  bin.append(static_cast<const char*>(bytes), size);
  gltf["bufferViews"].push_back({{"buffer", 0}, {"byteOffset", offset}, {"byteLength", size}});
  json accessor = {{"bufferView", gltf["bufferViews"].size() - 1},
                   {"componentType", componentType},
                   {"count", count},
                   {"type", type}};
  // Left out when false, which is the default in glTF.
  if (normalized) accessor["normalized"] = true;
  gltf["accessors"].push_back(accessor);
  return static_cast<int>(gltf["accessors"].size() - 1);
}

// Any type other than the four named ones is taken as a 16-float matrix. The number of values must
// be a multiple of the width, as the division drops a remainder: 18 floats of VEC3 make 6
// elements. 5126 is glTF's code for float.
int GlbBuilder::AddFloats(const std::vector<float>& values, const std::string& type) {
  const std::size_t width = type == "SCALAR" ? 1
                            : type == "VEC2" ? 2
                            : type == "VEC3" ? 3
                            : type == "VEC4" ? 4
                                             : 16;
  int index = AddAccessor(values.data(), values.size() * 4, values.size() / width, type, 5126);
  if (type == "VEC3" && !values.empty()) {
    // Position accessors carry their bounds in real files.
    std::vector<float> lo(values.begin(), values.begin() + 3), hi = lo;
    // i % 3 picks the axis. This runs for every VEC3, normals and animation values included; the
    // strip's positions give (-0.5, 0, 0) and (0.5, 2, 0).
    for (std::size_t i = 0; i < values.size(); ++i) {
      lo[i % 3] = std::min(lo[i % 3], values[i]);
      hi[i % 3] = std::max(hi[i % 3], values[i]);
    }
    gltf["accessors"][static_cast<std::size_t>(index)]["min"] = lo;
    gltf["accessors"][static_cast<std::size_t>(index)]["max"] = hi;
  }
  return index;
}

int GlbBuilder::AddIndices(const std::vector<std::uint16_t>& indices) {
  return AddAccessor(indices.data(), indices.size() * 2, indices.size(), "SCALAR", 5123);
}

// Four joint numbers a vertex, one byte each, so 24 bytes describe 6 vertices.
int GlbBuilder::AddJoints(const std::vector<std::uint8_t>& joints) {
  return AddAccessor(joints.data(), joints.size(), joints.size() / 4, "VEC4", 5121);
}

namespace {
// Copies the value in the host's byte order; GLB fields are little-endian, so this relies on a
// little-endian host.
void Put32(std::string& out, std::uint32_t v) {
  char b[4];
  std::memcpy(b, &v, 4);
  out.append(b, 4);
}

std::string Base64(const std::string& bytes) {
  static const char* kAlphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  std::size_t i = 0;
  // Written as i + 2 < size because size - 2 would wrap around for an empty or one-byte string.
  for (; i + 2 < bytes.size(); i += 3) {
    // Without the unsigned casts, bytes from 0x80 up could be sign-extended and spoil the higher
    // bits.
    const auto n = (static_cast<unsigned char>(bytes[i]) << 16) |
                   (static_cast<unsigned char>(bytes[i + 1]) << 8) |
                   static_cast<unsigned char>(bytes[i + 2]);
    for (int s : {18, 12, 6, 0}) out.push_back(kAlphabet[(n >> s) & 63]);
  }
  // One byte left over gives two characters and "==", two give three and "=": "M" becomes "TQ==".
  if (i + 1 == bytes.size()) {
    const auto n = static_cast<unsigned char>(bytes[i]) << 16;
    out += {kAlphabet[(n >> 18) & 63], kAlphabet[(n >> 12) & 63], '=', '='};
  } else if (i + 2 == bytes.size()) {
    const auto n = (static_cast<unsigned char>(bytes[i]) << 16) |
                   (static_cast<unsigned char>(bytes[i + 1]) << 8);
    out += {kAlphabet[(n >> 18) & 63], kAlphabet[(n >> 12) & 63], kAlphabet[(n >> 6) & 63], '='};
  }
  return out;
}
}  // namespace

// Both chunks must be multiples of 4 long: the JSON is filled up with spaces, which a parser
// skips, and the binary with zeros. The chunk lengths include that filling, while the buffer's
// byteLength stays the unpadded size.
std::string GlbBuilder::Glb() const {
  json doc = gltf;
  std::string data = bin;
  while (data.size() % 4) data.push_back('\0');
  doc["buffers"] = json::array({{{"byteLength", bin.size()}}});
  std::string text = doc.dump();
  while (text.size() % 4) text.push_back(' ');
  std::string out = "glTF";
  Put32(out, 2);
  // The total counts the 12-byte file header and an 8-byte header for each chunk: 100 bytes of
  // text and 8 of data make 136.
  Put32(out, static_cast<std::uint32_t>(12 + 8 + text.size() + 8 + data.size()));
  Put32(out, static_cast<std::uint32_t>(text.size()));
  Put32(out, 0x4E4F534A);  // "JSON"
  out += text;
  Put32(out, static_cast<std::uint32_t>(data.size()));
  Put32(out, 0x004E4942);  // "BIN\0"
  out += data;
  return out;
}

// The same document as a single text file, with the buffer embedded as a data URI, so no padding
// is needed.
std::string GlbBuilder::Gltf() const {
  json doc = gltf;
  doc["buffers"] = json::array({{{"byteLength", bin.size()},
                                 {"uri", "data:application/octet-stream;base64," + Base64(bin)}}});
  return doc.dump(1);
}

GlbBuilder GlbBuilder::SkinnedStrip() {
  GlbBuilder b;
  const int positions = b.AddFloats(
      {-0.5f, 0, 0, 0.5f, 0, 0, -0.5f, 1, 0, 0.5f, 1, 0, -0.5f, 2, 0, 0.5f, 2, 0}, "VEC3");
  const int normals = b.AddFloats({0, 0, 1, 0, 0, 1, 0, 0, 1, 0, 0, 1, 0, 0, 1, 0, 0, 1}, "VEC3");
  const int uvs = b.AddFloats({0, 1, 1, 1, 0, 0.5f, 1, 0.5f, 0, 0, 1, 0}, "VEC2");
  // Numbers index the skin's joint list, not the nodes: 0 is Root and 1 is Tip. With the weights
  // below, the bottom pair of vertices follows Root, the middle pair both equally and the top pair
  // Tip.
  const int joints =
      b.AddJoints({0, 1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0});
  const int weights = b.AddFloats(
      {1, 0, 0, 0, 1, 0, 0, 0, 0.5f, 0.5f, 0, 0, 0.5f, 0.5f, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0}, "VEC4");
  const int indices = b.AddIndices({0, 1, 2, 2, 1, 3, 2, 3, 4, 4, 3, 5});
  // Joint space from mesh space: Root sits at the origin, Tip at y = 1.
  const int binds = b.AddFloats({1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0,  0, 1,  //
                                 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, -1, 0, 1},
                                "MAT4");
  b.gltf["meshes"] = json::array({{{"name", "strip"},
                                   {"primitives", json::array({{{"attributes",
                                                                 {{"POSITION", positions},
                                                                  {"NORMAL", normals},
                                                                  {"TEXCOORD_0", uvs},
                                                                  {"JOINTS_0", joints},
                                                                  {"WEIGHTS_0", weights}}},
                                                                {"indices", indices},
                                                                {"material", 0}}})}}});
  b.gltf["materials"] = json::array(
      {{{"name", "skin"},
        {"pbrMetallicRoughness", {{"baseColorFactor", {1, 0.5, 0.25, 1}}}},
        {"extras", {{"shader", "Quill/Entity"}, {"floats", {{"_Bing_power", 0.25}}}}}}});
  // Order matters: children, skin joints, scene roots and animation targets all refer to these
  // nodes by position, with Root at 2 and Tip at 3.
  b.gltf["nodes"] = json::array({
      {{"name", "Body"}, {"mesh", 0}, {"skin", 0}},
      {{"name", "Armature"}, {"children", {2}}},
      {{"name", "Root"}, {"children", {3}}},
      {{"name", "Tip"}, {"translation", {0, 1, 0}}},
  });
  // Joints must be in the same order as the matrices. These are stored by column, so the -1 in the
  // second one is a shift in y.
  b.gltf["skins"] = json::array({{{"joints", {2, 3}}, {"inverseBindMatrices", binds}}});
  b.gltf["scenes"] = json::array({{{"nodes", {0, 1}}}});
  b.gltf["scene"] = 0;
  // swim: Tip turns about z from 0 to 90 degrees over a second (linear), Root steps in x.
  const float s = 0.70710678f;
  const int swimTimes = b.AddFloats({0, 1}, "SCALAR");
  const int swimTurn = b.AddFloats({0, 0, 0, 1, 0, 0, s, s}, "VEC4");
  const int stepTimes = b.AddFloats({0, 0.5f}, "SCALAR");
  const int steps = b.AddFloats({0, 0, 0, 2, 0, 0}, "VEC3");
  // hit: Root scales 1 -> 2 over half a second on a cubic spline with zero tangents.
  const int hitTimes = b.AddFloats({0, 0.5f}, "SCALAR");
  // Two keys of three vectors each: in-tangent, value, out-tangent. That makes 6 elements for 2
  // times.
  const int hitScale = b.AddFloats({0, 0, 0, 1, 1, 1, 0, 0, 0, 0, 0, 0, 2, 2, 2, 0, 0, 0}, "VEC3");
  // The first sampler names no interpolation, which in glTF means linear.
  b.gltf["animations"] = json::array({
      {{"name", "swim"},
       {"samplers",
        json::array({{{"input", swimTimes}, {"output", swimTurn}},
                     {{"input", stepTimes}, {"output", steps}, {"interpolation", "STEP"}}})},
       {"channels",
        json::array({{{"sampler", 0}, {"target", {{"node", 3}, {"path", "rotation"}}}},
                     {{"sampler", 1}, {"target", {{"node", 2}, {"path", "translation"}}}}})}},
      {{"name", "hit"},
       {"samplers",
        json::array(
            {{{"input", hitTimes}, {"output", hitScale}, {"interpolation", "CUBICSPLINE"}}})},
       {"channels", json::array({{{"sampler", 0}, {"target", {{"node", 2}, {"path", "scale"}}}}})}},
  });
  return b;
}

}  // namespace quill::testing
