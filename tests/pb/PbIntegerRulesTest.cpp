// Integer fields take fractions and out-of-range values the way scripts written for the
// common pb module on LuaJIT expect (truncated toward zero, wrapped to the field's width),
// unless the strict option is on. protoc says what the wrapped values must be.
#include "PbTestSupport.h"

namespace quill::lua::pb::test {
namespace {

// Checks what integer fields do with fractions and values too large for them: truncated and
// wrapped by default, refused under encode_strict_integers. Each row is run under both rules, so a
// row belongs here only if the strict rule rejects it. By default the bytes must equal what protoc
// writes for the wrapped value; under the strict rule the error text is checked. Separate tests
// cover packed lists, values that both rules refuse, and switching the option back.
struct WrapCase {
  // Becomes part of the test's name, so it must be unique in the table and made of letters and
  // digits.
  const char* name;
  const char* table;  // a Lua expression for quilltest.three.Scalars
  const char* text;   // protoc's text of what it must encode to
};

// Wrapping keeps the low bits of the field's width: 2^32 + 5 leaves 5 in 32 bits, and 2^31 sets
// just the sign bit, giving -2147483648. Doubles just above 2^64 are 4096 apart, so 2^64 + 4096 is
// the next one and leaves 4096.
const WrapCase kWrapCases[] = {
    {"MinusOneIntoUint32", "{ u32 = -1 }", "u32: 4294967295"},
    {"MinusOneIntoUint64", "{ u64 = -1 }", "u64: 18446744073709551615"},
    {"MinusTwoIntoFixed32", "{ f32 = -2 }", "f32: 4294967294"},
    {"TwoTo31IntoInt32", "{ i32 = 2^31 }", "i32: -2147483648"},
    {"TwoTo31IntoSfixed32", "{ sf32 = 2^31 }", "sf32: -2147483648"},
    {"TwoTo32PlusFiveIntoSint32", "{ s32 = 2^32 + 5 }", "s32: 5"},
    {"TwoTo63IntoInt64", "{ i64 = 2^63 }", "i64: -9223372036854775808"},
    {"BeyondTwoTo64IntoUint64", "{ u64 = 2^64 + 4096 }", "u64: 4096"},
    {"FractionTruncated", "{ i32 = 1.9 }", "i32: 1"},
    {"NegativeFractionTowardZero", "{ i32 = -1.9 }", "i32: -1"},
    {"FractionIntoUnsigned", "{ u32 = 7.999 }", "u32: 7"},
    {"FractionIntoSint64", "{ s64 = -2.5 }", "s64: -2"},
    {"TextFractionTruncated", "{ i32 = '2.75' }", "i32: 2"},
    {"TextMinusOneIntoUint32", "{ u32 = '-1' }", "u32: 4294967295"},
    {"HashTextWrappedIntoInt64", "{ i64 = '#18446744073709551615' }", "i64: -1"},
    {"CdataWrappedIntoUint64", "{ u64 = -1LL }", "u64: 18446744073709551615"},
    {"EnumNumberWrapped", "{ suit = 2^32 + 2 }", "suit: SPADES"},
};

class PbIntegerWrap : public LuaPbTest, public ::testing::WithParamInterface<WrapCase> {};

TEST_P(PbIntegerWrap, ByDefaultMatchesProtocsBytesForTheWrappedValue) {
  const WrapCase& c = GetParam();
  lua.SetString("expected", ProtocEncode("quilltest.three.Scalars", c.text));
  // The row's table is pasted in as Lua source, so powers and the LL suffix are evaluated by Lua
  // itself.
  lua.ExpectRuns(std::string("local bytes = pb.encode('quilltest.three.Scalars', ") + c.table +
                 ")\nassert(bytes == expected, pb.tohex(bytes) .. ' ~= ' .. pb.tohex(expected))");
}

// Either message will do, since the rows mix fractions with values out of range.
TEST_P(PbIntegerWrap, UnderTheStrictOptionIsRefused) {
  const WrapCase& c = GetParam();
  // The assert matters: pb.option returns false for an unknown name instead of raising, and the
  // test would go on under the wrong rule.
  lua.ExpectRuns("assert(pb.option 'encode_strict_integers')");
  const std::string error = lua.ExpectRuns(
      std::string("return raises(pb.encode, 'quilltest.three.Scalars', ") + c.table + ")");
  EXPECT_TRUE(error.find("out of range") != std::string::npos ||
              error.find("no integer representation") != std::string::npos)
      << error;
}

// Without this the TEST_P bodies would not run; the 17 rows give 34 tests.
INSTANTIATE_TEST_SUITE_P(Pb, PbIntegerWrap, ::testing::ValuesIn(kWrapCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The three elements show both steps in one list: 2^32 - 1 wraps to -1, 3.5 is cut to 3, and 2^31
// wraps to -2147483648.
TEST_F(PbIntegerWrap, PackedElementsAreWrappedToo) {
  lua.SetString("expected",
                ProtocEncode("quilltest.three.Player", "scores: -1 scores: 3 scores: -2147483648"));
  lua.ExpectRuns(R"(
    local bytes = pb.encode('quilltest.three.Player', { scores = { 2^32 - 1, 3.5, 2^31 } })
    assert(bytes == expected, pb.tohex(bytes)))");
}

// NaN, the infinities, text that isn't a number and a table leave nothing to truncate or wrap, so
// the messages must be the same under either rule.
TEST_F(PbIntegerWrap, WhatHasNoIntegerAtAllIsRefusedUnderBothRules) {
  for (const char* option : {"no_encode_strict_integers", "encode_strict_integers"}) {
    lua.ExpectRuns(std::string("assert(pb.option '") + option + "')");
    lua.ExpectRuns(R"(
      local function refused(t, what)
        local err = raises(pb.encode, 'quilltest.three.Scalars', t)
        assert(err:find(what, 1, true), err)
      end
      refused({ i32 = 0/0 }, 'i32: number has no integer representation')
      refused({ u64 = math.huge }, 'u64: number has no integer representation')
      refused({ i64 = -math.huge }, 'i64: number has no integer representation')
      refused({ i32 = 'abc' }, "i32: 'abc' is not an integer")
      refused({ u32 = {} }, 'u32: number expected for uint32 field, got table'))");
  }
}

// The same u32 = -1 is refused first and then wraps to 4294967295, so the refusal must come from
// the option alone.
TEST_F(PbIntegerWrap, TheOptionCanBeTurnedOffAgain) {
  lua.ExpectRuns(R"(
    assert(pb.option 'encode_strict_integers')
    raises(pb.encode, 'quilltest.three.Scalars', { u32 = -1 })
    assert(pb.option 'no_encode_strict_integers')
    assert(pb.decode('quilltest.three.Scalars', pb.encode('quilltest.three.Scalars', { u32 = -1 })).u32
           == 4294967295))");
}

}  // namespace
}  // namespace quill::lua::pb::test
