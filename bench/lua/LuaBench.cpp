// The binding layer against the raw Lua C API doing the same work, in the same program:
//  - host to script: calling a function stored in a script table (CallLuaFunction) vs
//    lua_getfield + lua_pcall, bare and with a traceback handler as the host uses;
//  - script to host, classic path: a method call and a property read on an exposed object
//    vs a tuned hand-written binding (its methods table is the metatable's __index, self is
//    checked against the metatable held as an upvalue: one C call per method call), and vs
//    the naive one whose __index is a C function (two C calls per method call);
//  - script to host, fast path: the same members registered with FastMethod/FastProperty vs
//    LuaJIT's FFI calling the same C function on a raw pointer: the floor of any binding
//    that checks its arguments; compiled, and with the loops kept out of the JIT.
// Compare each pair's time per iteration: the ratio is the binding layer's overhead.
#include <benchmark/benchmark.h>
#include <cstdlib>
#include <cstring>

#include "common/RatioReporter.h"

#include <memory>

#include "engine/runtime/World.h"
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

// The same object behind the fast path (one C++ type is exposed once).
struct FastMeter : Meter {};

QUILL_LUA_BINDINGS(BenchMeter) {
  m.Class<Meter>("Meter")
      .Constructor<>()
      .Method("Add", &Meter::Add)
      .Property("level", &Meter::Level);
  m.Class<FastMeter>("FastMeter")
      .Constructor<>()
      .FastMethod("Add", &Meter::Add)
      .FastProperty("level", &Meter::Level);
}

