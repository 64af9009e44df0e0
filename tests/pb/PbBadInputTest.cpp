// Bad bytes and bad tables give a Lua error with a clear message and never crash.
#include "PbTestSupport.h"

namespace quill::lua::pb::test {
namespace {

// The name becomes part of the test's name, so it must be unique and may contain only letters,
// digits and underscores. The hex text is turned into bytes by pb.fromhex inside Lua.
struct BadBytesCase {
  const char* name;
  const char* type;
  const char* hex;
  const char* message;  // expected part of the error
};

// A tag is the field number times 8 plus the wire type. 72 is 114 = 14 * 8 + 2, a length-delimited
// field 14, so 72 05 61 promises five bytes and brings one. F6 07 is the varint 1014 = 126 * 8 +
// 6, and wire type 6 does not exist. The overlong varint has eleven bytes where ten is the limit.
// The huge length is 4294967295, which could wrap around in 32-bit arithmetic. Paths count
// elements from 1, so a fault in the second card is reported as hand[2].rank.
const BadBytesCase kBadBytes[] = {
    {"TruncatedVarint", "quilltest.three.Scalars", "08", "truncated varint at offset 1"},
    {"OverlongVarint", "quilltest.three.Scalars", "08 FF FF FF FF FF FF FF FF FF FF 01",
     "truncated varint"},
    {"TruncatedTag", "quilltest.three.Scalars", "80", "truncated field tag at offset 0"},
    {"StringPastTheEnd", "quilltest.three.Scalars", "72 05 61",
     "text: string length runs past the end"},
    {"HugeLength", "quilltest.three.Scalars", "72 FF FF FF FF 0F",
     "string length runs past the end"},
    {"WrongWireType", "quilltest.three.Scalars", "0D 01 00 00 00",
     "i32: int32 field sent as 32-bit (expected varint)"},
    {"StringSentAsVarint", "quilltest.three.Scalars", "70 01", "text: string field sent as varint"},
    {"WireTypeSeven", "quilltest.three.Scalars", "0F", "sent as invalid"},
    {"UnknownFieldWithWireTypeSix", "quilltest.three.Scalars", "F6 07",
     "malformed unknown field 126"},
    {"FieldNumberZero", "quilltest.three.Scalars", "00 01", "invalid field number"},
    {"StrayEndGroup", "quilltest.three.Scalars", "0C", "unexpected end of group"},
    {"GroupNotClosed", "quilltest.two.Legacy", "13 20 01", "extra: group is not closed"},
    {"UnknownGroupNotClosed", "quilltest.two.Slim", "13 18 01", "malformed unknown field 2"},
    {"NestedMessagePastTheEnd", "quilltest.three.Player", "32 10 08 01",
     "hand[1]: message length runs past the end"},
    {"ErrorInsideNestedElement", "quilltest.three.Player", "32 02 08 01 32 02 10 80",
     "hand[2].rank: truncated varint"},
    {"PackedRunPastTheEnd", "quilltest.two.Repeats", "12 05 01",
     "packed: packed run exceeds the message"},
    {"PackedRunWithTruncatedValue", "quilltest.two.Repeats", "12 01 80",
     "packed: truncated varint"},
    {"TruncatedFixed64", "quilltest.three.Scalars", "41 01 02", "f64: truncated 64-bit value"},
    {"TruncatedFixed32", "quilltest.three.Scalars", "3D 01", "f32: truncated 32-bit value"},
    {"MapEntryPastTheEnd", "quilltest.three.Lookup", "0A 09 08 01",
     "by_int: map entry runs past the end"},
    {"MapKeyWithWrongWireType", "quilltest.three.Lookup", "0A 02 0A 00",
     "by_int: int32 field sent as length-delimited"},
};

// TEST_F tests also use this fixture. They run without a parameter, so they must not call
// GetParam().
class PbBadBytes : public LuaPbTest, public ::testing::WithParamInterface<BadBytesCase> {};

TEST_P(PbBadBytes, RaiseAClearErrorAndLeaveAGivenTableAlone) {
  const BadBytesCase& c = GetParam();
  // Stored as a Lua global, so the script below can decode the same bytes twice.
  lua.ExpectRuns(std::string("bytes = pb.fromhex '") + c.hex + "'");
  // A failed decode must leave the caller's table as it was, even if some fields were read before
  // the fault. In ErrorInsideNestedElement the first card is complete when the second one fails,
  // yet mine must not receive a hand. The second call passes no table and has to raise the very
  // same text.
  const std::string error = lua.ExpectRuns(std::string(R"(
    local mine = { i32 = 'mine' }
    local err = raises(pb.decode, ')") + c.type +
                                           R"(', bytes, mine)
    check(mine, { i32 = 'mine' })
    assert(raises(pb.decode, ')" + c.type + R"(', bytes) == err)
    return err)");
  // The message shows the type with a leading dot although the call named it without one.
  EXPECT_NE(error.find(std::string("pb.decode '.") + c.type + "': "), std::string::npos) << error;
  EXPECT_NE(error.find(c.message), std::string::npos) << error;
}

INSTANTIATE_TEST_SUITE_P(Pb, PbBadBytes, ::testing::ValuesIn(kBadBytes),
                         [](const auto& info) { return std::string(info.param.name); });

// Builds the bytes of a Tree with the given number of levels below the root. It works from the
// inside out, because the length in front of each child can be written only once that child is
// complete. Depth 0 gives an empty string, depth 1 gives 12 00 and depth 2 gives 12 02 12 00.
std::string NestedTrees(int depth) {
  std::string bytes;
  for (int i = 0; i < depth; ++i) {
    std::string outer = "\x12";  // Tree.children, length-delimited
    // Writes the length as a varint, seven bits at a time with the lowest first, and sets the top
    // bit on all bytes but the last. 64 levels take 128 bytes, so the 65th is the first to need a
    // two-byte length, 80 01.
    for (size_t n = bytes.size();; n >>= 7) {
      if (n < 0x80) {
        outer += static_cast<char>(n);
        break;
      }
      outer += static_cast<char>((n & 0x7f) | 0x80);
    }
    bytes = outer + bytes;
  }
  return bytes;
}

TEST_F(PbBadBytes, NestingBeyondTheLimitIsRefused) {
  // 100 levels are the most that decode accepts, and 101 is the first depth refused. The third
  // input is deep enough to exhaust the stack of a decoder that recursed without a limit.
  lua.SetString("deep", NestedTrees(100));
  lua.SetString("deeper", NestedTrees(101));
  lua.SetString("hostile", NestedTrees(100000));
  lua.ExpectRuns(R"(
    local t = pb.decode('quilltest.three.Tree', deep)
    assert(raises(pb.decode, 'quilltest.three.Tree', deeper):find('messages nest too deeply', 1, true))
    assert(raises(pb.decode, 'quilltest.three.Tree', hostile):find('messages nest too deeply', 1, true)))");
}

TEST_F(PbBadBytes, DeepUnknownGroupsAreRefused) {
  std::string groups;
  // Slim does not know field 2, so these tags go through the code that skips unknown fields, where
  // groups nest too. A single unclosed group gives the same message in the table above; what
  // counts here is that 5000 of them still end in an error and not in a stack overflow.
  for (int i = 0; i < 5000; ++i) groups += "\x13";  // field 2, start group, never ended
  lua.SetString("groups", groups);
  lua.ExpectRuns(
      R"(assert(raises(pb.decode, 'quilltest.two.Slim', groups):find('malformed unknown field 2', 1, true)))");
}

TEST_F(PbBadBytes, UnknownTypesAndWrongArgumentsAreRefused) {
  // A type that is not loaded is quoted just as the caller wrote it, with or without the dot.
  // Passing true as the last argument of find makes it a plain search, so dots and brackets in the
  // messages are not read as patterns.
  lua.ExpectRuns(R"(
    assert(raises(pb.decode, 'no.Such', ''):find("pb.decode: type 'no.Such' is not loaded", 1, true))
    assert(raises(pb.encode, '.no.Such', {}):find("pb.encode: type '.no.Such' is not loaded", 1, true))
    assert(raises(pb.defaults, 'no.Such'):find("type 'no.Such' is not loaded", 1, true))
    assert(raises(pb.decode, 'quilltest.two.Node', 5):find('string expected, got number', 1, true))
    assert(raises(pb.decode, 'quilltest.two.Node', '', 5):find('table expected as third argument', 1, true))
    assert(raises(pb.encode, 'quilltest.two.Node', 'x'):find('table expected, got string', 1, true))
    assert(raises(pb.encode, 'quilltest.two.Node'):find('table expected, got no value', 1, true)))");
}

// The table is Lua source pasted into the call, so it may be any expression, even a function call
// that builds a table which contains itself.
struct BadTableCase {
  const char* name;
  const char* type;
  const char* table;
  const char* message;
};

// The numeric rows sit just outside the limits: 2^31 is one more than the largest int32, -2^31 - 1
// is one less than the smallest, and 9223372036854775808 is one more than the largest int64. A
// leading # marks an integer given as text. Error paths put list positions in brackets and map
// keys in quotes, and a bad map key is reported under the key itself. The table inside itself has
// no end, so only the depth limit can stop it.
const BadTableCase kBadTables[] = {
    {"TextForInteger", "quilltest.three.Scalars", "{ i32 = 'abc' }",
     "i32: 'abc' is not an integer"},
    {"Fraction", "quilltest.three.Scalars", "{ i32 = 1.5 }",
     "i32: number has no integer representation"},
    {"NotANumber", "quilltest.three.Scalars", "{ i64 = 0/0 }",
     "i64: number has no integer representation"},
    {"Int32Overflow", "quilltest.three.Scalars", "{ i32 = 2^31 }",
     "i32: 2147483648 is out of range for int32"},
    {"Int32Underflow", "quilltest.three.Scalars", "{ s32 = -2^31 - 1 }",
     "s32: -2147483649 is out of range for sint32"},
    {"NegativeUnsigned", "quilltest.three.Scalars", "{ u32 = -1 }",
     "u32: -1 is out of range for uint32"},
    {"NegativeUnsigned64", "quilltest.three.Scalars", "{ u64 = '#-1' }",
     "u64: -1 is out of range for uint64"},
    {"Int64TextOverflow", "quilltest.three.Scalars", "{ i64 = '#9223372036854775808' }",
     "out of range for int64"},
    {"TableForString", "quilltest.three.Scalars", "{ text = {} }",
     "text: string expected for string field, got table"},
    {"TextForBool", "quilltest.three.Scalars", "{ flag = 'yes' }",
     "flag: boolean expected for bool field, got string"},
    {"BoolForFloat", "quilltest.three.Scalars", "{ real32 = true }",
     "real32: number expected for float field, got boolean"},
    {"UnknownEnumName", "quilltest.three.Scalars", "{ suit = 'JOKER' }",
     "suit: 'JOKER' is not a value of enum '.quilltest.three.Suit'"},
    {"EnumNumberOutOfRange", "quilltest.three.Scalars", "{ suit = 2^32 }", "out of range for enum"},
    {"OtherCdata", "quilltest.three.Scalars", "{ i64 = require('ffi').new('int[1]') }",
     "i64: cdata for int64 field is not a 64-bit integer"},
    {"NumberForRepeated", "quilltest.three.Player", "{ hand = 5 }",
     "hand: table expected for message field, got number"},
    {"NumberForMessage", "quilltest.three.Player", "{ where = 5 }",
     "where: table expected for message field, got number"},
    {"BadElement", "quilltest.three.Player", "{ hand = { { rank = 1 }, { rank = 'x' } } }",
     "hand[2].rank: 'x' is not"},
    {"BadPackedElement", "quilltest.three.Player", "{ scores = { 1, 2, false } }",
     "scores[3]: number expected for int32 field, got boolean"},
    {"BadMapValue", "quilltest.three.Player", "{ stats = { wins = 'x' } }",
     "stats[\"wins\"]: 'x' is not an integer"},
    {"BadMapKey", "quilltest.three.Lookup", "{ by_int = { x = 'y' } }",
     "by_int[\"x\"]: 'x' is not an integer"},
    {"DeepBadValue", "quilltest.two.Node",
     "{ left = { children = { {}, { right = { name = {} } } } } }",
     "left.children[2].right.name: string expected"},
    {"TableInsideItself", "quilltest.three.Tree",
     "(function() local t = {} t.parent_hint = t return t end)()", "tables nest too deeply"},
};

class PbBadTables : public LuaPbTest, public ::testing::WithParamInterface<BadTableCase> {};

TEST_P(PbBadTables, RaiseAnErrorNamingTheField) {
  const BadTableCase& c = GetParam();
  // Set before the encode, as the option applies to the calls that follow. The assert ends the
  // test here if the option is not accepted.
  lua.ExpectRuns("assert(pb.option 'encode_strict_integers')");
  const std::string error =
      lua.ExpectRuns(std::string("return raises(pb.encode, '") + c.type + "', " + c.table + ")");
  // The prefix names the function and the full type, and the row's message then has to name the
  // field.
  EXPECT_NE(error.find(std::string("pb.encode '.") + c.type + "': "), std::string::npos) << error;
  EXPECT_NE(error.find(c.message), std::string::npos) << error;
}

INSTANTIATE_TEST_SUITE_P(Pb, PbBadTables, ::testing::ValuesIn(kBadTables),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(PbBadTables, AnEncodeAfterAFailedOneStartsClean) {
  // The first call fails inside left, when the name 'partial' may already have been written. The
  // second result must hold nothing of it: only tag 10 (field 1, length-delimited), length 1 and
  // the letter a.
  lua.ExpectRuns(R"(
    raises(pb.encode, 'quilltest.two.Node', { name = 'partial', left = { name = {} } })
    assert(pb.encode('quilltest.two.Node', { name = 'a' }) == '\10\1a'))");
}

}  // namespace
}  // namespace quill::lua::pb::test
