#pragma once
// Script folders and switches that the host and the binding layer read. luaResDir is the
// first folder the script loader searches; the others belong to loaders and a remote
// debugger that this client does not use and are kept for tools that know them.

#include <string>

namespace quill::host {

struct LuaConst {
  static std::string luaDir();  // the app's own data folder + "/Lua"
  static constexpr const char* osDir = "Android";
  static std::string luaResDir();  // "{0}/Lua" with DataPath (a doubled slash, read as one)
  static std::string zbsDir();     // luaResDir() + "/mobdebug/"
  static constexpr bool openLuaSocket = true;
  static constexpr bool openLuaDebugger = false;
};

}  // namespace quill::host
