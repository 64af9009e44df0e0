#include "lua/Convert.h"

#include <optional>
#include <string_view>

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
  // When `first` is past the top, the result is "()".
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
  // Level 0 is the running host function itself; other C frames have currentline -1 and are
  // skipped.
  for (int level = 1; lua_getstack(L, level, &ar); ++level) {
    if (!lua_getinfo(L, "Sl", &ar) || ar.currentline <= 0) continue;
    if (std::string_view(ar.source) == "=quill.class") continue;
    lua_pushfstring(L, "%s:%d: ", ar.short_src, ar.currentline);
    return;
  }
  // One string is pushed on either path, so callers can concatenate without checking.
  lua_pushliteral(L, "");
}

void ThrowArgumentItem(lua_State* L, int index, std::size_t item, const std::string& expected,
                       const std::string& problem) {
  std::string where = "bad argument #" + std::to_string(index);
  lua_Debug ar;
  if (lua_getstack(L, 0, &ar) && lua_getinfo(L, "n", &ar) && ar.name)
    where += std::string(" to '") + ar.name + "'";
  // Item 0 means the problem concerns the whole table. For {"a", nil, "c"} the text is "item 2 is
  // nil, a hole before index 3".
  std::string what = item ? "item " + std::to_string(item) + " " + problem : problem;
  throw ArgumentError(where + " (" + ReadableForm(L, expected) + " expected: " + what + ")");
}

std::string ReadableForm(lua_State* L, const std::string& form) {
  ClassRegistry* registry = ClassRegistry::From(L);
  return registry ? registry->Readable(form) : form;
}

namespace {
// The property's name when the running C function is its setter called by a class's
// __newindex ("=quill.class", whose second parameter is the key), else nothing.
std::optional<std::string> AssignedProperty(lua_State* L) {
  lua_Debug ar;
  if (!lua_getstack(L, 1, &ar) || !lua_getinfo(L, "S", &ar) ||
      std::string_view(ar.source) != "=quill.class")
    return std::nullopt;
  std::optional<std::string> found;
  if (const char* local = lua_getlocal(L, &ar, 2)) {
    if (std::string_view(local) == "key" && lua_type(L, -1) == LUA_TSTRING)
      found = lua_tostring(L, -1);
    lua_pop(L, 1);
  }
  return found;
}
}  // namespace

void ThrowArgument(lua_State* L, int index, const std::string& expected) {
  const char* got = luaL_typename(L, index);
  if (Box* box = ToBox(L, index)) got = box->cls->name.c_str();
  if (std::optional<std::string> property = AssignedProperty(L))
    throw ArgumentError("bad value for property '" + *property + "' (" + ReadableForm(L, expected) +
                        " expected, got " + got + ")");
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
