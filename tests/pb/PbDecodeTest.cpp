// Bytes made by "protoc --encode" decode to the expected Lua tables.
#include "PbTestSupport.h"

namespace quill::lua::pb::test {
namespace {

// Two type names let a row write with one schema and read with another, which is how unknown
// fields and packed against unpacked lists are tested.
struct DecodeCase {
  const char* name;
  const char* encodeAs;  // the type protoc encodes the text as
  const char* text;
  const char* decodeAs;  // the type pb.decode reads the bytes as
  const char* options;   // Lua statements run first
  const char* expected;  // a Lua expression
};

// Integers that a Lua number cannot hold exactly come back as text with a leading #:
// 9007199254740993 is 2^53 + 1 and becomes text, while the fixed64 value 2^53 stays a number.
// Absent proto3 scalars read as zero, but lists, maps, messages and fields with explicit presence,
// such as bet, stay absent. An enum number without a name stays a number, like suit 7. When a map
// key occurs twice the later entry wins, so a ends as 3, and an entry without a value gets the
// default of its value type.
const DecodeCase kDecodeCases[] = {
    {"Proto2ScalarsAtTheirLimits", "quilltest.two.Scalars",
     R"(i32: -5 i64: -9007199254740993 u32: 4294967295 u64: 18446744073709551615 s32: -2147483648
        s64: -9223372036854775808 f32: 4294967295 f64: 9007199254740992 sf32: -1 sf64: 9223372036854775807
        flag: true real32: 1.5 real64: -2.25 text: "h\303\251llo" blob: "\000\377" colour: BLUE)",
     "quilltest.two.Scalars", "",
     R"({ i32 = -5, i64 = "#-9007199254740993", u32 = 4294967295, u64 = "#18446744073709551615",
          s32 = -2147483648, s64 = "#-9223372036854775808", f32 = 4294967295, f64 = 9007199254740992,
          sf32 = -1, sf64 = "#9223372036854775807", flag = true, real32 = 1.5, real64 = -2.25,
          text = "h\195\169llo", blob = "\0\255", colour = "BLUE" })"},
    {"Proto2AbsentFieldsStayAbsent", "quilltest.two.Scalars", "i32: 0 text: \"\"",
     "quilltest.two.Scalars", "", R"({ i32 = 0, text = "" })"},
    {"Proto3AbsentFieldsReadAsZero", "quilltest.three.Scalars", "i32: 9 suit: SPADES",
     "quilltest.three.Scalars", "",
     R"({ i32 = 9, i64 = 0, u32 = 0, u64 = 0, s32 = 0, s64 = 0, f32 = 0, f64 = 0, sf32 = 0, sf64 = 0,
          flag = false, real32 = 0, real64 = 0, text = "", blob = "", suit = "SPADES" })"},
    {"Proto3NegativeEnumAndUnknownEnumNumber", "quilltest.three.Player",
     "hand { suit: CLUBS rank: 1 } hand { suit: 7 rank: 2 }", "quilltest.three.Player",
     "pb.option 'no_default_values'",
     R"({ hand = { { suit = "CLUBS", rank = 1 }, { suit = 7, rank = 2 } } })"},
    {"Proto3PlayerWithEverything", "quilltest.three.Player",
     R"(id: 12345678901 nick: "Ann" seat: 2 coins: -7 ready: true hand { suit: HEARTS rank: 12 }
        hand { suit: SPADES rank: 1 } scores: [1, -2, 300] loose: [4, 5] bet: 0
        stats { key: "wins" value: 3 } stats { key: "big" value: 9007199254740993 }
        where { x: -3 y: 4 } idle_seconds: 30)",
     "quilltest.three.Player", "",
     R"({ id = 12345678901, nick = "Ann", seat = 2, coins = -7, ready = true,
          hand = { { suit = "HEARTS", rank = 12 }, { suit = "SPADES", rank = 1 } },
          scores = { 1, -2, 300 }, loose = { 4, 5 }, bet = 0,
          stats = { wins = 3, big = "#9007199254740993" }, where = { x = -3, y = 4 }, idle_seconds = 30 })"},
    {"Proto2RecursiveNodes", "quilltest.two.Node",
     R"(name: "root" left { name: "l" left { name: "ll" } } children { name: "c1" }
        children { name: "c2" right { name: "c2r" } })",
     "quilltest.two.Node", "",
     R"({ name = "root", left = { name = "l", left = { name = "ll" } },
          children = { { name = "c1" }, { name = "c2", right = { name = "c2r" } } } })"},
    {"Proto3RecursiveTree", "quilltest.three.Tree",
     R"(label: "a" children { label: "b" children { } } parent_hint { label: "p" })",
     "quilltest.three.Tree", "",
     R"({ label = "a", children = { { label = "b", children = { { label = "" } } } }, parent_hint = { label = "p" } })"},
    {"Proto2Groups", "quilltest.two.Legacy",
     R"(id: 1 Extra { note: "n" count: 2 } Entry { key: 1 } Entry { key: 2 })",
     "quilltest.two.Legacy", "",
     R"({ id = 1, extra = { note = "n", count = 2 }, entry = { { key = 1 }, { key = 2 } } })"},
    {"Proto2Maps", "quilltest.two.Tables",
     R"(counts { key: "a" value: 1 } counts { key: "b" value: 2 } nodes { key: -5 value { name: "n" } }
        flags { key: true value: "yes" } counts { key: "a" value: 3 })",
     "quilltest.two.Tables", "",
     R"({ counts = { a = 3, b = 2 }, nodes = { [-5] = { name = "n" } }, flags = { [true] = "yes" } })"},
    {"Proto3MapsOfEveryKeyKindAndMissingValues", "quilltest.three.Lookup",
     R"(by_int { key: -1 value: "m" } by_int { key: 3 } by_id { key: 18446744073709551615 value { nick: "x" } }
        suits { key: "s" value: SPADES } suits { key: "z" } raw { key: -2 value: "\001" } weights { key: 7 value: 0.5 })",
     "quilltest.three.Lookup", "",
     R"({ by_int = { [-1] = "m", [3] = "" },
          by_id = { ["#18446744073709551615"] = { id = 0, nick = "x", seat = 0, coins = 0, ready = false } },
          suits = { s = "SPADES", z = "SUIT_NONE" }, raw = { [-2] = "\1" }, weights = { [7] = 0.5 } })"},
    {"PackedBytesReadByUnpackedField", "quilltest.two.Repeats",
     R"(unpacked: [1, 2] packed: [3, -4] zigzag: [-1, 5] names: ["x", "y"] colours: [RED, BLUE] reals: [0.5])",
     "quilltest.two.RepeatsFlipped", "",
     R"({ unpacked = { 1, 2 }, packed = { 3, -4 }, zigzag = { -1, 5 }, names = { "x", "y" },
          colours = { "RED", "BLUE" }, reals = { 0.5 } })"},
    {"UnpackedBytesReadByPackedField", "quilltest.two.RepeatsFlipped",
     R"(unpacked: [1, 2] packed: [3, -4] zigzag: [-1, 5] colours: [GREEN] reals: [0.25, 4])",
     "quilltest.two.Repeats", "",
     R"({ unpacked = { 1, 2 }, packed = { 3, -4 }, zigzag = { -1, 5 }, colours = { "GREEN" }, reals = { 0.25, 4 } })"},
    {"UnknownFieldsAreSkipped", "quilltest.three.ScalarsV2",
     R"(i32: 3 extra_fixed32: 1 extra_fixed64: 2 extra_text: "skip" extra_packed: [1, 2, 3]
        extra_card { rank: 5 } extra_varint: 18446744073709551615 text: "kept")",
     "quilltest.three.Scalars", "pb.option 'no_default_values'", R"({ i32 = 3, text = "kept" })"},
    {"UnknownGroupIsSkipped", "quilltest.two.Legacy",
     R"(id: 4 Extra { note: "n" count: 1 } Entry { key: 1 })", "quilltest.two.Slim", "",
     R"({ id = 4 })"},
    {"Proto3OneofAndExplicitPresence", "quilltest.three.Player", R"(away_reason: "" bet: 0)",
     "quilltest.three.Player", "pb.option 'no_default_values'", R"({ away_reason = "", bet = 0 })"},
};

