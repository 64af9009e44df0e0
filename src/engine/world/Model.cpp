/*
 * Walks the flat node array by parent index to build paths between nodes, and looks up clips and
 * joint counts. Parent -1 ends each walk and stands for the object the model is placed under.
 */
#include "engine/world/Model.h"

#include <algorithm>

namespace quill::engine {

std::string Model::PathOf(int node) const {
  // Collected from the node upwards, hence the reverse pass below; a negative node gives an empty
  // path.
  std::vector<const std::string*> parts;
  for (int n = node; n >= 0; n = nodes[static_cast<std::size_t>(n)].parent)
    parts.push_back(&nodes[static_cast<std::size_t>(n)].name);
  std::string path;
  for (auto it = parts.rbegin(); it != parts.rend(); ++it) {
    if (!path.empty()) path += '/';
    path += **it;
  }
  return path;
}

// From Fish/Body to Fish/Armature/Hip, up is Body, Fish, -1 and down gathers Hip, Armature before
// meeting Fish; one ".." and the reversed names give "../Armature/Hip".
std::string Model::RelativePath(int from, int to) const {
  std::vector<int> up;  // from and its ancestors, then -1 (the placing object)
  for (int n = from; n >= 0; n = nodes[static_cast<std::size_t>(n)].parent) up.push_back(n);
  // Lets two roots meet, so root A reaches root B by "../B".
  up.push_back(-1);
  std::vector<int> down;
  int meet = -1;
  for (int n = to;; n = nodes[static_cast<std::size_t>(n)].parent) {
    if (std::find(up.begin(), up.end(), n) != up.end()) {
      meet = n;
      break;
    }
    down.push_back(n);
    if (n < 0) break;
  }
  std::string path;
  for (int n = from; n != meet && n >= 0; n = nodes[static_cast<std::size_t>(n)].parent)
    path += path.empty() ? ".." : "/..";
  for (auto it = down.rbegin(); it != down.rend(); ++it) {
    if (*it < 0) continue;
    if (!path.empty()) path += '/';
    path += nodes[static_cast<std::size_t>(*it)].name;
  }
  return path;
}

int Model::jointCount() const {
  // A joint used by two skins counts twice.
  int n = 0;
  for (const ModelSkin& s : skins) n += static_cast<int>(s.joints.size());
  return n;
}

const AnimationClip* Model::FindClip(std::string_view clipName) const {
  for (const auto& c : clips) {
    if (c->name == clipName) return c.get();
  }
  return nullptr;
}

}  // namespace quill::engine
