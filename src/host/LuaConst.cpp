/*
 * Composes the script folders from AppPaths on each call, so they follow the current application
 * paths.
 */
#include "host/LuaConst.h"

#include "host/AppPaths.h"

namespace quill::host {

std::string LuaConst::luaDir() {
  return AppPaths::AppDataPath() + "/Lua";
}
std::string LuaConst::luaResDir() {
  return AppPaths::DataPath() + "/Lua";
}
std::string LuaConst::zbsDir() {
  return luaResDir() + "/mobdebug/";
}

}  // namespace quill::host
