#pragma once
// The engine's global lighting state that baked scenes rely on: the lightmap mode and the
// list of lightmaps that renderers index into.

#include <vector>

#include "engine/assets/Texture2D.h"
#include "engine/runtime/Singletion.h"
#include "engine/scene/Object.h"

namespace quill::engine {

enum class LightmapsMode { kNonDirectional = 0, kCombinedDirectional = 1 };

struct LightmapData {
  Handle<Texture2D> lightmapColor;
  Handle<Texture2D> lightmapDir;
};

class LightmapSettings : public Singletion<LightmapSettings> {
 public:
  LightmapsMode lightmapsMode = LightmapsMode::kNonDirectional;
  std::vector<LightmapData> lightmaps;
};

}  // namespace quill::engine
