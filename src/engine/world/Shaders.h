#pragma once
// The shaders a material may name: the renderer knows exactly these. Each reads the
// properties listed; a property a material does not carry reads as its default.
//
//   "Quill/Unlit"        _MainTex (uv, _MainTex_ST) x _Color x vertex colour; no light.
//   "Quill/Entity"       game entities: _MainTex x _Color x vertex colour, then x the
//                        colour "_Tex_Color" (white: unchanged) and mixed toward an icy
//                        look by the float "_Bing_power" (0 none .. 1 frozen).
//   "Quill/Lightmapped"  _MainTex x _Color, x the renderer's lightmap (lightmapIndex,
//                        lightmapScaleOffset) read through the second coordinates uv2.
//   "Quill/Bumped"       _MainTex through uv, lit through the normal map "_BumpMap" read
//                        through the second coordinates uv2 (as combined meshes carry it).
//
// Materials whose render queue is kTransparentQueue or above are blended back to front.

#include <array>
#include <string_view>

namespace quill::engine {

struct Shaders {
  static constexpr std::string_view kUnlit = "Quill/Unlit";
  static constexpr std::string_view kEntity = "Quill/Entity";
  static constexpr std::string_view kLightmapped = "Quill/Lightmapped";
  static constexpr std::string_view kBumped = "Quill/Bumped";
  static constexpr std::array<std::string_view, 4> kAll = {kUnlit, kEntity, kLightmapped, kBumped};

  static constexpr int kGeometryQueue = 2000;
  static constexpr int kAlphaTestQueue = 2450;
  static constexpr int kTransparentQueue = 3000;

  static bool IsKnown(std::string_view name) {
    for (std::string_view s : kAll) {
      if (s == name) return true;
    }
    return false;
  }
};

}  // namespace quill::engine
