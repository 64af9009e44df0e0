// The "protoc" module: scripts compile .proto text at run time and load it into pb.
//
// The module table is itself a compiler (protoc:load(text)); protoc.new() makes another.
// A compiler is a table: `paths` (include folders, searched in order), `include_imports`
// (whether compile and compilefile put imported files into the set too) and `loaded` (the
// texts it has loaded, by file name, which later texts may import).
#include "lua/pb/LuaPbApi.h"
#include "lua/pb/ModuleState.h"
#include "lua/pb/ProtoCompiler.h"
#include "lua/pb/StackGuard.h"

#include <map>
#include <string>
#include <vector>

namespace quill::lua::pb::api {

namespace {

const char kMetatable[] = "pb.Protoc";
const char kDefaultName[] = "<input>";

// Reads the array or table field of the compiler at slot 1 into C++ values; false with the
// message pushed when an entry is not a string.
bool ReadPaths(lua_State* L, std::vector<std::string>& paths) {
  lua_getfield(L, 1, "paths");
  if (lua_istable(L, -1)) {
    for (int i = 1;; ++i) {
      lua_rawgeti(L, -1, i);
      if (lua_isnil(L, -1)) break;
      if (lua_type(L, -1) != LUA_TSTRING) {
        lua_pushfstring(L, "protoc: paths[%d] is a %s, not a folder name", i, luaL_typename(L, -1));
        return false;
      }
      paths.emplace_back(lua_tostring(L, -1));
      lua_pop(L, 1);
    }
    lua_pop(L, 1);
  }
  lua_pop(L, 1);
  return true;
}

void ReadTexts(lua_State* L, std::map<std::string, std::string>& texts) {
  lua_getfield(L, 1, "loaded");
  if (lua_istable(L, -1)) {
    lua_pushnil(L);
    while (lua_next(L, -2) != 0) {
      if (lua_type(L, -2) == LUA_TSTRING && lua_type(L, -1) == LUA_TSTRING) {
        size_t size = 0;
        const char* text = lua_tolstring(L, -1, &size);
        texts[lua_tostring(L, -2)].assign(text, size);
      }
      lua_pop(L, 1);
    }
  }
  lua_pop(L, 1);
}

bool IncludeImports(lua_State* L) {
  lua_getfield(L, 1, "include_imports");
  const bool include = lua_toboolean(L, -1);
  lua_pop(L, 1);
  return include;
}

void CheckCompiler(lua_State* L, const char* method) {
  if (!lua_istable(L, 1))
    luaL_error(L, "protoc.%s: call it as a method (protoc:%s(...)), got %s first", method, method,
               luaL_typename(L, 1));
}

// Compiles `name`, with `text` under that name when given. Leaves the set's bytes, or the
// fault message, on the stack; false on a fault.
bool CompileOnStack(lua_State* L, const std::string& name, const std::string* text,
                    bool withImports) {
  std::vector<std::string> paths;
  if (!ReadPaths(L, paths)) return false;
  std::string fault;
  {
    std::map<std::string, std::string> texts;
    ReadTexts(L, texts);
    if (text != nullptr) texts[name] = *text;
    std::string bytes;
    if (ProtoCompiler(std::move(paths), std::move(texts))
            .Compile(name, withImports, bytes, fault)) {
      lua_pushlstring(L, bytes.data(), bytes.size());
      return true;
    }
  }
  fault = "protoc: " + fault;
  lua_pushlstring(L, fault.data(), fault.size());
  return false;
}

// Arguments: compiler, text [, name]. Leaves the bytes or the fault on the stack.
bool CompileText(lua_State* L, bool withImports, std::string& name) {
  size_t size = 0;
  const char* text = luaL_checklstring(L, 2, &size);
  name = luaL_optstring(L, 3, kDefaultName);
  const std::string source(text, size);
  return CompileOnStack(L, name, &source, withImports);
}

int Compile(lua_State* L) {
  CheckCompiler(L, "compile");
  std::string name;
  const bool ok = CompileText(L, IncludeImports(L), name);
  return ok ? 1 : lua_error(L);
}

int CompileFile(lua_State* L) {
  CheckCompiler(L, "compilefile");
  const bool ok = CompileOnStack(L, luaL_checkstring(L, 2), nullptr, IncludeImports(L));
  return ok ? 1 : lua_error(L);
}

// Loads the set on top of the stack into pb; keeps the text for later imports when it loaded.
int LoadCompiled(lua_State* L, const std::string& name, int textSlot) {
  size_t size = 0;
  const char* bytes = lua_tolstring(L, -1, &size);
  const int results = LoadDescriptorSet(L, {bytes, size});
  if (textSlot != 0 && lua_toboolean(L, -results)) {
    lua_getfield(L, 1, "loaded");
    if (!lua_istable(L, -1)) {
      lua_pop(L, 1);
      lua_newtable(L);
      lua_pushvalue(L, -1);
      lua_setfield(L, 1, "loaded");
    }
    lua_pushlstring(L, name.data(), name.size());
    lua_pushvalue(L, textSlot);
    lua_rawset(L, -3);
    lua_pop(L, 1);
  }
  return results;
}

int Load(lua_State* L) {
  CheckCompiler(L, "load");
  std::string name;
  if (!CompileText(L, true, name)) return lua_error(L);
  return LoadCompiled(L, name, 2);
}

int LoadFile(lua_State* L) {
  CheckCompiler(L, "loadfile");
  const std::string name = luaL_checkstring(L, 2);
  if (!CompileOnStack(L, name, nullptr, true)) return lua_error(L);
  return LoadCompiled(L, name, 0);
}

int AddPath(lua_State* L) {
  CheckCompiler(L, "addpath");
  luaL_checkstring(L, 2);
  lua_getfield(L, 1, "paths");
  if (!lua_istable(L, -1)) {
    lua_pop(L, 1);
    lua_newtable(L);
    lua_pushvalue(L, -1);
    lua_setfield(L, 1, "paths");
  }
  lua_pushvalue(L, 2);
  lua_rawseti(L, -2, static_cast<int>(lua_objlen(L, -2)) + 1);
  return 0;
}

int DelPath(lua_State* L) {
  CheckCompiler(L, "delpath");
  luaL_checkstring(L, 2);
  lua_getfield(L, 1, "paths");
  if (!lua_istable(L, -1)) return 0;
  const int count = static_cast<int>(lua_objlen(L, -1));
  int kept = 0;
  for (int i = 1; i <= count; ++i) {
    lua_rawgeti(L, -1, i);
    if (lua_equal(L, -1, 2)) {
      lua_pop(L, 1);
      continue;
    }
    lua_rawseti(L, -2, ++kept);
  }
  for (int i = kept + 1; i <= count; ++i) {
    lua_pushnil(L);
    lua_rawseti(L, -2, i);
  }
  return 0;
}

int Reset(lua_State* L) {
  CheckCompiler(L, "reset");
  lua_newtable(L);
  lua_setfield(L, 1, "loaded");
  return 0;
}

// Makes a compiler table with the shared metatable; leaves it on the stack.
void PushCompiler(lua_State* L) {
  StackGuard guard(L, +1);
  lua_createtable(L, 0, 4);
  lua_newtable(L);
  lua_setfield(L, -2, "paths");
  lua_pushboolean(L, 0);
  lua_setfield(L, -2, "include_imports");
  lua_newtable(L);
  lua_setfield(L, -2, "loaded");
  luaL_getmetatable(L, kMetatable);
  lua_setmetatable(L, -2);
}

int New(lua_State* L) {
  PushCompiler(L);
  return 1;
}

const luaL_Reg kMethods[] = {
    {"new", Entry<New>},         {"compile", Entry<Compile>},   {"compilefile", Entry<CompileFile>},
    {"load", Entry<Load>},       {"loadfile", Entry<LoadFile>}, {"addpath", Entry<AddPath>},
    {"delpath", Entry<DelPath>}, {"reset", Entry<Reset>},       {nullptr, nullptr},
};

}  // namespace

int OpenProtoc(lua_State* L) {
  StackGuard guard(L, +1);
  if (luaL_newmetatable(L, kMetatable)) {
    lua_newtable(L);
    for (const luaL_Reg* m = kMethods; m->name != nullptr; ++m) {
      ModuleState::PushFunction(L, m->func);
      lua_setfield(L, -2, m->name);
    }
    lua_setfield(L, -2, "__index");
  }
  lua_pop(L, 1);
  PushCompiler(L);
  return 1;
}

}  // namespace quill::lua::pb::api