// What the FFI baseline calls: the same work on a raw pointer, no checks at all.
extern "C" int BenchMeterAdd(Meter* meter, int n) {
  return meter->Add(n);
}
extern "C" int BenchMeterLevel(const Meter* meter) {
  return meter->Level();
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

// The tuned hand-written binding: the methods table is __index, so obj:Add is one table
// read and one C call, and self is one metatable comparison against upvalue 1. A property
// cannot be a table entry, so its userdata has a C __index that compares the key with the
// interned name (upvalue 2) before anything else.
Meter* TunedSelf(lua_State* L) {
  if (lua_getmetatable(L, 1) && lua_rawequal(L, -1, lua_upvalueindex(1))) {
    lua_pop(L, 1);
    return *static_cast<Meter**>(lua_touserdata(L, 1));
  }
  luaL_typerror(L, 1, "TunedMeter");
  return nullptr;
}
int TunedAdd(lua_State* L) {
  Meter* meter = TunedSelf(L);
  lua_pushinteger(L, meter->Add(static_cast<int>(luaL_checkinteger(L, 2))));
  return 1;
}
int TunedIndex(lua_State* L) {
  Meter* meter = TunedSelf(L);
  if (lua_rawequal(L, 2, lua_upvalueindex(2))) {
    lua_pushinteger(L, meter->Level());
    return 1;
  }
  lua_pushnil(L);
  return 1;
}

struct Fixture {
  engine::World world;
  lua::State state{std::make_shared<lua::ScriptLoader>()};
  Meter raw;
  Meter tuned;
  Meter ffi;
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
    lua_newtable(L);  // the tuned method binding's metatable
    lua_newtable(L);  // methods
    lua_pushvalue(L, -2);
    lua_pushcclosure(L, TunedAdd, 1);
    lua_setfield(L, -2, "Add");
    lua_setfield(L, -2, "__index");
    *static_cast<Meter**>(lua_newuserdata(L, sizeof(Meter*))) = &tuned;
    lua_pushvalue(L, -2);
    lua_setmetatable(L, -2);
    lua_setglobal(L, "tunedMeter");
    lua_pop(L, 1);
    lua_newtable(L);  // the tuned property binding's metatable
    lua_pushvalue(L, -1);
    lua_pushliteral(L, "level");
    lua_pushcclosure(L, TunedIndex, 2);
    lua_setfield(L, -2, "__index");
    *static_cast<Meter**>(lua_newuserdata(L, sizeof(Meter*))) = &tuned;
    lua_pushvalue(L, -2);
    lua_setmetatable(L, -2);
    lua_setglobal(L, "tunedProps");
    lua_pop(L, 1);
    lua_pushlightuserdata(L, &ffi);
    lua_setglobal(L, "ffiMeterAddress");
    lua_pushlightuserdata(L, reinterpret_cast<void*>(&BenchMeterAdd));
    lua_setglobal(L, "ffiAddAddress");
    lua_pushlightuserdata(L, reinterpret_cast<void*>(&BenchMeterLevel));
    lua_setglobal(L, "ffiLevelAddress");
    state.DoString(R"lua(
      local ffi = require "ffi"
      local meter = ffi.cast("void*", ffiMeterAddress)
      local add = ffi.cast("int(*)(void*, int)", ffiAddAddress)
      local level = ffi.cast("int(*)(const void*)", ffiLevelAddress)
      fastMeter = FastMeter.New()
      function callsFast(n) local m = fastMeter for i = 1, n do m:Add(1) end end
      function callsFfi(n) for i = 1, n do add(meter, 1) end end
      function callsTuned(n) local m = tunedMeter for i = 1, n do m:Add(1) end end
      function readsFast(n) local m, s = fastMeter, 0 for i = 1, n do s = s + m.level end return s end
      function readsFfi(n) local s = 0 for i = 1, n do s = s + level(meter) end return s end
      function readsTuned(n) local m, s = tunedProps, 0 for i = 1, n do s = s + m.level end return s end
      ffiAdd, ffiLevel, ffiMeter = add, level, meter
)lua");
    state.DoString(R"(
      meter = Meter.New()
      game = { total = 0 }
      function game.OnTick(n) game.total = game.total + n end
      function callsBound(n) local m = meter for i = 1, n do m:Add(1) end end
      function callsRaw(n) local m = rawMeter for i = 1, n do m:Add(1) end end
      function readsBound(n) local m, s = meter, 0 for i = 1, n do s = s + m.level end return s end
      function readsRaw(n) local m, s = rawMeter, 0 for i = 1, n do s = s + m.level end return s end
    )");
    // The same loops with the JIT kept out of them (the members they call may still be
    // compiled on their own, as they would be in a game).
    state.DoString(R"lua(
      local function interpreted(f) jit.off(f) return f end
      callsFastInterpreted = interpreted(function(n) local m = fastMeter for i = 1, n do m:Add(1) end end)
      callsBoundInterpreted = interpreted(function(n) local m = meter for i = 1, n do m:Add(1) end end)
      callsFfiInterpreted = interpreted(function(n)
        local add, m = ffiAdd, ffiMeter for i = 1, n do add(m, 1) end end)
      readsFastInterpreted = interpreted(function(n)
        local m, s = fastMeter, 0 for i = 1, n do s = s + m.level end return s end)
      readsBoundInterpreted = interpreted(function(n)
        local m, s = meter, 0 for i = 1, n do s = s + m.level end return s end)
      readsFfiInterpreted = interpreted(function(n)
        local level, m, s = ffiLevel, ffiMeter, 0 for i = 1, n do s = s + level(m) end return s end)
    )lua");
  }
};

Fixture& Shared() {
  static Fixture fixture;
  return fixture;
}

void HostToScript_CallLuaFunction(benchmark::State& st) {
  Fixture& f = Shared();
  lua::Table game = f.state.DoString("return game")[0].As<lua::Table>();
  for (auto _ : st) quill::util::LuaUtil::CallLuaFunction(game, "OnTick", 1);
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

// Library calls that the state checks against deep recursion (tostring, string.gsub and
// coroutine resumes, see lua/CStackLimit.h), in the binding layer's state and in a bare
// LuaJIT state.
const char* kLibraryLoops = R"lua(
  function tostrings(n) local s = 0 for i = 1, n do s = s + #tostring(i) end return s end
  function gsubs(n) local s = 0 for i = 1, n do s = s + #(("abc"):gsub("b", "d")) end return s end
  local co = coroutine.wrap(function() while true do coroutine.yield(1) end end)
  function resumes(n) local s = 0 for i = 1, n do s = s + co() end return s end
)lua";

