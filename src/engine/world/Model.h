#pragma once
// A model as read from a glTF 2.0 file, in the engine's conventions (left-handed: x is
// mirrored, triangles wound the other way; texture v growing upwards): its node tree,
// meshes (one Mesh a glTF mesh, a sub-mesh a primitive; a skinned node gets the mesh with
// its skin's bind poses), materials, textures, skins and clips. A Model is a shared value:
// the GameObjects placed from it share its meshes, materials and clips.

#include <memory>
#include <string>
#include <vector>

#include "engine/assets/Sprite.h"
#include "engine/math/Quaternion.h"
#include "engine/math/Vector3.h"
#include "engine/world/AnimationClip.h"
#include "engine/world/Material.h"
#include "engine/world/Mesh.h"

namespace quill::engine {

struct ModelNode {
  std::string name;  // unique among its siblings
  int parent = -1;   // -1: a root of the model
  std::vector<int> children;
  Vector3 localPosition;
  Quaternion localRotation;
  Vector3 localScale = Vector3::one();
  std::shared_ptr<Mesh> mesh;                        // none for a plain node
  std::vector<std::shared_ptr<Material>> materials;  // one a sub-mesh
  int skin = -1;
};

struct ModelSkin {
  std::string name;
  std::vector<int> joints;  // node indices, in joint order
  int skeleton = -1;        // the common root the file names, if any
};

struct Model {
  std::string name;
  std::vector<ModelNode> nodes;
  std::vector<int> roots;  // in order
  std::vector<ModelSkin> skins;
  std::vector<std::shared_ptr<Material>> materials;
  std::vector<std::shared_ptr<const Texture>> textures;  // by glTF image
  std::vector<std::shared_ptr<AnimationClip>> clips;
  // What was left out (an unsupported image, a morph-target channel...), for the log.
  std::vector<std::string> warnings;

  // The path from the model's placing object to a node ("Armature/Hip/Spine").
  std::string PathOf(int node) const;
  // The path from node `from` to node `to` (ObjectPaths form).
  std::string RelativePath(int from, int to) const;
  int jointCount() const;
  const AnimationClip* FindClip(std::string_view clipName) const;
};

}  // namespace quill::engine
