#pragma once
// Builds resource bundles and their manifest from an ordinary folder tree, so that nobody
// writes a bundle by hand (the tool quill-pack, the tests and the sample's build use it).
//
// Every folder below src that holds a "bundle.json" is a bundle; its files and those of
// its sub-folders (down to the next bundle folder) are the bundle's assets, named as
// AssetFileRules says. The bundle's name is the folder's path below src in lower case,
// (or the "name" bundle.json gives), with "." + variant when bundle.json names one:
//   { "name": "art", "variant": "hd", "dependencies": ["base/fonts"] }   (all optional)
// The manifest bundle, named manifestName, lists every bundle's dependencies and the
// bundles with variants. Output files are written to a temporary name and renamed.

#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

namespace quill::engine {

class BundlePacker {
 public:
  struct Result {
    std::vector<std::string> bundles;  // names written, in order
    std::vector<std::string> warnings;
  };

  // Throws std::runtime_error naming the file at fault; nothing half-written stays.
  static Result Pack(const std::filesystem::path& src, const std::filesystem::path& out,
                     const std::string& manifestName = "StreamingAssets");
};

}  // namespace quill::engine
