// The stack-effect guard stops at the function that left the stack wrong, whatever the
// build type of this test.
#define QUILL_LUA_STACK_CHECKS 1
#include "lua/pb/StackGuard.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace quill::lua {
namespace {

void PushesOne(lua_State* L, int declared) {
  pb::StackGuard guard(L, declared);
  lua_pushinteger(L, 1);
}

void ThrowsHalfway(lua_State* L) {
  pb::StackGuard guard(L);
  lua_pushinteger(L, 1);
  throw std::runtime_error("left early");
}

class StackGuardTest : public ::testing::Test {
 protected:
  StackGuardTest() : L(luaL_newstate()) {}
  ~StackGuardTest() override { lua_close(L); }
  lua_State* L;
};

TEST_F(StackGuardTest, ADeclaredEffectPasses) {
  PushesOne(L, 1);
  EXPECT_EQ(lua_gettop(L), 1);
}

TEST_F(StackGuardTest, AnUndeclaredEffectAbortsNamingTheFunction) {
  EXPECT_DEATH(PushesOne(L, 0), "PushesOne.*the Lua stack moved by 1, expected 0");
  EXPECT_DEATH(PushesOne(L, 2), "moved by 1, expected 2");
}

TEST_F(StackGuardTest, AnExceptionLeavingTheScopeIsNotChecked) {
  EXPECT_THROW(ThrowsHalfway(L), std::runtime_error);
  EXPECT_EQ(lua_gettop(L), 1);
}

}  // namespace
}  // namespace quill::lua