struct BareState {
  lua_State* L = luaL_newstate();
  BareState() {
    luaL_openlibs(L);
    if (luaL_dostring(L, kLibraryLoops) != 0) std::abort();
  }
  ~BareState() { lua_close(L); }
};

void RunLibraryLoop(benchmark::State& st, const char* fn, bool bare) {
  static BareState plain;
  Fixture& f = Shared();
  static const bool loaded = (f.state.DoString(kLibraryLoops), true);
  (void)loaded;
  lua_State* L = bare ? plain.L : f.state.L();
  for (auto _ : st) {
    lua_getglobal(L, fn);
    lua_pushinteger(L, kInner);
    if (lua_pcall(L, 1, 1, 0) != 0) std::abort();
    lua_pop(L, 1);
  }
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
void ScriptToHost_MethodCall_Tuned(benchmark::State& st) {
  RunLoop(st, "callsTuned");
}
void ScriptToHost_PropertyRead_Tuned(benchmark::State& st) {
  RunLoop(st, "readsTuned");
}
void ScriptToHost_MethodCall_Fast(benchmark::State& st) {
  RunLoop(st, "callsFast");
}
void ScriptToHost_MethodCall_Ffi(benchmark::State& st) {
  RunLoop(st, "callsFfi");
}
void ScriptToHost_PropertyRead_Fast(benchmark::State& st) {
  RunLoop(st, "readsFast");
}
void ScriptToHost_PropertyRead_Ffi(benchmark::State& st) {
  RunLoop(st, "readsFfi");
}
void Interpreted_MethodCall_Fast(benchmark::State& st) {
  RunLoop(st, "callsFastInterpreted");
}
void Interpreted_MethodCall_Ffi(benchmark::State& st) {
  RunLoop(st, "callsFfiInterpreted");
}
void Interpreted_MethodCall_Bound(benchmark::State& st) {
  RunLoop(st, "callsBoundInterpreted");
}
void Interpreted_PropertyRead_Fast(benchmark::State& st) {
  RunLoop(st, "readsFastInterpreted");
}
void Interpreted_PropertyRead_Ffi(benchmark::State& st) {
  RunLoop(st, "readsFfiInterpreted");
}
void Interpreted_PropertyRead_Bound(benchmark::State& st) {
  RunLoop(st, "readsBoundInterpreted");
}

void Library_ToString_Limited(benchmark::State& st) {
  RunLibraryLoop(st, "tostrings", false);
}
void Library_ToString_Bare(benchmark::State& st) {
  RunLibraryLoop(st, "tostrings", true);
}
void Library_Gsub_Limited(benchmark::State& st) {
  RunLibraryLoop(st, "gsubs", false);
}
void Library_Gsub_Bare(benchmark::State& st) {
  RunLibraryLoop(st, "gsubs", true);
}
void Library_Resume_Limited(benchmark::State& st) {
  RunLibraryLoop(st, "resumes", false);
}
void Library_Resume_Bare(benchmark::State& st) {
  RunLibraryLoop(st, "resumes", true);
}

}  // namespace

