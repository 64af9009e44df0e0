/*
 * Builds Lua states for the pb tests and runs protoc to get reference results. The constructor
 * makes a state ready for use, with the check helpers and a global pb, so a test can run chunks at
 * once. Run reports a failing chunk in its Result, while ExpectRuns turns it into a test failure.
 * LoadSchema hands the schema over as a Lua global and relies on the pb set up by the constructor.
 * The protoc half needs no Lua state: it passes its data through temporary files and a shell
 * command.
 */
#include "PbTestSupport.h"

#include "lua/pb/LuaPb.h"

#include <unistd.h>
#include <cstdlib>
#include <fstream>
#include <sstream>

namespace quill::lua::pb::test {

namespace {

// compare first walks the expected table for missing or different values, then the actual one for
// extra keys. So check({1, 2}, {1}) passes value.1 and fails with "value.2: unexpected 2".
const char kPrelude[] = R"lua(
local function describe(v)
  if type(v) == "string" then return string.format("%q", v) end
  return tostring(v)
end
local function compare(a, b, path)
  if type(a) ~= type(b) then
    error(path .. ": " .. type(a) .. " " .. describe(a) .. " is not " .. type(b) .. " " .. describe(b), 0)
  end
  if type(a) ~= "table" then
    if a ~= b then error(path .. ": " .. describe(a) .. " ~= " .. describe(b), 0) end
    return
  end
  for k, v in pairs(b) do compare(a[k], v, path .. "." .. tostring(k)) end
  for k, v in pairs(a) do
    if b[k] == nil then error(path .. "." .. tostring(k) .. ": unexpected " .. describe(v), 0) end
  end
end
function check(actual, expected)
  compare(actual, expected, "value")
end
function raises(f, ...)
  local ok, err = pcall(f, ...)
  if ok then error("expected an error", 2) end
  return err
end
)lua";

int counter = 0;

// The process id separates test programs running in parallel, the counter the files of one
// program: process 4711 gets pbtest_4711_1.in, then pbtest_4711_2.out.
std::string TempPath(const char* suffix) {
  return ::testing::TempDir() + "pbtest_" + std::to_string(getpid()) + "_" +
         std::to_string(++counter) + suffix;
}

void WriteFile(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary);
  out << bytes;
}

// The mode enters the shell command unquoted, so it must be a plain option and type name. Error
// output goes to the same file as the result and so shows up in the failure message.
std::string RunProtoc(const std::string& mode, const std::string& input) {
  const std::string in = TempPath(".in");
  const std::string out = TempPath(".out");
  WriteFile(in, input);
  const std::string command =
      std::string(QUILL_PROTOC) + " -I " QUILL_TEST_DATA_DIR " " + mode +
      " shapes2.proto shapes3.proto common.proto google/protobuf/descriptor.proto < " + in + " > " +
      out + " 2>&1";
  const int status = std::system(command.c_str());
  std::string result = ReadFile(out);
  std::remove(in.c_str());
  std::remove(out.c_str());
  EXPECT_EQ(status, 0) << "protoc " << mode << " failed: " << result;
  return result;
}

}  // namespace

// A file that cannot be opened yields an empty string, not a failure.
std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream buffer;
  buffer << in.rdbuf();
  return buffer.str();
}

LuaPbState::LuaPbState() : L_(luaL_newstate()) {
  luaL_openlibs(L_);
  lua_getglobal(L_, "package");
  lua_getfield(L_, -1, "preload");
  lua_pushcfunction(L_, luaopen_pb);
  lua_setfield(L_, -2, "pb");
  lua_pop(L_, 2);
  ExpectRuns(kPrelude);
  ExpectRuns("pb = require 'pb'");
}

LuaPbState::~LuaPbState() {
  lua_close(L_);
}

LuaPbState::Result LuaPbState::Run(const std::string& code) {
  Result result;
  // Restored on both paths below, whatever the chunk left behind, which keeps the fixture's check
  // for an empty stack valid.
  const int base = lua_gettop(L_);
  if (luaL_loadbuffer(L_, code.data(), code.size(), "=test") != 0 || lua_pcall(L_, 0, 1, 0) != 0) {
    result.error = lua_tostring(L_, -1) ? lua_tostring(L_, -1) : "(non-string error)";
  } else {
    result.ok = true;
    size_t size = 0;
    // A number is converted, so "return 1+1" gives "2". For nil, a boolean or a table the pointer
    // is null and value stays empty although ok is true.
    if (const char* text = lua_tolstring(L_, -1, &size)) result.value.assign(text, size);
  }
  lua_settop(L_, base);
  return result;
}

std::string LuaPbState::ExpectRuns(const std::string& code) {
  Result result = Run(code);
  EXPECT_TRUE(result.ok) << result.error << "\nin:\n" << code;
  return result.value;
}

void LuaPbState::SetString(const std::string& global, const std::string& bytes) {
  lua_pushlstring(L_, bytes.data(), bytes.size());
  lua_setglobal(L_, global.c_str());
}

void LuaPbState::LoadSchema() {
  SetString("schema", ReadFile(QUILL_PB_ALL));
  // The assert turns a false or nil result of pb.load into an error that ExpectRuns can see.
  ExpectRuns("assert(pb.load(schema))");
}

std::string ProtocEncode(const std::string& type, const std::string& text) {
  return RunProtoc("--encode=" + type, text);
}

std::string ProtocDecode(const std::string& type, const std::string& bytes) {
  return RunProtoc("--decode=" + type, bytes);
}

}  // namespace quill::lua::pb::test
