#include "host/LuaLoader.h"

#include "host/AppConst.h"
#include "host/AppPaths.h"
#include "host/LuaConst.h"

namespace quill {

LuaLoader::LuaLoader() : beZip_(AppConst::LuaBundleMode) {}

std::string LuaLoader::PlatformFolder() const {
  return LuaConst::osDir;
}

std::vector<std::string> LuaLoader::Candidates(const std::string& file) const {
  std::vector<std::string> paths;
  paths.push_back(LuaConst::luaResDir() + "/" + file);
  paths.push_back(AppPaths::BuiltinScriptsPath() + "/" + file);
  for (std::string& path : ScriptLoader::Candidates(file)) paths.push_back(std::move(path));
  return paths;
}

}  // namespace quill
