#include "lua/FastPath.h"

#include <stdexcept>
#include <string>

#include "lua/Convert.h"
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
local getmetatable, type, select = getmetatable, type, select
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

bool IsHidden(lua_State* L, int hiddenIndex, int index) {
  if (!lua_isfunction(L, index)) return false;
  lua_pushvalue(L, index);
  lua_rawget(L, hiddenIndex);
  const bool hidden = lua_toboolean(L, -1) != 0;
  lua_pop(L, 1);
  return hidden;
}

// Calls the original debug function (upvalue 2) with this call's arguments.
int Forward(lua_State* L) {
  const int args = lua_gettop(L);
  lua_pushvalue(L, lua_upvalueindex(2));
  lua_insert(L, 1);
  lua_call(L, args, LUA_MULTRET);
  return lua_gettop(L);
}

// debug.getupvalue / setupvalue: the binding layer's own functions read as having none.
int GuardUpvalue(lua_State* L) {
  if (IsHidden(L, lua_upvalueindex(1), 1)) return 0;
  return Forward(L);
}

// debug.upvalueid / upvaluejoin: refused for the binding layer's own functions.
int GuardUpvalueId(lua_State* L) {
  if (IsHidden(L, lua_upvalueindex(1), 1) || IsHidden(L, lua_upvalueindex(1), 3))
    return luaL_argerror(L, 2, "invalid upvalue index");
  return Forward(L);
}

// debug.getlocal / setlocal ([thread,] level, n): a frame of the binding layer's own
// functions reads as having no locals (a hook could otherwise see them mid-call).
int GuardLocal(lua_State* L) {
  lua_State* thread = L;
  int first = 1;
  if (lua_type(L, 1) == LUA_TTHREAD) {
    thread = lua_tothread(L, 1);
    first = 2;
  }
  if (lua_type(L, first) == LUA_TNUMBER) {
    lua_Debug ar;
    // Level 0 is this function, as it is for the original: the levels mean the same.
    if (lua_getstack(thread, static_cast<int>(lua_tointeger(L, first)), &ar) &&
        lua_getinfo(thread, "f", &ar)) {
      if (thread != L) lua_xmove(thread, L, 1);
      const bool hidden = IsHidden(L, lua_upvalueindex(1), -1);
      lua_pop(L, 1);
      if (hidden) {
        lua_pushnil(L);
        return 1;
      }
    }
    // The original, called from here, sees this function as one more level.
    if (thread == L) {
      lua_pushinteger(L, lua_tointeger(L, first) + 1);
      lua_replace(L, first);
    }
  }
  return Forward(L);
}

// debug.setmetatable: a box metatable marks a value as a host object, so only the binding
// layer gives it (a foreign userdata with it would be read as a box).
int GuardSetMetatable(lua_State* L) {
  if (lua_istable(L, 2)) {
    lua_pushlightuserdata(L, const_cast<char*>(&kBoxMarkKey));
    lua_rawget(L, 2);
    const bool box = !lua_isnil(L, -1);
    lua_pop(L, 1);
    if (box)
      return luaL_error(L,
                        "debug.setmetatable: the metatable of a host object cannot be given "
                        "to another value");
  }
  return Forward(L);
}

// jit.util.tracek: compiled traces hold the wrappers' constants (their cdata among them),
// which scripts must not get.
int GuardTraceConstant(lua_State* L) {
  const int results = Forward(L);
  if (results > 0 && (lua_type(L, 1) == 10 /* cdata */ || lua_isfunction(L, 1))) {
    lua_pushnil(L);
    lua_replace(L, 1);
  }
  return results;
}

// package.preload["jit.util"]: the original loader, then tracek guarded.
int LoadJitUtil(lua_State* L) {
  lua_pushvalue(L, lua_upvalueindex(2));
  lua_insert(L, 1);
  lua_call(L, lua_gettop(L) - 1, 1);
  if (lua_istable(L, -1)) {
    lua_getfield(L, -1, "tracek");
    if (lua_isfunction(L, -1)) {
      lua_pushvalue(L, lua_upvalueindex(1));
      lua_insert(L, -2);
      lua_pushcclosure(L, GuardTraceConstant, 2);
      lua_setfield(L, -2, "tracek");
    } else {
      lua_pop(L, 1);
    }
  }
  return 1;
}

void Guard(lua_State* L, int table, int hidden, const char* name, lua_CFunction guard) {
  lua_getfield(L, table, name);
  if (!lua_isfunction(L, -1)) {
    lua_pop(L, 1);
    return;
  }
  lua_pushvalue(L, hidden);
  lua_insert(L, -2);
  lua_pushcclosure(L, guard, 2);
  lua_setfield(L, table, name);
}

void InstallGuards(lua_State* L, int hidden) {
  pb::StackGuard guard(L);
  lua_getglobal(L, "debug");
  if (lua_istable(L, -1)) {
    const int debug = lua_gettop(L);
    Guard(L, debug, hidden, "getupvalue", GuardUpvalue);
    Guard(L, debug, hidden, "setupvalue", GuardUpvalue);
    Guard(L, debug, hidden, "upvalueid", GuardUpvalueId);
    Guard(L, debug, hidden, "upvaluejoin", GuardUpvalueId);
    Guard(L, debug, hidden, "getlocal", GuardLocal);
    Guard(L, debug, hidden, "setlocal", GuardLocal);
    Guard(L, debug, hidden, "setmetatable", GuardSetMetatable);
  }
  lua_pop(L, 1);
  lua_getglobal(L, "package");
  if (lua_istable(L, -1)) {
    lua_getfield(L, -1, "loaded");
    lua_getfield(L, -1, "jit.util");
    const bool loaded = lua_istable(L, -1);
    lua_pop(L, 1);
    if (loaded) {  // opened already (luaL_openlibs does not): guard its table in place
      lua_getfield(L, -1, "jit.util");
      Guard(L, lua_gettop(L), hidden, "tracek", GuardTraceConstant);
      lua_pop(L, 1);
    }
    lua_pop(L, 1);
    lua_getfield(L, -1, "preload");
    if (lua_istable(L, -1)) Guard(L, lua_gettop(L), hidden, "jit.util", LoadJitUtil);
    lua_pop(L, 1);
  }
  lua_pop(L, 1);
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

}  // namespace

void OpenFastPath(lua_State* L) {
  pb::StackGuard guard(L);
  lua_newtable(L);  // the binding layer's own functions, by identity
  lua_newtable(L);
  lua_pushliteral(L, "k");
  lua_setfield(L, -2, "__mode");
  lua_setmetatable(L, -2);
  const int hidden = lua_gettop(L);
  // Guarded with or without an FFI: the classic path, too, takes a value with a box
  // metatable for a box.
  InstallGuards(L, hidden);
  pb::HiddenFunctions::Publish(L, hidden);  // pb's generated codecs join the set
  if (!RequireFfi(L)) return;               // this LuaJIT has no FFI: every member stays classic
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
  lua_pop(L, 2);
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
