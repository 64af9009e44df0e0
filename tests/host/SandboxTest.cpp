// The script sandbox against the debug library: with lua.unsafeLibraries off no script
// reaches the FFI, the registry, the upvalues of the host's functions or of the debug guards,
// nor the stack slots of a host function while it runs; what game scripts use of the debug
// library (tracebacks, getinfo, their own upvalues and locals) stays as it was.
#include "HostFixture.h"
#include "host/LuaManager.h"
#include "lua/State.h"

namespace quill::testing {
namespace {

class SandboxTest : public HostFixture {
 protected:
  SandboxTest() { Fresh(); }
  lua::State& State() { return *host::LuaManager::Instance()->GetLuaState(); }
  // A new state of the game, with the fast path and pb's generated codecs warmed up, so that
  // every holder of the FFI exists.
  void Fresh() {
    host::LuaManager::Instance()->NewLuaState();
    host::LuaManager::Instance()->InitStart();
    State().DoString(R"(
      local pb = require "pb"
      assert(require("protoc"):load [[
        syntax = "proto3";
        message Seat { string nick = 1; repeated int32 cards = 2; }
      ]])
      local b = ByteBuffer.New()
      for i = 1, 300 do b:WriteInt(i) pb.decode("Seat", pb.encode("Seat", { nick = "a", cards = { i } })) end
    )");
  }
  std::string Run(const std::string& code) {
    try {
      auto results = State().DoString(code);
      return results.empty() ? "(nothing)" : results[0].ToString();
    } catch (const lua::ScriptError& e) {
      std::string message = e.what();
      return "error: " + message.substr(0, message.find('\n'));
    }
  }
};

// Shared by the cases: `isFfi(v)` and `scan(getupvalue, functions)`, which returns what an
// upvalue of one of the functions shows of the FFI (its module or a cdata), or nil.
const char* kProbe = R"(
  local function isFfi(v)
    return type(v) == "cdata" or (type(v) == "table" and rawget(v, "cdef") ~= nil)
  end
  local function scan(getupvalue, functions)
    local found
    for f in pairs(functions) do
      for i = 1, 60 do
        local ok, name, v = pcall(getupvalue, f, i)
        if not ok or name == nil then break end
        if type(v) == "table" and isFfi(v) then return v end
        found = found or (isFfi(v) and v)
      end
    end
    return found
  end
)";

TEST_F(SandboxTest, TheReproducerReachesNeitherTheFfiNorSystem) {
  // The guards' own upvalues held the hidden set and the original getupvalue; the registry
  // held the set too, and the FFI's anchor.
  EXPECT_EQ(Run(std::string(kProbe) + R"(
    local _, set = debug.getupvalue(debug.getupvalue, 1)
    local _, original = debug.getupvalue(debug.getupvalue, 2)
    local ffi = type(set) == "table" and type(original) == "function" and scan(original, set)
    local ok, registry = pcall(debug.getregistry)
    if not ffi and ok then
      local functions = {}
      for k, v in pairs(registry) do
        if type(v) == "table" then
          for f in pairs(v) do if type(f) == "function" then functions[f] = true end end
          for f in pairs(functions) do v[f] = nil end  -- the hidden set, emptied
        end
        if type(v) == "function" then functions[v] = true end
      end
      ffi = scan(debug.getupvalue, functions)
    end
    if type(ffi) ~= "table" then return ffi and "reached a cdata" or "held" end
    ffi.cdef "int system(const char *command);"
    return ffi.C.system and "reached system"
  )"),
            "held");
}

TEST_F(SandboxTest, ItsVariantsHold) {
  struct Case {
    const char* name;
    const char* code;  // returns "held", or what it reached
  };
  const Case cases[] = {
      {"the original getupvalue kept by the guard",
       R"(local _, set = debug.getupvalue(debug.getupvalue, 1)
          local _, original = debug.getupvalue(debug.getupvalue, 2)
          if type(original) ~= "function" then return "held" end
          return scan(original, { [ByteBuffer.New().WriteInt] = true }) and "reached" or "held")"},
      {"the hidden set emptied through the guard",
       R"(local _, set = debug.getupvalue(debug.getupvalue, 1)
          if type(set) ~= "table" then return "held" end
          local all = {}
          for f in pairs(set) do all[f] = true end
          for f in pairs(all) do set[f] = nil end
          return scan(debug.getupvalue, all) and "reached" or "held")"},
      {"the registry",
       R"(local ok, registry = pcall(debug.getregistry)
          return ok and "reached the registry" or "held")"},
      {"the original getupvalue seen by a call hook",
       R"(local wrapper, seen = ByteBuffer.New().WriteInt, {}
          debug.sethook(function()
            local info = debug.getinfo(2, "f")
            if info and info.func then seen[info.func] = true end
          end, "c")
          local x = 1
          debug.getupvalue(function() return x end, 1)
          debug.sethook()
          for f in pairs(seen) do
            if f ~= debug.getupvalue and f ~= debug.sethook and scan(f, { [wrapper] = true }) then
              return "reached"
            end
          end
          return "held")"},
      {"upvalues of a host function",
       R"(local name, v = debug.getupvalue(package.loaders[2], 1)
          return name == nil and "held" or "reached a " .. type(v))"},
      {"an upvalue of a host function set",
       R"(local _, v = debug.getupvalue(os.exit, 1)
          return debug.setupvalue(os.exit, 1, v) == nil and "held" or "reached")"},
      {"an upvalue id of a host function",
       R"(local ok = pcall(debug.upvalueid, os.exit, 1)
          return ok and "reached" or "held")"},
      {"the class access functions' upvalues",
       R"(local newindex = getmetatable(GameObject).__newindex
          local name, v = debug.getupvalue(newindex, 1)
          return name == nil and "held" or "reached " .. type(v))"},
      {"the class access functions' upvalues joined to a script function",
       R"(local newindex, x = getmetatable(GameObject).__newindex, nil
          local function probe() return x end
          local ok = pcall(debug.upvaluejoin, probe, 1, newindex, 1)
          return ok and probe() ~= nil and "reached " .. type(probe()) or "held")"},
      {"the stack slots of a library function calling back",
       R"(local seen
          table.sort({ 3, 1, 2 }, function(a, b) seen = seen or debug.getlocal(2, 1) return a < b end)
          return seen == nil and "held" or "reached " .. seen)"},
      {"a stack slot of a library function set",
       R"(local set
          table.sort({ 3, 1, 2 }, function(a, b) set = set or debug.setlocal(2, 1, 0) return a < b end)
          return set == nil and "held" or "reached " .. set)"},
      {"the stack slots of require",
       R"(package.preload.probe = function() return debug.getlocal(2, 1) or "held" end
          local r = require "probe"
          return r == "held" and r or "reached " .. r)"},
      {"a coroutine suspended in a library function",
       R"(local co = coroutine.create(function() pcall(coroutine.yield) end)
          coroutine.resume(co)
          for level = 0, 3 do
            local info = debug.getinfo(co, level, "S")
            if info and info.what == "C" and debug.getlocal(co, level, 1) then return "reached" end
          end
          return "held")"},
      {"the base scripts' functions on a waiting coroutine",
       R"(local co = coroutine.start(function() coroutine.wait(10) end)
          for level = 0, 10 do
            local info = debug.getinfo(co, level, "fS")
            if info and info.func and info.source:find("^=quill") then
              if debug.getupvalue(info.func, 1) ~= nil then return "reached" end
            end
          end
          return "held")"},
      {"a string metatable that watches the host's own Lua code",
       R"(local strings, seen = debug.getmetatable(""), nil
          debug.setmetatable("", { __index = function(s, key)
            local info = debug.getinfo(2, "fS")
            if info and string.find(info.source, "^=quill") then
              seen = seen or (info.func and debug.getupvalue(info.func, 1)) or debug.getlocal(2, 1)
            end
            return string[key]
          end })
          coroutine.start(function()
            table.sort({ 2, 1 }, function(a, b) coroutine.wait(1) return a < b end)
          end)
          debug.setmetatable("", strings)
          return seen == nil and "held" or "reached " .. seen)"},
      {"the environment of a pb slice (it keeps the slice's string)",
       R"(local env = debug.getfenv(require("pb.slice").new("abc"))
          return type(env) == "table" and "reached" or "held")"},
      {"a new environment for a pb slice",
       R"(local ok = pcall(debug.setfenv, require("pb.slice").new("abc"), {})
          return ok and "reached" or "held")"},
      {"the environment of a host function",
       R"(local env = getfenv(require("pb").encode)
          return env == _G and "held" or "reached")"},
      {"a library's metatable given to a foreign userdata",
       R"(local slice = debug.getmetatable(require("pb.slice").new("abc"))
          local ok = pcall(debug.setmetatable, newproxy(), slice)
          return ok and "reached" or "held")"},
      {"a host object's metatable taken away",
       R"(local ok = pcall(debug.setmetatable, ByteBuffer.New(), nil)
          return ok and "reached" or "held")"},
      {"a library's finalizer given another value",
       R"(local collect = getmetatable(require("pb.buffer").new()).__gc
          collect(require("pb.slice").new("abc"))
          collect(newproxy())
          return "held")"},
      {"a userdata dressed as a host object for the fast path",
       R"(local p = newproxy(true)
          getmetatable(p).__metatable = getmetatable(ByteBuffer.New())
          local ok, err = pcall(ByteBuffer.New().WriteInt, p, 1)
          return not ok and err:find("ByteBuffer") and "held" or "reached")"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Fresh();
    EXPECT_EQ(Run(std::string(kProbe) + c.code), "held");
  }
}

TEST_F(SandboxTest, WhatGameScriptsUseOfTheDebugLibraryStays) {
  State().DoString(R"(
    function traced() local t = debug.traceback("here", 1) return t end
    function where() local info = debug.getinfo(1, "Sl") return info.short_src .. ":" .. info.currentline end
  )",
                   "=Game.lua");
  EXPECT_NE(Run("return traced()").find("here\nstack traceback:\n\tGame.lua:2:"), std::string::npos)
      << Run("return traced()");
  EXPECT_EQ(Run("return where()"), "Game.lua:3");
  const char* kept[] = {
      "return debug.getinfo(print).what",
      "return debug.getinfo(where, 'S').short_src",
      "return debug.getinfo(1, 'f').func ~= nil",
      "local x = 5 local function f() return x end return select(2, debug.getupvalue(f, 1))",
      "local x = 5 local function f() return x end debug.setupvalue(f, 1, 6) return f()",
      "local a, b = 1, 2 local function f() return a end local function g() return b end "
      "debug.upvaluejoin(f, 1, g, 1) return f()",
      "local secret = 'mine' return select(2, debug.getlocal(1, 1))",
      "local v = 1 debug.setlocal(1, 1, 7) return v",
      "local co = coroutine.create(function(a) coroutine.yield() end) coroutine.resume(co, 9) "
      "return select(2, debug.getlocal(co, 1, 1))",
      "local env = { x = 3 } local function f() return x end setfenv(f, env) return f()",
      "return getfenv(print) == _G and getfenv(0) == _G",
      "local t = {} debug.setmetatable(t, { __index = function() return 4 end }) return t.any",
      "return debug.getmetatable('').__index == string",
  };
  const char* results[] = {"C", "Game.lua", "true", "5",    "6", "2",   "mine",
                           "7", "9",        "3",    "true", "4", "true"};
  for (std::size_t i = 0; i < std::size(kept); ++i) EXPECT_EQ(Run(kept[i]), results[i]) << kept[i];
}

}  // namespace
}  // namespace quill::testing
