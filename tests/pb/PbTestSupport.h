#pragma once
// A plain LuaJIT state with the pb module for tests, and protoc as the reference encoder.
#include <gtest/gtest.h>
#include <lua.hpp>

#include <string>

namespace quill::lua::pb::test {

std::string ReadFile(const std::string& path);

// A fresh state with the standard libraries and "pb" in package.preload. Scripts get the
// helper check(actual, expected), a deep comparison that raises on the first difference.
class LuaPbState {
 public:
  LuaPbState();
  ~LuaPbState();
  LuaPbState(const LuaPbState&) = delete;
  LuaPbState& operator=(const LuaPbState&) = delete;

  lua_State* L() const { return L_; }

  struct Result {
    bool ok = false;
    std::string value;  // the chunk's first result, as a string
    std::string error;
  };
  Result Run(const std::string& code);
  // Runs the code and fails the test if it raises.
  std::string ExpectRuns(const std::string& code);
  void SetString(const std::string& global, const std::string& bytes);
  // Loads the test schema (all test .proto files) through pb.load.
  void LoadSchema();

 private:
  lua_State* L_;
};

// Fails the test when the Lua stack is left unbalanced.
class LuaPbTest : public ::testing::Test {
 protected:
  void SetUp() override { lua.LoadSchema(); }
  void TearDown() override { EXPECT_EQ(lua_gettop(lua.L()), 0) << "stack left unbalanced"; }
  LuaPbState lua;
};

// "protoc --encode" and "protoc --decode" over the test .proto files.
std::string ProtocEncode(const std::string& type, const std::string& text);
std::string ProtocDecode(const std::string& type, const std::string& bytes);

}  // namespace quill::lua::pb::test
