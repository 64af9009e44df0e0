#include "lua/Convert.h"

namespace quill::lua {

std::string ClassNameOf(lua_State* L, const void* key, const char* typeName) {
  if (ClassRegistry* registry = ClassRegistry::From(L)) {
    if (const ClassInfo* cls = registry->Find(key)) return cls->name;
    return registry->ScriptNameOf(typeName);
  }
  return DemangledName(typeName);
}

std::string GivenTypes(lua_State* L, int first) {
  std::string text = "(";
  for (int i = first; i <= lua_gettop(L); ++i) {
    if (i > first) text += ", ";
    Box* box = ToBox(L, i);
    text += box ? box->cls->name : std::string(luaL_typename(L, i));
  }
  return text + ")";
}

void PushScriptWhere(lua_State* L) {
  // The first frame above the host with a line of its own: a getter or setter runs under
  // the class's index function, whose line would tell the script writer nothing.
  lua_Debug ar;
  for (int level = 1; lua_getstack(L, level, &ar); ++level) {
    if (!lua_getinfo(L, "Sl", &ar) || ar.currentline <= 0) continue;
    if (std::string_view(ar.source) == "=quill.class") continue;
    lua_pushfstring(L, "%s:%d: ", ar.short_src, ar.currentline);
    return;
  }
  lua_pushliteral(L, "");
}

void ThrowArgumentItem(lua_State* L, int index, std::size_t item, const std::string& expected,
                       const std::string& problem) {
  std::string where = "bad argument #" + std::to_string(index);
  lua_Debug ar;
  if (lua_getstack(L, 0, &ar) && lua_getinfo(L, "n", &ar) && ar.name)
    where += std::string(" to '") + ar.name + "'";
  std::string what = item ? "item " + std::to_string(item) + " " + problem : problem;
  throw ArgumentError(where + " (" + ReadableForm(L, expected) + " expected: " + what + ")");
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
  // `expected` may name classes by their C++ type ("@..." from Convert<T>::Name).
  throw ArgumentError(where + " (" + ReadableForm(L, expected) + " expected, got " + got + ")");
}

template bool Value::As<bool>() const;
template int Value::As<int>() const;
template double Value::As<double>() const;
template std::string Value::As<std::string>() const;

}  // namespace quill::lua
