/*
 * Turns a script name into a relative file name, refuses absolute names and names with a ".."
 * part, and returns the text of the first candidate path that can be read. Read drives the rest:
 * FileName, the checks, the virtual Candidates, then ReadWhole on each path in turn.
 */
#include "lua/ScriptLoader.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace quill::lua {

void ScriptLoader::AddSearchPath(const std::string& dir) {
  if (std::find(searchPaths_.begin(), searchPaths_.end(), dir) == searchPaths_.end())
    searchPaths_.push_back(dir);
}

std::string ScriptLoader::FileName(const std::string& name) {
  auto endsWith = [&](const char* suffix) {
    std::string s(suffix);
    return name.size() >= s.size() && name.compare(name.size() - s.size(), s.size(), s) == 0;
  };
  if (endsWith(".lua") || endsWith(".bytes")) return name;
  std::string file = name;
  // Dots become slashes only when the name has no slash: "Net.HttpConfig" gives
  // "Net/HttpConfig.lua", but "a/b.c" gives "a/b.c.lua".
  if (file.find('/') == std::string::npos) std::replace(file.begin(), file.end(), '.', '/');
  return file + ".lua";
}

std::vector<std::string> ScriptLoader::Candidates(const std::string& file) const {
  std::vector<std::string> paths;
  for (const std::string& dir : searchPaths_) paths.push_back(dir + "/" + file);
  return paths;
}

std::optional<ScriptSource> ScriptLoader::Read(const std::string& name) const {
  std::string file = FileName(name);
  // Script names come from scripts; a name may not climb out of the script folders.
  if (file.empty() || file[0] == '/') return std::nullopt;
  for (const auto& part : std::filesystem::path(file))
    if (part == "..") return std::nullopt;
  for (const std::string& path : Candidates(file)) {
    if (auto text = ReadWhole(path)) return ScriptSource{std::move(*text), path};
  }
  return std::nullopt;
}

std::optional<std::string> ScriptLoader::ReadWhole(const std::string& path) {
  std::error_code ec;
  // With the error_code overload a failed status query does not throw; the path counts as not
  // found and Read goes on to the next folder.
  if (!std::filesystem::is_regular_file(path, ec)) return std::nullopt;
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream text;
  text << in.rdbuf();
  if (in.bad()) return std::nullopt;
  return text.str();
}

}  // namespace quill::lua
