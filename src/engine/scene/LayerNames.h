#pragma once
// Names of the 32 layers: the engine's built-in ones ("Default" 0, "TransparentFX" 1,
// "Ignore Raycast" 2, "Water" 4, "UI" 5) and those a game names for itself (8..31).

#include <array>
#include <string>
#include <string_view>

#include "engine/runtime/Singletion.h"

namespace quill::engine {

class LayerNames : public Singletion<LayerNames> {
 public:
  LayerNames();
  // -1 for a name no layer has.
  int NameToLayer(std::string_view name) const;
  // Empty for an unnamed layer or a number outside 0..31.
  std::string LayerToName(int layer) const;
  // Names a user layer (8..31); false, with a warning, for another number.
  bool SetName(int layer, std::string name);

 private:
  std::array<std::string, 32> names_;
};

}  // namespace quill::engine
