/*
 * Keeps layer names in an array indexed by layer number, so naming is an indexed write and lookup
 * by name is a scan from 0 in which the lowest match wins.
 */
#include "engine/scene/LayerNames.h"

#include "engine/runtime/Log.h"

namespace quill::engine {

LayerNames::LayerNames() {
  names_[0] = "Default";
  names_[1] = "TransparentFX";
  names_[2] = "Ignore Raycast";
  names_[4] = "Water";
  names_[5] = "UI";
}

int LayerNames::NameToLayer(std::string_view name) const {
  // Unnamed layers hold empty strings, so an empty name would otherwise match layer 3.
  if (name.empty()) return -1;
  for (std::size_t i = 0; i < names_.size(); ++i) {
    if (names_[i] == name) return static_cast<int>(i);
  }
  return -1;
}

std::string LayerNames::LayerToName(int layer) const {
  return layer >= 0 && layer < 32 ? names_[static_cast<std::size_t>(layer)] : std::string();
}

bool LayerNames::SetName(int layer, std::string name) {
  // Layers 0 to 7 are refused even where they have no name, such as 3.
  if (layer < 8 || layer > 31) {
    LogWarning("Layer " + std::to_string(layer) + " cannot be named; layers 8 to 31 can");
    return false;
  }
  names_[static_cast<std::size_t>(layer)] = std::move(name);
  return true;
}

}  // namespace quill::engine
