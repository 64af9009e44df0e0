// The binding layer against the raw Lua C API doing the same work, in the same program:
//  - host to script: calling a function stored in a script table (CallLuaFunction) vs
//    lua_getfield + lua_pcall, bare and with a traceback handler as the host uses;
//  - script to host: a method call and a property read on an exposed object vs a userdata
//    whose metatable serves the same through hand-written C functions.
// Compare each pair's time per iteration: the ratio is the binding layer's overhead.
#include <benchmark/benchmark.h>
#include <cstring>

#include "common/RatioReporter.h"

#include <memory>

#include "engine/World.h"
#include "lua/Bind.h"
#include "lua/State.h"
#include "util/LuaUtil.h"

namespace {

using namespace quill;

struct Meter {
  int total = 0;
  int level = 7;
  int Add(int n) { return total += n; }
  int Level() const { return level; }
};

QUILL_LUA_BINDINGS(BenchMeter) {
  m.Class<Meter>("Meter")
      .Constructor<>()
      .Method("Add", &Meter::Add)
      .Property("level", &Meter::Level);
}

// The hand-written equivalent.
int RawAdd(lua_State* L) {
  auto* meter = *static_cast<Meter**>(luaL_checkudata(L, 1, "RawMeter"));
  lua_pushinteger(L, meter->Add(static_cast<int>(luaL_checkinteger(L, 2))));
  return 1;
}
int RawIndex(lua_State* L) {
  auto* meter = *static_cast<Meter**>(luaL_checkudata(L, 1, "RawMeter"));
  size_t len = 0;
  const char* key = luaL_checklstring(L, 2, &len);
  if (len == 5 && std::memcmp(key, "level", 5) == 0) {
    lua_pushinteger(L, meter->Level());
    return 1;
  }
  lua_getmetatable(L, 1);
  lua_getfield(L, -1, "methods");
  lua_pushvalue(L, 2);
  lua_rawget(L, -2);
  return 1;
}

struct Fixture {
  engine::World world;
  lua::State state{std::make_shared<lua::ScriptLoader>()};
  Meter raw;
  Fixture() {
    world.log().SetStderrLevel(engine::LogLevel::Off);
    state.BindAll({"BenchMeter"});
    state.Start();
    lua_State* L = state.L();
    luaL_newmetatable(L, "RawMeter");
    lua_pushcfunction(L, RawIndex);
    lua_setfield(L, -2, "__index");
    lua_newtable(L);
    lua_pushcfunction(L, RawAdd);
    lua_setfield(L, -2, "Add");
    lua_setfield(L, -2, "methods");
    lua_pop(L, 1);
    *static_cast<Meter**>(lua_newuserdata(L, sizeof(Meter*))) = &raw;
    luaL_getmetatable(L, "RawMeter");
    lua_setmetatable(L, -2);
    lua_setglobal(L, "rawMeter");
    state.DoString(R"(
      meter = Meter.New()
      game = { total = 0 }
      function game.OnTick(n) game.total = game.total + n end
      function callsBound(n) local m = meter for i = 1, n do m:Add(1) end end
      function callsRaw(n) local m = rawMeter for i = 1, n do m:Add(1) end end
      function readsBound(n) local m, s = meter, 0 for i = 1, n do s = s + m.level end return s end
      function readsRaw(n) local m, s = rawMeter, 0 for i = 1, n do s = s + m.level end return s end
    )");
  }
};

Fixture& Shared() {
  static Fixture fixture;
  return fixture;
}

void HostToScript_CallLuaFunction(benchmark::State& st) {
  Fixture& f = Shared();
  lua::Table game = f.state.DoString("return game")[0].As<lua::Table>();
  for (auto _ : st) LuaUtil::CallLuaFunction(game, "OnTick", 1);
}

void HostToScript_RawApi(benchmark::State& st) {
  Fixture& f = Shared();
  lua_State* L = f.state.L();
  lua_getglobal(L, "game");
  int table = luaL_ref(L, LUA_REGISTRYINDEX);
  for (auto _ : st) {
    lua_rawgeti(L, LUA_REGISTRYINDEX, table);
    lua_getfield(L, -1, "OnTick");
    if (lua_isfunction(L, -1)) {
      lua_pushinteger(L, 1);
      if (lua_pcall(L, 1, 0, 0) != 0) lua_pop(L, 1);
    } else {
      lua_pop(L, 1);
    }
    lua_pop(L, 1);
  }
  luaL_unref(L, LUA_REGISTRYINDEX, table);
}

// The same call with what the host's call adds to it: a traceback handler (kept in the
// registry, as the host keeps its own), so that a script error reaches the host with
// the script's stack.
int RawTraceback(lua_State* L) {
  luaL_traceback(L, L, lua_tostring(L, 1), 1);
  return 1;
}

void HostToScript_RawApiWithTraceback(benchmark::State& st) {
  Fixture& f = Shared();
  lua_State* L = f.state.L();
  lua_getglobal(L, "game");
  int table = luaL_ref(L, LUA_REGISTRYINDEX);
  lua_pushcfunction(L, RawTraceback);
  int handler = luaL_ref(L, LUA_REGISTRYINDEX);
  for (auto _ : st) {
    lua_rawgeti(L, LUA_REGISTRYINDEX, handler);
    lua_rawgeti(L, LUA_REGISTRYINDEX, table);
    lua_getfield(L, -1, "OnTick");
    if (lua_isfunction(L, -1)) {
      lua_pushinteger(L, 1);
      if (lua_pcall(L, 1, 0, -4) != 0) lua_pop(L, 1);
    } else {
      lua_pop(L, 1);
    }
    lua_pop(L, 2);
  }
  luaL_unref(L, LUA_REGISTRYINDEX, handler);
  luaL_unref(L, LUA_REGISTRYINDEX, table);
}

constexpr int kInner = 1000;

void RunLoop(benchmark::State& st, const char* fn) {
  Fixture& f = Shared();
  lua::Function loop = f.state.GetFunction(fn);
  for (auto _ : st) loop.Call(kInner);
  st.SetItemsProcessed(st.iterations() * kInner);
}

void ScriptToHost_MethodCall_Bound(benchmark::State& st) {
  RunLoop(st, "callsBound");
}
void ScriptToHost_MethodCall_Raw(benchmark::State& st) {
  RunLoop(st, "callsRaw");
}
void ScriptToHost_PropertyRead_Bound(benchmark::State& st) {
  RunLoop(st, "readsBound");
}
void ScriptToHost_PropertyRead_Raw(benchmark::State& st) {
  RunLoop(st, "readsRaw");
}

}  // namespace

BENCHMARK(HostToScript_CallLuaFunction);
BENCHMARK(HostToScript_RawApi);
BENCHMARK(HostToScript_RawApiWithTraceback);
BENCHMARK(ScriptToHost_MethodCall_Bound);
BENCHMARK(ScriptToHost_MethodCall_Raw);
BENCHMARK(ScriptToHost_PropertyRead_Bound);
BENCHMARK(ScriptToHost_PropertyRead_Raw);
int main(int argc, char** argv) {
  return quill::bench::RunWithRatios(
      argc, argv,
      {{"host-to-script call / raw Lua C API", "HostToScript_CallLuaFunction",
        "HostToScript_RawApi"},
       {"host-to-script call / raw Lua C API with a traceback handler",
        "HostToScript_CallLuaFunction", "HostToScript_RawApiWithTraceback"},
       {"script-to-host method call / raw Lua C API", "ScriptToHost_MethodCall_Bound",
        "ScriptToHost_MethodCall_Raw"},
       {"script-to-host property read / raw Lua C API", "ScriptToHost_PropertyRead_Bound",
        "ScriptToHost_PropertyRead_Raw"}});
}
