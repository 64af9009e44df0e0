/*
 * Finds the folder from the running program's real path, so neither the working directory nor a
 * link used to start it matters; nothing when that path cannot be read.
 */
#include "HostResources.h"

namespace quill::app {

namespace fs = std::filesystem;

std::optional<fs::path> HostResourcesFolder() {
  std::error_code ec;
  const fs::path program = fs::read_symlink("/proc/self/exe", ec);
  if (ec) return std::nullopt;
  for (const fs::path& candidate :
       {program.parent_path() / "host-resources",
        program.parent_path().parent_path() / "share" / "quill" / "host-resources"}) {
    if (fs::is_directory(candidate, ec)) return candidate;
  }
  return std::nullopt;
}

}  // namespace quill::app