BENCHMARK(HostToScript_CallLuaFunction);
BENCHMARK(HostToScript_RawApi);
BENCHMARK(HostToScript_RawApiWithTraceback);
BENCHMARK(ScriptToHost_MethodCall_Bound);
BENCHMARK(ScriptToHost_MethodCall_Raw);
BENCHMARK(ScriptToHost_PropertyRead_Bound);
BENCHMARK(ScriptToHost_PropertyRead_Raw);
BENCHMARK(ScriptToHost_MethodCall_Tuned);
BENCHMARK(ScriptToHost_PropertyRead_Tuned);
BENCHMARK(ScriptToHost_MethodCall_Fast);
BENCHMARK(ScriptToHost_MethodCall_Ffi);
BENCHMARK(ScriptToHost_PropertyRead_Fast);
BENCHMARK(ScriptToHost_PropertyRead_Ffi);
BENCHMARK(Interpreted_MethodCall_Fast);
BENCHMARK(Interpreted_MethodCall_Ffi);
BENCHMARK(Interpreted_MethodCall_Bound);
BENCHMARK(Interpreted_PropertyRead_Fast);
BENCHMARK(Interpreted_PropertyRead_Ffi);
BENCHMARK(Interpreted_PropertyRead_Bound);
BENCHMARK(Library_ToString_Limited);
BENCHMARK(Library_ToString_Bare);
BENCHMARK(Library_Gsub_Limited);
BENCHMARK(Library_Gsub_Bare);
BENCHMARK(Library_Resume_Limited);
BENCHMARK(Library_Resume_Bare);

int main(int argc, char** argv) {
  return quill::bench::RunWithRatios(
      argc, argv,
      {{"host-to-script call / raw Lua C API", "HostToScript_CallLuaFunction",
        "HostToScript_RawApi", "1.25x or less"},
       {"host-to-script call / raw Lua C API with a traceback handler",
        "HostToScript_CallLuaFunction", "HostToScript_RawApiWithTraceback", "1.25x or less"},
       {"script-to-host method call, fast path / FFI call of the same C function",
        "ScriptToHost_MethodCall_Fast", "ScriptToHost_MethodCall_Ffi", "3x or less"},
       {"script-to-host property read, fast path / FFI call of the same C function",
        "ScriptToHost_PropertyRead_Fast", "ScriptToHost_PropertyRead_Ffi", "3x or less"},
       {"script-to-host method call, classic path / tuned raw C API binding",
        "ScriptToHost_MethodCall_Bound", "ScriptToHost_MethodCall_Tuned", "1.1x or less"},
       {"script-to-host property read, classic path / tuned raw C API binding",
        "ScriptToHost_PropertyRead_Bound", "ScriptToHost_PropertyRead_Tuned", "1.1x or less"},
       {"script-to-host method call, classic path / naive raw binding (C __index)",
        "ScriptToHost_MethodCall_Bound", "ScriptToHost_MethodCall_Raw",
        "none: the earlier baseline, kept for comparison"},
       {"script-to-host property read, classic path / naive raw binding (C __index)",
        "ScriptToHost_PropertyRead_Bound", "ScriptToHost_PropertyRead_Raw",
        "none: the earlier baseline, kept for comparison"},
       {"interpreted method call, fast path / FFI call", "Interpreted_MethodCall_Fast",
        "Interpreted_MethodCall_Ffi", "none: reported"},
       {"interpreted method call, fast path / classic path", "Interpreted_MethodCall_Fast",
        "Interpreted_MethodCall_Bound", "none: reported"},
       {"interpreted property read, fast path / FFI call", "Interpreted_PropertyRead_Fast",
        "Interpreted_PropertyRead_Ffi", "none: reported"},
       {"interpreted property read, fast path / classic path", "Interpreted_PropertyRead_Fast",
        "Interpreted_PropertyRead_Bound", "none: reported"},
       {"tostring(number), recursion-limited / bare LuaJIT", "Library_ToString_Limited",
        "Library_ToString_Bare", "1.2x or less"},
       {"string.gsub, recursion-limited / bare LuaJIT", "Library_Gsub_Limited", "Library_Gsub_Bare",
        "1.1x or less"},
       {"coroutine resume and yield, recursion-limited / bare LuaJIT", "Library_Resume_Limited",
        "Library_Resume_Bare", "1.5x or less"}});
}
