#include "lua/Convert.h"

namespace quill::lua {

std::string ClassNameOf(lua_State* L, const void* key, const char* fallback) {
  if (ClassRegistry* registry = ClassRegistry::From(L))
    if (const ClassInfo* cls = registry->Find(key)) return cls->name;
  return fallback;
}

std::string ReadableForm(lua_State* L, const std::string& form) {
  ClassRegistry* registry = ClassRegistry::From(L);
  return registry ? registry->Readable(form) : form;
}

void ThrowArgument(lua_State* L, int index, const std::string& expected) {
  const char* got = luaL_typename(L, index);
  if (Box* box = ToBox(L, index)) got = box->cls->name.c_str();
  std::string where = "bad argument #" + std::to_string(index);
  lua_Debug ar;
  if (lua_getstack(L, 0, &ar) && lua_getinfo(L, "n", &ar) && ar.name)
    where += std::string(" to '") + ar.name + "'";
  throw ArgumentError(where + " (" + expected + " expected, got " + got + ")");
}

}  // namespace quill::lua
