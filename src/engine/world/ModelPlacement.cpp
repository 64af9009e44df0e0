/*
 * Turns a template object that names a model into plain template JSON: the model's node tree as
 * children, renderer components on the nodes and a clip player on the object. Expand handles
 * template children before their parent; at a placing object it builds the nodes through NodesOf
 * and NodeJson, adds an Animator or Animation, lets ApplyPart change single nodes, and last
 * removes the placement keys. Meshes, materials, clips and controllers enter the JSON as
 * SharedRefs keys, not as data. Bad input throws std::invalid_argument, which can leave the tree
 * partly expanded.
 */
#include "engine/world/ModelPlacement.h"

#include <stdexcept>

#include "engine/world/SharedRefs.h"

namespace quill::engine {

namespace {

using nlohmann::json;

json Vec(Vector3 v) {
  return json::array({v.x, v.y, v.z});
}

json NodeJson(const Model& model, int index, SharedRefs& refs) {
  const ModelNode& node = model.nodes[static_cast<std::size_t>(index)];
  json out = {{"name", node.name},
              {"transform",
               {{"localPosition", Vec(node.localPosition)},
                {"localEulerAngles", Vec(node.localRotation.eulerAngles())},
                {"localScale", Vec(node.localScale)}}}};
  json components = json::array();
  if (node.mesh) {
    json materials = json::array();
    for (const auto& m : node.materials) materials.push_back(refs.Key(m));
    if (node.skin >= 0) {
      const ModelSkin& skin = model.skins[static_cast<std::size_t>(node.skin)];
      json bones = json::array();
      // Bones are paths from the mesh's own node, kept in joint order because bone weights name
      // joints by index. From Fish/Body to Fish/Armature/Hip the entry is "../Armature/Hip".
      for (int j : skin.joints) bones.push_back(model.RelativePath(index, j));
      json fields = {{"mesh", refs.Key(node.mesh)}, {"materials", materials}, {"bones", bones}};
      // A skin that names no skeleton takes its first joint as the root bone.
      const int root = skin.skeleton >= 0 ? skin.skeleton : skin.joints.front();
      fields["rootBone"] = model.RelativePath(index, root);
      components.push_back({{"type", "SkinnedMeshRenderer"}, {"fields", fields}});
    } else {
      components.push_back({{"type", "MeshFilter"}, {"fields", {{"mesh", refs.Key(node.mesh)}}}});
      components.push_back({{"type", "MeshRenderer"}, {"fields", {{"materials", materials}}}});
    }
  }
  out["components"] = components;
  json children = json::array();
  for (int c : node.children) children.push_back(NodeJson(model, c, refs));
  out["children"] = children;
  return out;
}

// Walks down from node one name at a time, taking the first child that matches, and returns null
// at the first name not found. "Armature/Hip" is cut into the step "Armature" and the rest "Hip";
// the next step finds no slash and empties path, which ends the loop.
json* FindPart(json& node, std::string_view path) {
  json* at = &node;
  while (!path.empty()) {
    const std::size_t slash = path.find('/');
    const std::string_view step = path.substr(0, slash);
    path = slash == std::string_view::npos ? std::string_view() : path.substr(slash + 1);
    // Extra slashes are ignored, so "/Armature//Hip" means "Armature/Hip".
    if (step.empty()) continue;
    json* next = nullptr;
    for (json& child : (*at)["children"]) {
      if (child.value("name", std::string()) == step) {
        next = &child;
        break;
      }
    }
    if (!next) return nullptr;
    at = next;
  }
  return at;
}

void ApplyPart(json& node, const json& part, const std::string& where) {
  if (!part.is_object() || !part.contains("path") || !part["path"].is_string())
    throw std::invalid_argument(where + ": each part is an object with a \"path\"");
  const std::string path = part["path"].get<std::string>();
  json* target = FindPart(node, path);
  // An empty path leads back to the placing object, which is not a part of the model and is
  // refused too.
  if (!target || target == &node)
    throw std::invalid_argument(where + ": the model has no part \"" + path + "\"");
  for (const auto& [key, value] : part.items()) {
    if (key == "path") continue;
    // Replaced whole, not merged: a "transform" with only localPosition drops the model's angles
    // and scale from the node.
    if (key == "active" || key == "transform") {
      (*target)[key] = value;
    } else if (key == "components" || key == "children") {
      if (!value.is_array())
        throw std::invalid_argument(where + ": \"" + key + "\" must be an array");
      // New items go after those the node has. Later parts search the changed tree, so they can
      // name a child that an earlier part added.
      json& list = (*target)[key];
      if (!list.is_array()) list = json::array();
      for (const json& item : value) list.push_back(item);
    } else {
      throw std::invalid_argument(where + ": unknown part key \"" + key +
                                  "\" (path, active, transform, components, children)");
    }
  }
}

std::string Text(const json& node, const char* key, const std::string& where) {
  // The key must be present, since reading a missing key of a const json is undefined; callers
  // test contains first.
  const json& v = node[key];
  if (!v.is_string() || v.get<std::string>().empty())
    throw std::invalid_argument(where + ": \"" + key + "\" must name an asset");
  return v.get<std::string>();
}

}  // namespace

bool ModelPlacement::MayPlace(std::string_view text) {
  // Searches the raw text for the quoted words, so a value as in {"name": "model"} matches too;
  // Expand then finds no "model" key and changes nothing.
  for (std::string_view key : {"\"model\"", "\"controller\"", "\"parts\""}) {
    if (text.find(key) != std::string_view::npos) return true;
  }
  return false;
}

json ModelPlacement::NodesOf(const Model& model) {
  SharedRefs& refs = SharedRefs::Instance();
  json roots = json::array();
  for (int r : model.roots) roots.push_back(NodeJson(model, r, refs));
  return roots;
}

void ModelPlacement::Expand(json& node, const FindModel& findModel,
                            const FindController& findController, const std::string& where) {
  if (!node.is_object()) return;
  const bool places = node.contains("model");
  for (const char* key : {"controller", "animation", "parts"}) {
    if (node.contains(key) && !places)
      throw std::invalid_argument(where + ": \"" + key + "\" needs a \"model\" beside it");
  }
  // Runs before the model's nodes are added, so it visits only children written in the template.
  if (node.contains("children") && node["children"].is_array()) {
    for (std::size_t i = 0; i < node["children"].size(); ++i) {
      Expand(node["children"][i], findModel, findController,
             where + "/children[" + std::to_string(i) + "]");
    }
  }
  if (!places) return;
  const std::string modelName = Text(node, "model", where);
  const ModelAsset* asset = findModel(modelName);
  if (!asset)
    throw std::invalid_argument(where + " places the model \"" + modelName +
                                "\", which is not among its assets");
  const Model& model = *asset->model();
  SharedRefs& refs = SharedRefs::Instance();
  json children = NodesOf(model);
  if (node.contains("children")) {
    if (!node["children"].is_array())
      throw std::invalid_argument(where + ": \"children\" must be an array");
    // The model's roots come first, so a part path finds them before a template child of the same
    // name.
    for (const json& c : node["children"]) children.push_back(c);
  }
  node["children"] = children;
  if (!node.contains("components")) node["components"] = json::array();
  if (!node["components"].is_array())
    throw std::invalid_argument(where + ": \"components\" must be an array");
  json clips = json::array();
  for (const auto& c : model.clips) clips.push_back(refs.Key(c));
  if (node.contains("controller")) {
    const std::string name = Text(node, "controller", where);
    const AnimatorControllerAsset* controller = findController(name);
    if (!controller)
      throw std::invalid_argument(where + " names the controller \"" + name +
                                  "\", which is not among its assets");
    // Clips are matched by name here, so a controller that does not fit the model fails during
    // expansion.
    for (const std::string& clip : controller->controller()->ClipNames()) {
      if (!model.FindClip(clip))
        throw std::invalid_argument(where + ": the controller \"" + name + "\" plays the clip \"" +
                                    clip + "\", which the model \"" + modelName +
                                    "\" does not have");
    }
    node["components"].push_back(
        {{"type", "Animator"},
         {"fields", {{"controller", refs.Key(controller->controller())}, {"clips", clips}}}});
  } else if (!model.clips.empty() && !(node.contains("animation") && node["animation"] == false)) {
    // Reached for a model with clips and no controller, unless "animation" is false; when it is
    // absent, the player gets only its clips.
    json fields = node.contains("animation") ? node["animation"] : json::object();
    if (!fields.is_object())
      throw std::invalid_argument(where +
                                  ": \"animation\" is an object of clip player fields, or false");
    // Overwrites any "clips" the template gave, so the player lists exactly the model's clips.
    fields["clips"] = clips;
    node["components"].push_back({{"type", "Animation"}, {"fields", fields}});
  }
  // Parts come after the children are in place, because their paths are looked up in the expanded
  // tree.
  if (node.contains("parts")) {
    if (!node["parts"].is_array())
      throw std::invalid_argument(where + ": \"parts\" must be an array");
    for (std::size_t i = 0; i < node["parts"].size(); ++i)
      ApplyPart(node, node["parts"][i], where + "/parts[" + std::to_string(i) + "]");
  }
  // Erased last, since the steps above still read them.
  for (const char* key : {"model", "controller", "animation", "parts"}) node.erase(key);
}

}  // namespace quill::engine
