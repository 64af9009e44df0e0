// Finalizers that call pb while their Lua state closes (as it does at every game restart and
// at quit) find the module's state gone and get a clear error, instead of using freed memory.
// Run under the sanitizer build, this is the stress test for that lifetime.
#include "PbTestSupport.h"

#include "lua/pb/LuaPb.h"

#include <map>
#include <string>
#include <vector>

namespace quill::lua::pb::test {
namespace {

// Every entry point a finalizer can reach, called as a script would.
const char kCalls[] = R"lua(
local pb, schema, fields = ...
local held = { buffer = pb.buffer.new(), slice = pb.slice.new('abc') }
local protoc = require 'protoc'
return {
  load = function() return pb.load(schema) end,
  loadfile = function() return pb.loadfile('/nonexistent.pb') end,
  clear = function() return pb.clear() end,
  type = function() return pb.type('quilltest.three.Scalars') end,
  types = function() return pb.types() end,
  field = function() return pb.field('quilltest.three.Scalars', 'i32') end,
  fields = function() return pb.fields('quilltest.three.Scalars') end,
  next_field = function() return fields() end,
  enum = function() return pb.enum('quilltest.three.Suit', 1) end,
  encode = function() assert(pb.load(schema)) return pb.encode('quilltest.three.Scalars', { i32 = 1 }) end,
  decode = function() assert(pb.load(schema)) return pb.decode('quilltest.three.Scalars', '\8\1') end,
  defaults = function() assert(pb.load(schema)) return pb.defaults('quilltest.three.Scalars') end,
  option = function() return pb.option('enum_as_value') end,
  tohex = function() return pb.tohex('ab') end,
  fromhex = function() return pb.fromhex('61') end,
  require = function() package.loaded.pb = nil return require('pb') end,
  pack = function() return pb.pack('v(s)', 1, 'a') end,
  unpack = function() return pb.unpack('\1', 'v') end,
  slice = function() return pb.slice.new('\1'):unpack('v') end,
  buffer = function() return pb.buffer.new():pack('v', 1):result() end,
  held = function() return held.buffer:pack('v', 1), held.slice:unpack('@') end,
  protoc = function() return protoc:load('syntax = "proto3"; message Q { int32 a = 1; }') end,
}
)lua";

// The reproducer: a self-re-arming finalizer calling pb, an eager collector, many tables.
const char kStress[] = R"lua(
local calls, record = ...
collectgarbage('setpause', 1)
local names = {}
for name in pairs(calls) do names[#names + 1] = name end
table.sort(names)
local turn = 0
local function arm()
  local proxy = newproxy(true)
  getmetatable(proxy).__gc = function()
    turn = turn + 1
    local name = names[turn % #names + 1]
    local ok, err = pcall(calls[name])
    record(name, ok, ok and '' or tostring(err))
    arm()
  end
end
for _ = 1, 8 do arm() end
-- Kept in a table, so that the compiler cannot sink the allocations away.
local keep = {}
for i = 1, 20000 do keep[i % 64 + 1] = { i } end
)lua";

// Tally for one entry point, filed under its name in kCalls. While the state is open each call
// adds to runs, even a failed one; during the close runs still grows until that entry point is
// first refused. refusals grows only during the close. otherError keeps the first unexpected
// outcome and must end empty.
struct Outcome {
  int runs = 0;
  int refusals = 0;
  std::string otherError;
};
using Outcomes = std::map<std::string, Outcome>;
// Switches Record from the rules for an open state to those for a closing one. It is a global
// because the finalizers run inside lua_close, where the test can hand them nothing. The test
// resets it first, so a repeated run in one process starts open again.
bool closing = false;

// Serves as the record callback of kStress. The map's address travels as a light userdata upvalue,
// which Lua neither owns nor frees, so the map has to outlive lua_close.
int Record(lua_State* L) {
  auto& outcomes = *static_cast<Outcomes*>(lua_touserdata(L, lua_upvalueindex(1)));
  Outcome& outcome = outcomes[lua_tostring(L, 1)];
  const bool ok = lua_toboolean(L, 2);
  // The script passes '' on success and tostring(err) on failure, so this string is not built from
  // a null pointer.
  const std::string error = lua_tostring(L, 3);
  if (!closing) {
    ++outcome.runs;
    // A failed call still counts as a run here, but its text stays in otherError and fails the
    // test at the end.
    if (!ok && outcome.otherError.empty()) outcome.otherError = error;
  } else if (!ok && (error.find("pb: the module's state is gone") != std::string::npos ||
                     error.find("has been collected") != std::string::npos)) {
    ++outcome.refusals;
  } else if (ok && outcome.refusals == 0) {
    ++outcome.runs;  // the module's own finalizer has not run yet
  } else if (outcome.otherError.empty()) {
    // The order is judged per entry point: once encode has been refused, a later success of encode
    // lands here, while tohex may still succeed until its own first refusal.
    outcome.otherError = ok ? "ran after the module's state was gone" : error;
  }
  return 0;
}

// Compiles the code and calls it with the args values already on top of the stack, leaving its
// results in their place.
void RunChunk(lua_State* L, const char* code, int args, int results) {
  ASSERT_EQ(luaL_loadstring(L, code), 0) << lua_tostring(L, -1);
  // The compiled function must lie below its arguments for lua_pcall. With three arguments it
  // moves from the top to index -4, just under the first of them.
  lua_insert(L, -args - 1);
  ASSERT_EQ(lua_pcall(L, args, results, 0), 0) << lua_tostring(L, -1);
}

TEST(PbStateClose, FinalizersCallingPbWhileTheStateClosesGetAClearError) {
  // Declared before the state is opened and read after it is closed, since Record writes here
  // until lua_close returns.
  Outcomes outcomes;
  closing = false;
  lua_State* L = luaL_newstate();
  luaL_openlibs(L);
  lua_getglobal(L, "package");
  lua_getfield(L, -1, "preload");
  // With the opener in package.preload, require finds pb without searching the disk, also when the
  // require entry of kCalls has cleared package.loaded.pb.
  lua_pushcfunction(L, luaopen_pb);
  lua_setfield(L, -2, "pb");
  lua_pop(L, 2);

  // Leaves pb and the iterator of pb.fields on the stack. The iterator is made while the module is
  // alive and called again by next_field during the close.
  RunChunk(L, "local pb = require 'pb' return pb, pb.fields('quilltest.three.Scalars')", 0, 2);
  const std::string schema = ReadFile(QUILL_PB_ALL);
  lua_pushlstring(L, schema.data(), schema.size());
  lua_insert(L, -2);  // pb, schema, fields
  // The table of calls stays on the stack as the first argument of kStress; the Record closure
  // pushed next becomes the second.
  RunChunk(L, kCalls, 3, 1);
  lua_pushlightuserdata(L, &outcomes);
  lua_pushcclosure(L, Record, 1);
  RunChunk(L, kStress, 2, 0);
  // Must be set before lua_close, which runs the remaining finalizers and through them Record.
  closing = true;
  lua_close(L);

  // Equals the number of functions in kCalls and has to change with it. The map holds only names
  // that were recorded, so the loop below would pass over one that never ran.
  ASSERT_EQ(outcomes.size(), 22u);
  for (const auto& [name, outcome] : outcomes) {
    EXPECT_GT(outcome.runs, 0) << name << " never ran while the state was open";
    EXPECT_GT(outcome.refusals, 0) << name << " was never refused after the state was gone";
    EXPECT_EQ(outcome.otherError, "") << name;
  }
}

}  // namespace
}  // namespace quill::lua::pb::test
