#pragma once
// Models placed by templates. A template object may carry, besides the usual keys:
//
//   "model": "fish"            a model asset of the same bundle (or folder of built-in
//                              resources): its node tree becomes the object's first
//                              children, meshes as MeshFilter + MeshRenderer or as a
//                              SkinnedMeshRenderer whose bones are the skin's joint objects;
//   "controller": "fish"       an Animator on the object with that controller, its states
//                              playing the model's clips by name; without it, a model with
//                              clips gets an Animation (clip player) with all of them;
//   "animation": {...}         fields of that Animation ("clip", "wrapMode", "wrapModes",
//                              "playAutomatically"), or false for no player at all;
//   "parts": [ { "path": "Armature/Hip/Head", "active": true, "transform": {...},
//                "components": [...], "children": [...] } ]
//                              the model's parts named by their path below the object:
//                              components and children are added to them, "active" and
//                              "transform" replace theirs.
//
// Parts keep their names from the model, since bones and clips find them by path. The
// expansion happens when the template is loaded, so the result is an ordinary template.

#include <functional>
#include <string>

#include <nlohmann/json.hpp>

#include "engine/world/Model.h"
#include "engine/world/ModelAsset.h"

namespace quill::engine {

struct ModelPlacement {
  using FindModel = std::function<const ModelAsset*(const std::string& name)>;
  using FindController = std::function<const AnimatorControllerAsset*(const std::string& name)>;

  // Whether a template text places a model anywhere (a cheap test before parsing).
  static bool MayPlace(std::string_view text);
  // Expands every placement in the tree. Throws std::invalid_argument naming the place.
  static void Expand(nlohmann::json& node, const FindModel& findModel,
                     const FindController& findController, const std::string& where);
  // The template objects of a model's roots and their subtrees.
  static nlohmann::json NodesOf(const Model& model);
};

}  // namespace quill::engine
