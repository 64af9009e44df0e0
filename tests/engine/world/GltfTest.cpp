/*
 * Checks that glTF bytes load into a Model in the engine's own terms, and that faulty bytes are
 * refused. The tests take the skinned strip GlbBuilder makes, change its JSON or its binary
 * buffer, and give the result to GltfLoader::Load under a short name. A fault that spoils the file
 * must come back as a ModelError quoting that name, while content that merely cannot be drawn is
 * dropped and noted in the model's warnings. Edits count only when made before Glb() or Gltf()
 * writes the builder out.
 */
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>

#include <gtest/gtest.h>

#include "WorldTestSupport.h"
#include "engine/world/Shaders.h"

namespace quill::engine {
namespace {

using nlohmann::json;
using testing::GlbBuilder;

TEST(Gltf, TheSkinnedAnimatedStripReadsWithItsJointsClipsAndMaterial) {
  testing::WorldScene scene;
  const GlbBuilder strip = GlbBuilder::SkinnedStrip();
  for (const std::string& bytes : {strip.Glb(), strip.Gltf()}) {
    std::shared_ptr<Model> model = GltfLoader::Load(bytes, "strip");
    EXPECT_TRUE(model->warnings.empty());
    EXPECT_EQ(model->jointCount(), 2);
    ASSERT_EQ(model->clips.size(), 2u);
    EXPECT_EQ(model->clips[0]->name, "swim");
    EXPECT_FLOAT_EQ(model->clips[0]->length(), 1.0f);
    EXPECT_EQ(model->clips[1]->name, "hit");
    EXPECT_FLOAT_EQ(model->clips[1]->length(), 0.5f);
    ASSERT_EQ(model->roots.size(), 2u);
    EXPECT_EQ(model->PathOf(3), "Armature/Root/Tip");
    // Nodes keep the file's numbering: 0 is Body, 3 is Tip. The two meet only at the model itself,
    // so the path climbs one step out of Body and goes down through Armature.
    EXPECT_EQ(model->RelativePath(0, 3), "../Armature/Root/Tip");

    const ModelNode& body = model->nodes[0];
    ASSERT_TRUE(body.mesh);
    const Mesh& mesh = *body.mesh;
    EXPECT_EQ(mesh.vertexCount(), 6u);
    // Three indices to a triangle: the strip's two quads split into four triangles, which makes
    // 12.
    EXPECT_EQ(mesh.triangles().size(), 12u);
    EXPECT_EQ(mesh.bindposes.size(), 2u);
    EXPECT_TRUE(mesh.IsConsistent());
    // x mirrored into the engine's left-handed space, v counted from the bottom.
    EXPECT_EQ(mesh.vertices[1], Vector3(-0.5f, 0, 0));
    EXPECT_EQ(mesh.uv[0], Vector2(0, 0));
    EXPECT_EQ(mesh.normals[0], Vector3(0, 0, 1));
    // ... with the triangles turned so the same side still faces the viewer.
    EXPECT_EQ(mesh.GetTriangles(0)[1], 2u);
    EXPECT_FLOAT_EQ(mesh.boneWeights[2].weights[1], 0.5f);
    // A bind pose takes a vertex into its joint's space. Tip rests at y = 1, so its matrix moves
    // by -1.
    EXPECT_EQ(mesh.bindposes[1].GetPosition(), Vector3(0, -1, 0));

    ASSERT_EQ(body.materials.size(), 1u);
    const Material& material = *body.materials[0];
    EXPECT_EQ(material.shader(), Shaders::kEntity);
    EXPECT_EQ(material.color(), Color(1, 0.5f, 0.25f, 1));
    EXPECT_FLOAT_EQ(material.GetFloat("_Bing_power"), 0.25f);
    EXPECT_TRUE(material.HasProperty("_Tex_Color"));
  }
}

TEST(Gltf, NodeRotationsAndTranslationsAreMirroredIntoTheEngine) {
  testing::WorldScene scene;
  GlbBuilder b = GlbBuilder::SkinnedStrip();
  // Sine and cosine of 45 degrees, half the angle turned, as a quaternion holds them.
  const float s = std::sqrt(0.5f);
  b.gltf["nodes"][1]["translation"] = {1, 2, 3};
  b.gltf["nodes"][1]["rotation"] = {0, s, 0, s};  // 90 degrees about y
  auto model = GltfLoader::Load(b.Glb(), "m");
  EXPECT_EQ(model->nodes[1].localPosition, Vector3(-1, 2, 3));
  // Mirroring x turns a rotation about y the other way.
  testing::ExpectNear(model->nodes[1].localRotation * Vector3(1, 0, 0), Vector3(0, 0, 1));
  // A node matrix reads as the same transform.
  b.gltf["nodes"][1].erase("translation");
  b.gltf["nodes"][1].erase("rotation");
  // glTF lists a matrix column by column: the first four numbers send x to -z, the quarter turn
  // about y, and the last four hold the translation. A node gives either a matrix or separate
  // parts, hence the two erased keys.
  b.gltf["nodes"][1]["matrix"] = {0, 0, -1, 0, 0, 1, 0, 0, 1, 0, 0, 0, 1, 2, 3, 1};
  auto fromMatrix = GltfLoader::Load(b.Glb(), "m");
  EXPECT_EQ(fromMatrix->nodes[1].localPosition, Vector3(-1, 2, 3));
  testing::ExpectNear(fromMatrix->nodes[1].localRotation * Vector3(1, 0, 0), Vector3(0, 0, 1));
}

// One fault at a time in an otherwise good file: each is refused with a message naming it.
struct BadCase {
  const char* what;
  // Gets a fresh strip, edits it or ignores it, and returns the bytes to load.
  std::function<std::string(GlbBuilder&)> make;
  // Has to occur somewhere in the error's text; the words around it are free to change.
  const char* message;
};

std::string Glb(GlbBuilder& b) {
  return b.Glb();
}

// Overwrites one float of the binary buffer, which the JSON edits cannot reach. byteOffset + 4
// must stay within the buffer; memcpy takes an offset of any alignment.
void PutFloat(GlbBuilder& b, std::size_t byteOffset, float value) {
  std::memcpy(b.bin.data() + byteOffset, &value, 4);
}

TEST(Gltf, BadFilesAreRefusedWithTheirFault) {
  testing::WorldScene scene;
  // The first two cuts follow the GLB layout, a 12-byte file header and then an 8-byte chunk
  // header: 16 bytes end inside the chunk header, 100 bytes inside the JSON that starts at byte
  // 20.
  const std::vector<BadCase> cases = {
      {"empty", [](GlbBuilder&) { return std::string(); }, "does not read as glTF"},
      {"not glTF", [](GlbBuilder&) { return std::string("hello, world"); }, "does not read"},
      {"truncated header", [](GlbBuilder& b) { return Glb(b).substr(0, 16); }, "truncated"},
      {"truncated in the JSON", [](GlbBuilder& b) { return Glb(b).substr(0, 100); }, "truncated"},
      {"truncated in the buffer",
       [](GlbBuilder& b) {
         std::string g = Glb(b);
         return g.substr(0, g.size() - 40);
       },
       "truncated"},
      {"glTF 1",
       [](GlbBuilder& b) {
         std::string g = Glb(b);
         // The version follows the four magic bytes as a little-endian number, so changing its low
         // byte turns 2 into 1.
         g[4] = 1;
         return g;
       },
       "version 1"},
      {"index out of range",
       [](GlbBuilder& b) {
         b.AddIndices({0, 1, 99});
         // The accessor just added is the last one. The strip has vertices 0 to 5, so of its three
         // indices only 99 is wrong.
         b.gltf["meshes"][0]["primitives"][0]["indices"] = b.gltf["accessors"].size() - 1;
         return Glb(b);
       },
       "index 99 names no vertex"},
      {"accessor past its buffer view",
       [](GlbBuilder& b) {
         // Six positions of 12 bytes fill 72 bytes; a seventh would end at 84.
         b.gltf["accessors"][0]["count"] = 7;
         return Glb(b);
       },
       "reaches past the end of its buffer view"},
      {"buffer view past its buffer",
       [](GlbBuilder& b) {
         b.gltf["bufferViews"][0]["byteLength"] = 1 << 20;
         return Glb(b);
       },
       "buffer"},
      {"a billion vertices",
       [](GlbBuilder& b) {
         // The expected message is about the count itself, not the buffer view as with seven
         // elements above.
         b.gltf["accessors"][0]["count"] = 1000000000;
         return Glb(b);
       },
       "declares 1000000000 elements"},
      {"cyclic nodes",
       [](GlbBuilder& b) {
         // The strip has nodes 0 to 3, so A becomes 4 and B becomes 5, each the other's child.
         // Each has just one parent and no scene root leads to them, so neither a parent count nor
         // a walk from the roots would find the loop.
         b.gltf["nodes"].push_back({{"name", "A"}, {"children", {5}}});
         b.gltf["nodes"].push_back({{"name", "B"}, {"children", {4}}});
         return Glb(b);
       },
       "cycle"},
      {"a node with two parents",
       [](GlbBuilder& b) {
         b.gltf["nodes"][1]["children"] = {2, 3};
         return Glb(b);
       },
       "more than one node"},
      {"a node its own child",
       [](GlbBuilder& b) {
         // Tip is already Root's child, so this also gives it a second parent; the message must
         // still name the closer fault.
         b.gltf["nodes"][3]["children"] = {3};
         return Glb(b);
       },
       "of itself"},
      {"a child that does not exist",
       [](GlbBuilder& b) {
         b.gltf["nodes"][3]["children"] = {40};
         return Glb(b);
       },
       "names child 40"},
      {"NaN position",
       [](GlbBuilder& b) {
         PutFloat(b, 4, std::numeric_limits<float>::quiet_NaN());
         return Glb(b);
       },
       "not a finite number"},
      {"infinite key time",
       [](GlbBuilder& b) {
         const int times = b.gltf["animations"][0]["samplers"][0]["input"];
         const std::size_t view =
             b.gltf["accessors"][static_cast<std::size_t>(times)]["bufferView"];
         const std::size_t at = b.gltf["bufferViews"][view]["byteOffset"];
         // The second key time: four bytes past the start of the view that the sampler's input
         // leads to.
         PutFloat(b, at + 4, std::numeric_limits<float>::infinity());
         return Glb(b);
       },
       "finite"},
      {"joint beyond the skin",
       [](GlbBuilder& b) {
         b.gltf["skins"][0]["joints"] = {2};
         // Two matrices for one joint would be a second mismatch; without them the vertices' joint
         // index 1 is the only fault.
         b.gltf["skins"][0].erase("inverseBindMatrices");
         return Glb(b);
       },
       "names joint 1 of skin 0, which has 1 joints"},
      {"sparse accessor",
       [](GlbBuilder& b) {
         b.gltf["accessors"][0]["sparse"] = {
             {"count", 1},
             {"indices", {{"bufferView", 5}, {"componentType", 5123}}},
             {"values", {{"bufferView", 0}}}};
         return Glb(b);
       },
       "sparse"},
      {"wrong component type",
       [](GlbBuilder& b) {
         // Six positions of shorts still fit in the view, so the type is what must be refused, not
         // the size.
         b.gltf["accessors"][0]["componentType"] = 5123;
         return Glb(b);
       },
       "wrong component type"},
      {"external buffer",
       [](GlbBuilder& b) {
         // Written out directly, since Gltf() would embed the buffer; here the uri stays a path to
         // another file.
         json doc = b.gltf;
         doc["buffers"] =
             json::array({{{"byteLength", b.bin.size()}, {"uri", "../../secret.bin"}}});
         return doc.dump();
       },
       "does not read as glTF"},
      {"sampler that does not exist",
       [](GlbBuilder& b) {
         b.gltf["animations"][1]["channels"][0]["sampler"] = 7;
         return Glb(b);
       },
       "names sampler 7"},
      {"key values that do not match the times",
       [](GlbBuilder& b) {
         // A cubic spline stores three values a key, two tangents around the value. Read as
         // linear, the six values for two keys no longer match.
         b.gltf["animations"][1]["samplers"][0]["interpolation"] = "LINEAR";
         return Glb(b);
       },
       "values for 2 key times"},
      {"material that does not exist",
       [](GlbBuilder& b) {
         b.gltf["meshes"][0]["primitives"][0]["material"] = 3;
         return Glb(b);
       },
       "names material 3"},
      {"text file too large",
       [](GlbBuilder&) { return std::string(GltfLoader::kMaxJsonBytes + 1, ' '); }, "at most"},
  };
  for (const BadCase& c : cases) {
    // A new strip for each case, so no edit carries over to the next.
    GlbBuilder b = GlbBuilder::SkinnedStrip();
    const std::string bytes = c.make(b);
    try {
      GltfLoader::Load(bytes, "bad");
      // Does not stop the test, so the remaining cases still run.
      ADD_FAILURE() << c.what << ": loaded";
    } catch (const ModelError& e) {
      EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos)
          << c.what << ": " << e.what();
      EXPECT_NE(std::string(e.what()).find("\"bad\""), std::string::npos) << c.what;
    }
  }
}

TEST(Gltf, EveryTruncationOfAGoodFileIsRefusedCleanly) {
  testing::WorldScene scene;
  const std::string glb = GlbBuilder::SkinnedStrip().Glb();
  // Stops short of the full length, which would load. A step of 7 shares no factor with 4, so the
  // cuts fall at every offset within a four-byte word.
  for (std::size_t n = 0; n < glb.size(); n += 7) {
    EXPECT_THROW(GltfLoader::Load(glb.substr(0, n), "cut"), ModelError) << n;
  }
}

TEST(Gltf, WhatCannotBeDrawnIsLeftOutWithAWarning) {
  testing::WorldScene scene;
  GlbBuilder b = GlbBuilder::SkinnedStrip();
  // The first primitive stays good, so the mesh must survive with one submesh.
  b.gltf["meshes"][0]["primitives"].push_back(b.gltf["meshes"][0]["primitives"][0]);
  b.gltf["meshes"][0]["primitives"][1]["mode"] = 1;  // lines
  const std::string jpeg = "\xFF\xD8\xFF\xE0 not really";
  // Taken before AddAccessor appends its view, so it is the index that view will get. The image
  // refers to the view and leaves the accessor unused.
  const int view = static_cast<int>(b.gltf["bufferViews"].size());
  b.AddAccessor(jpeg.data(), jpeg.size(), jpeg.size(), "SCALAR", 5121);
  b.gltf["images"] = json::array({{{"bufferView", view}, {"mimeType", "image/jpeg"}}});
  b.gltf["textures"] = json::array({{{"source", 0}}});
  b.gltf["materials"][0]["pbrMetallicRoughness"]["baseColorTexture"] = {{"index", 0}};
  b.gltf["materials"][0]["extras"]["shader"] = "Legacy/Whatever";
  auto model = GltfLoader::Load(b.Glb(), "partial");
  EXPECT_EQ(model->nodes[0].mesh->subMeshCount(), 1u);
  EXPECT_FALSE(model->materials[0]->mainTexture());
  EXPECT_EQ(model->materials[0]->shader(), Shaders::kUnlit);
  // One warning for each of the three faults and none besides.
  ASSERT_EQ(model->warnings.size(), 3u);
  std::string all;
  for (const std::string& w : model->warnings) all += w + "\n";
  for (const char* part : {"not made of triangles", "not a PNG image", "Legacy/Whatever"})
    EXPECT_NE(all.find(part), std::string::npos) << all;
}

}  // namespace
}  // namespace quill::engine
