// quill-pack bundles <src> <out> [manifest name]: builds the resource bundles and the
// bundle manifest of a folder tree (src/engine/BUNDLES.md describes both).
#include <iostream>
#include <string>

#include "engine/BundlePacker.h"

int main(int argc, char** argv) {
  if (argc < 4 || argc > 5 || std::string(argv[1]) != "bundles") {
    std::cerr << "usage: quill-pack bundles <source folder> <output folder> [manifest name]\n";
    return 2;
  }
  try {
    auto result = quill::engine::BundlePacker::Pack(argv[2], argv[3],
                                                    argc == 5 ? argv[4] : "StreamingAssets");
    for (const std::string& w : result.warnings) std::cerr << "quill-pack: warning: " << w << "\n";
    std::cout << "quill-pack: " << result.bundles.size() << " bundles and the manifest in "
              << argv[3] << "\n";
    return 0;
  } catch (const std::exception& e) {
    std::cerr << "quill-pack: " << e.what() << "\n";
    return 1;
  }
}
