#pragma once
// The index of a bundle (its entry "bundle.json"): the bundle's name and every asset with
// its kind, its file in the archive and the values its kind needs. Parse checks the whole
// index (kinds, names, file references inside the archive, numbers in range), so that a
// bundle that loaded has only faults of decoding left.

#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/assets/Asset.h"
#include "engine/assets/BundleAssetRecord.h"

namespace quill::engine {

class BundleArchive;

struct BundleIndex {
  static constexpr std::string_view kEntryName = "bundle.json";
  static constexpr std::string_view kFormat = "quill-bundle/1";

  std::string name;
  std::vector<BundleAssetRecord> assets;

  // Throws BundleError naming the fault.
  static BundleIndex Parse(std::string_view json, const BundleArchive& archive);
  nlohmann::json ToJson() const;
};

}  // namespace quill::engine
