/*
 * Puts two host folders ahead of the inherited search paths, and works a script's folder back out
 * of the path it was read from.
 */
#include "host/LuaLoader.h"

#include <filesystem>

#include "host/AppConst.h"
#include "host/AppPaths.h"
#include "host/LuaConst.h"

namespace quill::host {

LuaLoader::LuaLoader() : beZip_(AppConst::LuaBundleMode) {}

std::string LuaLoader::PlatformFolder() const {
  return LuaConst::osDir;
}

std::optional<std::string> LuaLoader::FolderOf(const std::string& name) const {
  std::optional<lua::ScriptSource> source = Read(name);
  if (!source) return std::nullopt;
  // With file "ui/Main.lua", the path "/d/Lua/ui/Main.lua" loses 11 + 1 characters and leaves
  // "/d/Lua".
  const std::string file = FileName(name);
  // The path is a candidate folder + "/" + file.
  const std::string folder = source->path.substr(0, source->path.size() - file.size() - 1);
  // Normalising folds the doubled slash that luaResDir() brings in: "a//Lua" becomes "a/Lua".
  return std::filesystem::path(folder).lexically_normal().string();
}

std::vector<std::string> LuaLoader::Candidates(const std::string& file) const {
  std::vector<std::string> paths;
  paths.push_back(LuaConst::luaResDir() + "/" + file);
  paths.push_back(AppPaths::BuiltinScriptsPath() + "/" + file);
  for (std::string& path : ScriptLoader::Candidates(file)) paths.push_back(std::move(path));
  return paths;
}

}  // namespace quill::host
