#pragma once
// Finds and reads script files for a Lua state. The base loader searches the folders added
// with AddSearchPath, in order; the host's loader puts its own folders in front.

#include <optional>
#include <string>
#include <vector>

namespace quill::lua {

struct ScriptSource {
  std::string text;  // source or LuaJIT bytecode
  std::string path;  // where it was found, for messages and chunk names
};

class ScriptLoader {
 public:
  virtual ~ScriptLoader() = default;

  void AddSearchPath(const std::string& dir);
  const std::vector<std::string>& SearchPaths() const { return searchPaths_; }

  // "Main" and "Main.lua" both name the file "Main.lua"; module names with dots
  // ("Net.HttpConfig") name "Net/HttpConfig.lua".
  static std::string FileName(const std::string& name);
  // The script `name`, or nothing when no folder has it.
  std::optional<ScriptSource> Read(const std::string& name) const;
  // Why `name` was not found, for messages: the folders searched, and a script whose name
  // differs only in letter case ("main.lua" for "Main.lua").
  std::string DescribeMissing(const std::string& name) const;
  // The platform folder name that the loader reports.
  virtual std::string PlatformFolder() const { return "Linux"; }

 protected:
  // The places to look for `file`, in order.
  virtual std::vector<std::string> Candidates(const std::string& file) const;
  static std::optional<std::string> ReadWhole(const std::string& path);

 private:
  std::vector<std::string> searchPaths_;
};

}  // namespace quill::lua
