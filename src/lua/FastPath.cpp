#include "lua/FastPath.h"

#include <stdexcept>
#include <string>

#include "lua/Convert.h"
#include "lua/DebugGuards.h"
#include "lua/pb/HiddenFunctions.h"
#include "lua/pb/StackGuard.h"

namespace quill::lua {

namespace fast {
int g_running = 0;
std::int32_t g_status = 0;

namespace {
// Main thread only, as every state is; filled by a failed fast call and read right after it.
std::string& ErrorSlot() noexcept {
  static std::string message;
  return message;
}
}  // namespace

void SetError(const char* message) noexcept {
  try {
    ErrorSlot() = message;
  } catch (...) {
    ErrorSlot().clear();
  }
}

std::string& TextSlot() noexcept {
  static std::string text;
  return text;
}
}  // namespace fast

namespace {

// The registry keys of the wrapper factory (while registration runs) and of the ffi's holder.
const char kFactoryKey = 0;
const char kAnchorKey = 0;

int HoldsFfi(lua_State*) {
  return 0;
}

// The factory: it holds the ffi module, so it lives only while the binders run, before any
// game script. The wrappers it makes hold their entry point (a cdata function), their result
// cell and ffi.string; the debug guards below keep those from scripts. The chunk is named
// like the class access chunk, so error messages skip its frames and name the script line.
const char* kFactorySource = R"lua(
local ffi, hidden, fail, loadstring, setfenv, concat, statusAddress = ...
local cast, typeof, new, ffistring = ffi.cast, ffi.typeof, ffi.new, ffi.string
-- The raw metatable: a __metatable field must not dress another userdata as a host object.
local getmetatable, type, select = debug.getmetatable, type, select
local Out = typeof("struct { double value; const char *text; }[1]")
local Pointer = typeof("const void*")  -- compiled traces pass cdata pointers, not light userdata
local status = cast("const int32_t*", statusAddress)
local direct = { v = "return", n = "return r", b = "return r ~= 0" }
local makers, ctypes = {}, {}

-- The source of a wrapper for one shape: "ns>b" takes a number and a text, returns a bool.
local function source(shape, overloaded)
  local kinds, result = shape:match("^(.-)>(.)$")
  local params, checks, args = {}, {'type(self) == "userdata"', "getmetatable(self) == mt"}, {}
  for i = 1, #kinds do
    local kind, a = kinds:sub(i, i), "a" .. i
    params[i] = a
    if kind == "n" then
      checks[#checks + 1] = "type(" .. a .. ') == "number"'
      args[#args + 1] = a
    elseif kind == "b" then
      checks[#checks + 1] = "type(" .. a .. ') == "boolean"'
      args[#args + 1] = a
    else
      checks[#checks + 1] = "type(" .. a .. ') == "string"'
      args[#args + 1] = a .. ", #" .. a
    end
  end
  -- Varargs, so that a call falling back to the classic closure hands it exactly the values
  -- the script gave (a missing argument reads "no value" there, not nil).
  local head = "function(self, ...)\n" ..
    (#params > 0 and "local " .. concat(params, ", ") .. " = ...\n" or "")
  if overloaded then table.insert(checks, 1, 'select("#", ...) == ' .. #params) end
  local forward = "return classic(self, ...)"
  args = #args > 0 and ", " .. concat(args, ", ") or ""
  local call
  if result == "s" then
    call = "local s = fn(self, cls, target" .. args .. ", out)\n" ..
      "if s == 0 then return ffistring(out[0].text, out[0].value) end\n"
  else
    call = "local r = fn(self, cls, target" .. args .. ")\n" ..
      "if r == r then " .. direct[result] .. " end\n" ..
      "local s = status[0]\n" ..
      (result == "n" and "if s == 0 then return r end\n" or "")
  end
  return "local fn, out, mt, cls, target, classic, fail, ffistring, getmetatable, type, select, status = ...\n" ..
    "return " .. head ..
    "if " .. concat(checks, " and ") .. " then\n" .. call ..
    "if s == 2 then return fail() end\n" ..
    "end\n" .. forward .. "\nend\n"
end

local function maker(shape, overloaded)
  local key = shape .. (overloaded and "*" or "")
  local made = makers[key]
  if not made then
    made = assert(loadstring(source(shape, overloaded), "=quill.class"))
    setfenv(made, {})
    makers[key] = made
  end
  return made
end

local function factory(shape, ctype, entry, target, mt, cls, classic, overloaded)
  local ct = ctypes[ctype]
  if not ct then
    ct = typeof(ctype)
    ctypes[ctype] = ct
  end
  local wrapper = maker(shape, overloaded)(cast(ct, entry), new(Out), mt, cast(Pointer, cls),
                                           cast(Pointer, target), classic,
                                           fail, ffistring, getmetatable, type, select, status)
  hidden[wrapper] = true
  return wrapper
end
hidden[factory] = true
return factory
)lua";

// Raises the message of the fast call that just failed, naming the script line.
int RaiseFastError(lua_State* L) {
  PushScriptWhere(L);
  const std::string& message = fast::ErrorSlot();
  lua_pushlstring(L, message.data(), message.size());
  lua_concat(L, 2);
  return lua_error(L);
}

bool RequireFfi(lua_State* L) {
  lua_getglobal(L, "require");
  lua_pushliteral(L, "ffi");
  if (lua_pcall(L, 1, 1, 0) != 0 || !lua_istable(L, -1)) {
    lua_pop(L, 1);
    return false;
  }
  return true;
}

// The wrapper factory, made from the ffi module on top of the stack (popped).
void MakeFactory(lua_State* L, int hidden) {
  const int ffi = lua_gettop(L);
  // This LuaJIT crashes in lua_close once the ffi module table has been collected (which
  // it is when the sandbox drops it from package.loaded): a hidden function holds it.
  lua_pushlightuserdata(L, const_cast<char*>(&kAnchorKey));
  lua_pushvalue(L, ffi);
  lua_pushcclosure(L, HoldsFfi, 1);
  lua_pushvalue(L, -1);
  lua_pushboolean(L, 1);
  lua_rawset(L, hidden);
  lua_rawset(L, LUA_REGISTRYINDEX);
  if (luaL_loadbuffer(L, kFactorySource, std::char_traits<char>::length(kFactorySource),
                      "=quill.class") != 0)
    throw std::logic_error(lua_tostring(L, -1));
  lua_pushvalue(L, ffi);
  lua_pushvalue(L, hidden);
  lua_pushcfunction(L, RaiseFastError);
  lua_getglobal(L, "loadstring");
  lua_getglobal(L, "setfenv");
  lua_getglobal(L, "table");
  lua_getfield(L, -1, "concat");
  lua_remove(L, -2);
  lua_pushlightuserdata(L, &fast::g_status);
  if (lua_pcall(L, 7, 1, 0) != 0) throw std::logic_error(lua_tostring(L, -1));
  lua_pushlightuserdata(L, const_cast<char*>(&kFactoryKey));
  lua_insert(L, -2);
  lua_rawset(L, LUA_REGISTRYINDEX);
  lua_pop(L, 1);
}

}  // namespace

void OpenFastPath(lua_State* L) {
  pb::StackGuard guard(L);
  lua_newtable(L);  // the binding layer's own functions, by identity
  lua_newtable(L);
  lua_pushliteral(L, "k");
  lua_setfield(L, -2, "__mode");
  lua_setmetatable(L, -2);
  const int hidden = lua_gettop(L);
  pb::HiddenFunctions::Publish(L, hidden);    // pb's generated codecs join the set
  if (RequireFfi(L)) MakeFactory(L, hidden);  // else every member stays classic
  // Guarded with or without an FFI, since the classic path, too, takes a value with a box
  // metatable for a box; after the factory, which gives its wrappers an environment.
  InstallDebugGuards(L, hidden);
  lua_pop(L, 1);
}

void CloseFastPath(lua_State* L) {
  pb::StackGuard guard(L);
  lua_pushlightuserdata(L, const_cast<char*>(&kFactoryKey));
  lua_pushnil(L);
  lua_rawset(L, LUA_REGISTRYINDEX);
}

void WrapFast(lua_State* L, const ClassInfo& cls, const std::string& shape,
              const std::string& ctype, void* entry, const void* target, bool overloaded) {
  pb::StackGuard guard(L);
  const int classic = lua_gettop(L);
  lua_pushlightuserdata(L, const_cast<char*>(&kFactoryKey));
  lua_rawget(L, LUA_REGISTRYINDEX);
  if (!lua_isfunction(L, -1)) {  // registration after the binders ran: the classic path
    lua_pop(L, 1);
    return;
  }
  lua_pushlstring(L, shape.data(), shape.size());
  lua_pushlstring(L, ctype.data(), ctype.size());
  lua_pushlightuserdata(L, entry);
  lua_pushlightuserdata(L, const_cast<void*>(target));
  lua_rawgeti(L, LUA_REGISTRYINDEX, cls.metatable);
  lua_pushlightuserdata(L, const_cast<ClassInfo*>(&cls));
  lua_pushvalue(L, classic);
  lua_pushboolean(L, overloaded);
  if (lua_pcall(L, 8, 1, 0) != 0) throw std::logic_error(lua_tostring(L, -1));
  lua_replace(L, classic);
}

}  // namespace quill::lua
