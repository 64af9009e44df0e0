#pragma once
// The host's script loader: scripts are plain files (never read from resource bundles),
// looked up first under luaResDir, then among the scripts built into the app package,
// then in the search paths (the hot update's script folder).

#include "lua/ScriptLoader.h"

namespace quill::host {

class LuaLoader : public lua::ScriptLoader {
 public:
  LuaLoader();
  bool beZip() const { return beZip_; }
  std::string PlatformFolder() const override;
  // The folder the script `name` would be read from, or nothing when none has it.
  std::optional<std::string> FolderOf(const std::string& name) const;

 protected:
  std::vector<std::string> Candidates(const std::string& file) const override;

 private:
  bool beZip_;  // archive mode: off, scripts are plain files
};

}  // namespace quill::host
