// Bytes from pb.encode are what protoc makes of the same message, and "protoc --decode"
// reads them back as the expected text.
#include "PbTestSupport.h"

namespace quill::lua::pb::test {
namespace {

// The text serves twice: it must equal protoc's output to the letter, with two-space indents, one
// list element per line and a final newline, and protoc must also be able to encode it again.
struct EncodeCase {
  const char* name;
  const char* type;
  const char* table;  // a Lua expression
  const char* text;   // the same message in protoc's text format
};

// Integers may be given as numbers, decimal or hex text, text with a leading #, or 64-bit cdata,
// and enums as names or numbers. Proto2 writes a zero that was set, while proto3 leaves it out, so
// a message of zeros becomes no bytes at all. A proto3 field with explicit presence, such as bet,
// is still written as 0. An empty packed list gets no tag or length. The maps here have one entry
// each, because Lua does not fix the order of table keys and the bytes are compared exactly.
const EncodeCase kEncodeCases[] = {
    {"Proto2ScalarsFromEveryLuaForm", "quilltest.two.Scalars",
     R"({ i32 = -5, i64 = "#-9007199254740993", u32 = 4294967295, u64 = "18446744073709551615",
          s32 = -2147483648, s64 = -9223372036854775808, f32 = "#0xFFFFFFFF", f64 = 9007199254740992,
          sf32 = -1, sf64 = "#0x7FFFFFFFFFFFFFFF", flag = true, real32 = 1.5, real64 = "-2.25",
          text = "h\195\169llo", blob = "\0\255", colour = "BLUE" })",
     R"(i32: -5
i64: -9007199254740993
u32: 4294967295
u64: 18446744073709551615
s32: -2147483648
s64: -9223372036854775808
f32: 4294967295
f64: 9007199254740992
sf32: -1
sf64: 9223372036854775807
flag: true
real32: 1.5
real64: -2.25
text: "h\303\251llo"
blob: "\000\377"
colour: BLUE
)"},
    {"Proto2ZeroesAreWrittenWhenSet", "quilltest.two.Scalars",
     R"({ i32 = 0, text = "", flag = false, colour = 1 })",
     "i32: 0\nflag: false\ntext: \"\"\ncolour: RED\n"},
    {"Proto3ZeroesAreLeftOut", "quilltest.three.Scalars",
     R"({ i32 = 0, i64 = "#0", text = "", blob = "", flag = false, suit = "SUIT_NONE", real64 = 0, u64 = 0 })",
     ""},
    {"Proto3Int64CdataAndNumbersAsStrings", "quilltest.three.Scalars",
     R"({ i64 = -9007199254740993LL, u64 = 18446744073709551615ULL, i32 = "12", sf64 = 5LL, suit = 2 })",
     "i32: 12\ni64: -9007199254740993\nu64: 18446744073709551615\nsf64: 5\nsuit: SPADES\n"},
    {"Proto3PlayerWithEverything", "quilltest.three.Player",
     R"({ id = 12345678901, nick = "Ann", seat = 2, coins = -7, ready = true,
          hand = { { suit = "HEARTS", rank = 12 }, { suit = -3, rank = 1 } },
          scores = { 1, -2, 300 }, loose = { 4, 5 }, bet = 0, stats = { wins = 3 },
          where = { x = -3, y = 4 }, idle_seconds = 30, unknown_key = "ignored" })",
     R"(id: 12345678901
nick: "Ann"
seat: 2
coins: -7
ready: true
hand {
  suit: HEARTS
  rank: 12
}
hand {
  suit: CLUBS
  rank: 1
}
scores: 1
scores: -2
scores: 300
loose: 4
loose: 5
bet: 0
stats {
  key: "wins"
  value: 3
}
where {
  x: -3
  y: 4
}
idle_seconds: 30
)"},
    {"Proto2RecursiveNodes", "quilltest.two.Node",
     R"({ name = "root", left = { name = "l", left = { name = "ll" } }, children = { { name = "c1" }, { right = {} } } })",
     R"(name: "root"
left {
  name: "l"
  left {
    name: "ll"
  }
}
children {
  name: "c1"
}
children {
  right {
  }
}
)"},
    {"Proto2Groups", "quilltest.two.Legacy",
     R"({ id = 1, extra = { note = "n", count = 2 }, entry = { { key = 1 }, {} } })",
     R"(id: 1
Extra {
  note: "n"
  count: 2
}
Entry {
  key: 1
}
Entry {
}
)"},
    {"Proto2PackedAndUnpackedRepeats", "quilltest.two.Repeats",
     R"({ unpacked = { 1, -2 }, packed = { 3, 4 }, zigzag = { -1, "#-9223372036854775808" }, names = { "x", "" },
          colours = { "RED", 3 }, reals = { 0.5 }, items = { { i32 = 1 }, {} } })",
     R"(unpacked: 1
