// Bytes of any content loaded as a resource bundle, and every asset of it decoded: a
// bundle that loads must decode or refuse each asset with an error line, never crash, and
// a manifest must answer dependency questions without endless recursion.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/assets/AssetBundle.h"
#include "engine/assets/AssetBundleManifest.h"
#include "engine/runtime/Log.h"
#include "engine/runtime/World.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static quill::engine::World world;  // the log and the asset store live in it
  static bool quiet = (world.log().SetStderrLevel(quill::engine::LogLevel::Off), true);
  (void)quiet;
  using namespace quill::engine;
  AssetBundle* bundle =
      AssetBundle::LoadFromMemory(std::vector<std::uint8_t>(data, data + size), "fuzz");
  if (!bundle) return 0;
  for (Asset* asset : bundle->LoadAllAssets()) {
    if (auto* manifest = AssetAs<AssetBundleManifest>(asset)) {
      for (const auto& name : manifest->GetAllAssetBundles()) {
        std::vector<std::string> cycle;
        manifest->GetAllDependencies(name, &cycle);
      }
    }
  }
  bundle->Unload(true);
  return 0;
}
