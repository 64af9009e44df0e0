#pragma once
// The world's shaders by name: the four the engine's materials name (unlit textured, the
// entity shader, lightmapped, normal-mapped) and any a caller defines, each compiled on
// first use in a plain and a GPU-skinning variant. A shader that does not compile or link
// is logged once with the driver's words, and its objects are drawn with the plain unlit
// shader instead; a name nobody defined is logged once the same way.

#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "render/DrawItem.h"
#include "render/ShaderProgram.h"

namespace quill::render {

// What the texture unit of a sampler holds when the draw item gives no texture.
enum class DefaultTexture { kWhite, kFlatNormal, kGrey };

struct ShaderDefinition {
  // GLSL ES 3.00 bodies without the #version line; "#define SKINNED" comes before them in
  // the skinning variant. An empty vertex body takes the world's common one (README).
  std::string vertex;
  std::string fragment;
  // The values a draw item may set; those it leaves out take these.
  std::vector<ShaderProperty> defaults;
  std::vector<std::pair<std::string, DefaultTexture>> samplers;
};

class ShaderLibrary {
 public:
  ShaderLibrary();

  // Adds or replaces a shader; programs compiled from the old definition are dropped.
  void Define(const std::string& name, ShaderDefinition definition);
  bool Has(const std::string& name) const { return definitions_.count(name) > 0; }

  struct Compiled {
    ShaderProgram* program = nullptr;
    const ShaderDefinition* definition = nullptr;
  };
  // The program for `name` (the plain shader's when it cannot be had; null program only
  // when not even that one compiles).
  Compiled Get(const std::string& name, bool skinned);
  // Drops every program; `contextAlive` false when the context went with them.
  void Reset(bool contextAlive);

  // The UI's program (screen pixels in, texture times vertex colour out).
  ShaderProgram* ui();

 private:
  struct Variant {
    std::unique_ptr<ShaderProgram> program;
    bool failed = false;
  };
  Variant& Build(const std::string& name, bool skinned);

  std::map<std::string, ShaderDefinition> definitions_;
  std::map<std::pair<std::string, bool>, Variant> variants_;
  Variant ui_;
};

}  // namespace quill::render