unpacked: -2
packed: 3
packed: 4
zigzag: -1
zigzag: -9223372036854775808
names: "x"
names: ""
colours: RED
colours: BLUE
reals: 0.5
items {
  i32: 1
}
items {
}
)"},
    {"EmptyPackedRunIsLeftOut", "quilltest.two.Repeats", R"({ packed = {}, unpacked = {} })", ""},
    {"Proto2SingleEntryMaps", "quilltest.two.Tables",
     R"({ counts = { a = 0 }, nodes = { [-5] = { name = "n" } }, flags = { [true] = "yes" } })",
     R"(counts {
  key: "a"
  value: 0
}
nodes {
  key: -5
  value {
    name: "n"
  }
}
flags {
  key: true
  value: "yes"
}
)"},
    {"Proto3SingleEntryMapsOfOtherKeyKinds", "quilltest.three.Lookup",
     R"({ by_id = { ["#18446744073709551615"] = { nick = "x" } }, suits = { s = "SPADES" }, raw = { [-2] = "\1" },
          weights = { [7] = 0.5 }, by_int = { [1] = 2 } })",
     R"(by_int {
  key: 1
  value: "2"
}
by_id {
  key: 18446744073709551615
  value {
    nick: "x"
  }
}
suits {
  key: "s"
  value: SPADES
}
raw {
  key: -2
  value: "\001"
}
weights {
  key: 7
  value: 0.5
}
)"},
    {"Proto2OneofMessageMember", "quilltest.two.Choice", R"({ id = 1, detail = { text = "t" } })",
     "id: 1\ndetail {\n  text: \"t\"\n}\n"},
};

// The TEST_F tests further down reuse this fixture for inputs whose bytes or text cannot be given
// as a fixed row.
class PbEncodeForProtoc : public LuaPbTest, public ::testing::WithParamInterface<EncodeCase> {};

TEST_P(PbEncodeForProtoc, MatchesProtocBytesAndText) {
  const EncodeCase& c = GetParam();
  const std::string bytes =
      lua.ExpectRuns(std::string("return pb.encode('") + c.type + "', " + c.table + ")");
  // Compared first because a difference in text shows which field is wrong.
  EXPECT_EQ(ProtocDecode(c.type, bytes), c.text);
  // Equal text is not enough: packed and unpacked lists, for example, print the same but differ in
  // bytes. Encoding the expected text with protoc settles the field order, the packing and the
  // length prefixes.
  EXPECT_EQ(bytes, ProtocEncode(c.type, c.text)) << "bytes differ from protoc's";
}

INSTANTIATE_TEST_SUITE_P(Pb, PbEncodeForProtoc, ::testing::ValuesIn(kEncodeCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(PbEncodeForProtoc, ManyEntryMapsSurviveTheRoundTripThroughProtoc) {
  // Used both as the input and as the expected result. The empty text key, the key 0 with an empty
  // message and the key false are entries that are easily lost if a default value is mistaken for
  // an absent one.
  const char* table = R"({ counts = { a = 1, b = 2, c = 3, [""] = 4 },
                           nodes = { [1] = { name = "one" }, [-1] = { left = { name = "l" } }, [0] = {} },
                           flags = { [true] = "t", [false] = "f" } })";
  // With several entries in a map the order of the bytes is not known in advance, so they cannot
  // be compared with a fixed expectation as in the table above.
  const std::string bytes =
      lua.ExpectRuns(std::string("return pb.encode('quilltest.two.Tables', ") + table + ")");
  // protoc re-encodes in the order it read, so its bytes decode to the same table.
  const std::string text = ProtocDecode("quilltest.two.Tables", bytes);
  // Replaces the first bytes with protoc's own, so the final check depends on protoc having
  // understood every entry.
  lua.SetString("again", ProtocEncode("quilltest.two.Tables", text));
  lua.ExpectRuns(std::string("check(pb.decode('quilltest.two.Tables', again), ") + table + ")");
}