// Shared by the table-driven test and the TEST_F tests below, which have no parameter and build
// their own input.
class PbDecodeFromProtoc : public LuaPbTest, public ::testing::WithParamInterface<DecodeCase> {};

TEST_P(PbDecodeFromProtoc, GivesTheExpectedTable) {
  const DecodeCase& c = GetParam();
  // Handed over as a Lua string and not pasted into the script, because encoded bytes may include
  // zeros, quotes and line breaks.
  lua.SetString("bytes", ProtocEncode(c.encodeAs, c.text));
  // The options come first in the same script, so they are in force when decode runs. The newline
  // keeps them apart from the check, and for a row without options it just leaves an empty line.
  lua.ExpectRuns(std::string(c.options) + "\ncheck(pb.decode('" + c.decodeAs + "', bytes), " +
                 c.expected + ")");
}

INSTANTIATE_TEST_SUITE_P(Pb, PbDecodeFromProtoc, ::testing::ValuesIn(kDecodeCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(PbDecodeFromProtoc, LaterOneofMemberReplacesTheEarlierOne) {
  // Two encoded messages placed one after the other are read as one message, so this puts both
  // members of the oneof into the same input. Setting number must remove word, while id lies
  // outside the oneof and keeps its value from the first part.
  lua.SetString("bytes", ProtocEncode("quilltest.two.Choice", R"(id: 1 word: "a")") +
                             ProtocEncode("quilltest.two.Choice", "number: 5"));
  lua.ExpectRuns("check(pb.decode('quilltest.two.Choice', bytes), { id = 1, number = 5 })");
}

TEST_F(PbDecodeFromProtoc, RepeatedMessageFieldsMergeAndRunsAppend) {
  // Two occurrences of a singular message merge; interleaved repeats keep appending.
  lua.SetString(
      "bytes",
      ProtocEncode("quilltest.three.Player", R"(where { x: 1 } scores: [1] nick: "a")") +
          ProtocEncode("quilltest.three.Player", R"(where { y: 2 } scores: [2] loose: 9)"));
  // Without this option the absent scalars of Player, such as id and coins, would appear as zeros
  // and the exact comparison would fail. The second part has no nick, so the one from the first
  // part must survive the merge.
  lua.ExpectRuns(R"(pb.option 'no_default_values'
    check(pb.decode('quilltest.three.Player', bytes), { where = { x = 1, y = 2 }, scores = { 1, 2 }, nick = "a", loose = { 9 } }))");
}

TEST_F(PbDecodeFromProtoc, FillsAGivenTableAndKeepsItsOtherKeys) {
  // Holds one child only, so the two children expected below show that decoding adds to a list
  // already in the table and does not replace it. A caller that reuses a table for several
  // messages therefore collects the elements of all of them.
  lua.SetString("bytes", ProtocEncode("quilltest.two.Node", R"(name: "n" children { name: "c" })"));
  // The result must be the very table passed in, not a copy. The key extra names no field of Node
  // and is left alone, and the old child stays first and unchanged.
  lua.ExpectRuns(R"(
    local mine = { extra = 1, children = { { name = "old" } } }
    local result = pb.decode('quilltest.two.Node', bytes, mine)
    assert(result == mine)
    check(mine, { extra = 1, name = "n", children = { { name = "old" }, { name = "c" } } }))");
}

TEST_F(PbDecodeFromProtoc, NilOrEmptyBytesGiveAnEmptyMessage) {
  // Leaving out the bytes means the same as passing an empty string. A proto2 Node then has no
  // keys at all, while a proto3 Card shows its two defaults. The last check uses type names with a
  // leading dot, which both encode and decode accept, and its absent suit comes back as SUIT_NONE.
  lua.ExpectRuns(R"(
    check(pb.decode('quilltest.two.Node', ''), {})
    check(pb.decode('quilltest.two.Node'), {})
    check(pb.decode('quilltest.three.Card'), { suit = 'SUIT_NONE', rank = 0 })
    check(pb.decode('.quilltest.three.Card', pb.encode('.quilltest.three.Card', { rank = 3 })), { suit = 'SUIT_NONE', rank = 3 }))");
}

}  // namespace
}  // namespace quill::lua::pb::test