TEST_F(PbEncodeForProtoc, LongBodiesGetWideLengthPrefixes) {
  // Nested bodies of 127, 128 and 16384+ bytes cross the one-, two- and three-byte prefix sizes.
  for (int size : {126, 127, 128, 300, 16384, 70000}) {
    // The prefix of the name itself grows from one byte at 127 to two at 128 and three at 16384.
    // The child around it is longer than the name: for 126 letters the name field alone takes 1 +
    // 1 + 126 = 128 bytes, so the child's prefix already needs two bytes.
    lua.SetString("nick", std::string(static_cast<size_t>(size), 'n'));
    const std::string bytes = lua.ExpectRuns(
        "return pb.encode('quilltest.two.Node', { children = { { name = nick, left = { name = 'x' "
        "} } } })");
    // The left field comes after the long name, so a body that is moved wrongly when its prefix
    // widens would damage it and show up in the comparison.
    const std::string expected = ProtocEncode(
        "quilltest.two.Node", "children { name: \"" + std::string(static_cast<size_t>(size), 'n') +
                                  "\" left { name: \"x\" } }");
    EXPECT_EQ(bytes, expected) << "name of " << size << " bytes";
  }
}

TEST_F(PbEncodeForProtoc, ArraysEndAtTheFirstNil) {
  // Lists are read from index 1 up to the first missing element, and the rest is dropped without
  // an error: the 3 after the nil, the key n and the key x all vanish. The packed table has no
  // element 1 and so counts as empty.
  const std::string bytes = lua.ExpectRuns(
      "return pb.encode('quilltest.two.Repeats', { unpacked = { 1, nil, 3 }, packed = { n = 2 }, "
      "names = { 'a', x = 'b' } })");
  EXPECT_EQ(ProtocDecode("quilltest.two.Repeats", bytes), "unpacked: 1\nnames: \"a\"\n");
}

TEST_F(PbEncodeForProtoc, EncodeDecodeRoundTripKeepsTheTable) {
  // The zero seat and the false ready are not written, and decoding puts them back as defaults. In
  // the same way where travels as an empty message and returns with both zeros. The fields that
  // player leaves out, bet and loose, must not appear in the result. The smallest int64 is given
  // as text with a # because it comes back in that form.
  lua.ExpectRuns(R"(
    local player = { id = 7, nick = "z", seat = 0, coins = "#-9223372036854775808", ready = false,
      hand = { { suit = "SPADES", rank = 3 } }, scores = { 0, 0, -1 }, stats = { a = 1, b = -2 },
      where = { x = 0, y = 0 }, away_reason = "lunch" }
    local back = pb.decode("quilltest.three.Player", pb.encode("quilltest.three.Player", player))
    check(back, player))");
}

// Wide types (Scalars, 16 fields) walk the table's keys, narrow ones (Player) their schema:
// both ignore keys that name no field, read raw and write in field-number order.
TEST_F(PbEncodeForProtoc, KeysThatNameNoFieldAndMetatablesChangeNothing) {
  // The noisy copy adds keys of several kinds, among them "i32 " with a trailing space, which only
  // looks like a field. Its metatable would supply 99 for absent fields such as coins if they were
  // not read raw, and the bytes would then differ. In the hex check after this script, 08 01 is
  // i32, 20 02 is u64 (field 4), 72 01 62 is text (field 14), and 80 01 03 is colour, whose field
  // number 16 makes the tag 128 and so needs two bytes.
  lua.ExpectRuns(R"(
    local cases = {
      { "quilltest.two.Scalars", { colour = "GREEN", i32 = -5, text = "t", real64 = 0.5, flag = true } },
      { "quilltest.three.Player", { id = 7, nick = "z", seat = 3, ready = true } },
    }
    for _, case in ipairs(cases) do
      local name, plain = case[1], case[2]
      local noisy = { [1] = "one", [2.5] = true, [true] = 1, [{}] = "t", unknown = 3, ["i32 "] = 1 }
      for k, v in pairs(plain) do noisy[k] = v end
      setmetatable(noisy, { __index = function(_, k) return k == "nick" and "meta" or 99 end })
      assert(pb.encode(name, noisy) == pb.encode(name, plain), name .. ": the bytes changed")
    end)");
  // Field-number order whatever order the table holds its keys in.
  EXPECT_EQ(lua.ExpectRuns("return pb.tohex(pb.encode('quilltest.two.Scalars', "
                           "{ colour = 'BLUE', text = 'b', u64 = 2, i32 = 1 }))"),
            "08 01 20 02 72 01 62 80 01 03");
}

}  // namespace
}  // namespace quill::lua::pb::test
