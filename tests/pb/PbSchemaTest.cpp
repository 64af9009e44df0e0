// Loading schemas and asking about them: pb.load, pb.loadfile, pb.clear, pb.type, pb.types,
// pb.field, pb.fields, pb.enum; and one registry per Lua state.
#include "PbTestSupport.h"

namespace quill::lua::pb::test {
namespace {

// The quilltest schema is already loaded when a test body starts. Tests that need an empty
// registry make a LuaPbState of their own.
class PbSchema : public LuaPbTest {};

TEST_F(PbSchema, TypesAreFoundWithAndWithoutTheLeadingDot) {
  // The returned name carries the leading dot whichever form was asked for, and the base is the
  // part after the last dot, also for nested types. StatsEntry is the entry message protoc creates
  // for the map field stats, reported as 'map' and not as a message. A package name alone is no
  // type.
  lua.ExpectRuns(R"(
    local name, base, kind = pb.type 'quilltest.three.Player'
    assert(name == '.quilltest.three.Player' and base == 'Player' and kind == 'message')
    assert(select(3, pb.type '.quilltest.three.Suit') == 'enum')
    assert(select(3, pb.type 'quilltest.three.Player.StatsEntry') == 'map')
    assert(select(2, pb.type '.quilltest.two.Legacy.Extra') == 'Extra')
    assert(pb.type 'quilltest.three.Nobody' == nil)
    assert(pb.type 'quilltest' == nil))");
}

TEST_F(PbSchema, TypesListsEveryLoadedType) {
  // Each listed row is checked against pb.type for the same name, so the iterator and the lookup
  // cannot drift apart unnoticed. The seen table catches a type that is listed under the same name
  // twice.
  lua.ExpectRuns(R"(
    local seen = {}
    for name, base, kind in pb.types() do
      assert(not seen[name], 'listed twice: ' .. name)
      seen[name] = kind
      check({ pb.type(name) }, { name, base, kind })
    end
    assert(seen['.quilltest.common.Point'] == 'message')
    assert(seen['.quilltest.two.Colour'] == 'enum')
    assert(seen['.quilltest.three.Lookup.ByIdEntry'] == 'map')
    assert(seen['.quilltest.two.Legacy.Extra'] == 'message'))");
}

TEST_F(PbSchema, FieldDescribesNameNumberTypeDefaultLabelAndOneof) {
  // The results are name, number, type, default, label and, for a member of a oneof, the oneof's
  // name. Packed fields say 'packed' where others say 'repeated'. An enum default is given by
  // name, and a field without a declared default gives nil. An unknown field or type also gives
  // nil and raises nothing.
  lua.ExpectRuns(R"(
    local function info(...) return { ... } end
    check(info(pb.field('quilltest.three.Player', 'scores')), { 'scores', 7, 'int32', nil, 'packed' })
    check(info(pb.field('quilltest.three.Player', 'loose')), { 'loose', 8, 'int32', nil, 'repeated' })
    check(info(pb.field('quilltest.three.Player', 6)), { 'hand', 6, '.quilltest.three.Card', nil, 'repeated' })
    check(info(pb.field('quilltest.three.Player', 'idle_seconds')), { 'idle_seconds', 13, 'uint32', nil, 'optional', 'status' })
    check(info(pb.field('quilltest.two.WithDefaults', 'id')), { 'id', 1, 'int32', nil, 'required' })
    check(info(pb.field('quilltest.two.WithDefaults', 'level')), { 'level', 2, 'int32', 7, 'optional' })
    check(info(pb.field('quilltest.two.WithDefaults', 'colour')), { 'colour', 4, '.quilltest.two.Colour', 'GREEN', 'optional' })
    assert(pb.field('quilltest.three.Player', 'nobody') == nil)
    assert(pb.field('quilltest.three.Player', 99) == nil)
    assert(pb.field('quilltest.three.Nobody', 'x') == nil))");
}

TEST_F(PbSchema, FieldsIteratesInDeclarationOrder) {
  // The order is compared as one joined string, since collecting into a table keyed by name would
  // lose it. For an unknown type the iterator ends at once, so the loop body must not run.
  lua.ExpectRuns(R"(
    local names = {}
    for name, number, kind in pb.fields 'quilltest.two.Scalars' do names[#names + 1] = name .. '=' .. number end
    assert(table.concat(names, ',') == 'i32=1,i64=2,u32=3,u64=4,s32=5,s64=6,f32=7,f64=8,sf32=9,sf64=10,' ..
                                       'flag=11,real32=12,real64=13,text=14,blob=15,colour=16', table.concat(names, ','))
    for _ in pb.fields 'quilltest.Nobody' do error('no fields expected') end)");
}

TEST_F(PbSchema, EnumMapsNamesAndNumbersBothWays) {
  // The type of the second argument picks the direction: a name gives the number and a number
  // gives the name. 1.5 is not rounded to a neighbour, and asking a message type gives nil instead
  // of an error.
  lua.ExpectRuns(R"(
    assert(pb.enum('quilltest.three.Suit', 'CLUBS') == -3)
    assert(pb.enum('.quilltest.three.Suit', -3) == 'CLUBS')
    assert(pb.enum('quilltest.three.Suit', 'JOKER') == nil)
    assert(pb.enum('quilltest.three.Suit', 42) == nil)
    assert(pb.enum('quilltest.three.Suit', 1.5) == nil)
    assert(pb.enum('quilltest.three.Player', 'x') == nil))");
}

TEST_F(PbSchema, LoadsAccumulateAndLateImportsResolve) {
  // The fixture's state already knows every file, so a missing import can be shown just in a state
  // of its own.
  LuaPbState fresh;
  fresh.SetString("three", ReadFile(QUILL_PB_THREE_ONLY));
  fresh.SetString("common", ReadFile(QUILL_PB_COMMON));
  // Loading succeeds although Point is unknown, and Player works as long as the field 'where' is
  // not used: nick gives tag 18, length 1 and 'a'. Once common is loaded the reference resolves
  // without loading three again. The missing y is decoded as 0.
  fresh.ExpectRuns(R"(
    assert(pb.load(three))
    assert(pb.encode('quilltest.three.Player', { nick = 'a' }) == '\18\1a')
    local err = raises(pb.encode, 'quilltest.three.Player', { where = { x = 1 } })
    assert(err:find("where: type '.quilltest.common.Point' is not loaded", 1, true), err)
    assert(pb.load(common))
    check(pb.decode('quilltest.three.Player', pb.encode('quilltest.three.Player', { where = { x = 1 } })).where, { x = 1, y = 0 })
    assert(pb.load(three), 'loading a set again replaces its types'))");
}

TEST_F(PbSchema, LoadFileReadsADescriptorSet) {
  LuaPbState fresh;
  fresh.SetString("path", QUILL_PB_ALL);
  // A file that cannot be opened is reported by false and a message, so the caller need not wrap
  // loadfile in pcall.
  fresh.ExpectRuns(R"(
    assert(pb.loadfile(path))
    assert(pb.type 'quilltest.two.Node')
    local ok, err = pb.loadfile(path .. '.missing')
    assert(ok == false and err:find('cannot open', 1, true), err))");
}

struct BadSchemaCase {
  const char* name;
  const char* text;  // a google.protobuf.FileDescriptorSet in protoc's text format
  // A part of the expected error, searched for anywhere in the message.
  const char* message;
};

// The sets are written as descriptors because protoc would refuse most of these mistakes in a
// .proto file, while its text encoder checks just the shape of the descriptor message. 1e39 is
// above the largest float, about 3.4e38, though a double holds it. oneof_index 2 points into a
// message that declares no oneof. Two rows refer to quilltest.three.Suit, which tests a new set
// against types loaded earlier.
const BadSchemaCase kBadSchemas[] = {
    {"FieldNumberZero", R"(file { name: "a.proto" package: "bad" message_type { name: "M"
       field { name: "x" number: 0 label: LABEL_OPTIONAL type: TYPE_INT32 } } })",
     "field 'x' of '.bad.M' has an invalid number"},
    {"DuplicateNumber", R"(file { name: "a.proto" package: "bad" message_type { name: "M"
       field { name: "x" number: 1 label: LABEL_OPTIONAL type: TYPE_INT32 }
       field { name: "y" number: 1 label: LABEL_OPTIONAL type: TYPE_INT32 } } })",
     "reuses number 1"},
    {"MessageNamedLikeAnEnum",
     R"(file { name: "a.proto" package: "quilltest.three" message_type { name: "Suit" } })",
     "type '.quilltest.three.Suit' is already known as an enum"},
    {"FieldOfTheWrongKind", R"(file { name: "a.proto" package: "bad" message_type { name: "M"
       field { name: "x" number: 1 label: LABEL_OPTIONAL type: TYPE_MESSAGE type_name: ".quilltest.three.Suit" } } })",
     "refers to '.quilltest.three.Suit', which is an enum"},
    {"BadDefault", R"(file { name: "a.proto" package: "bad" message_type { name: "M"
       field { name: "x" number: 1 label: LABEL_OPTIONAL type: TYPE_INT32 default_value: "many" } } })",
     "field 'x' of '.bad.M' has an invalid default value"},
    {"FloatDefaultBeyondFloat", R"(file { name: "a.proto" package: "bad" message_type { name: "M"
       field { name: "x" number: 1 label: LABEL_OPTIONAL type: TYPE_FLOAT default_value: "1e39" } } })",
     "field 'x' of '.bad.M' has an invalid default value"},
    {"EnumDefaultNamingNoValue", R"(file { name: "a.proto" package: "bad"
       enum_type { name: "E" value { name: "A" number: 0 } }
       message_type { name: "M" field { name: "x" number: 1 label: LABEL_OPTIONAL type: TYPE_ENUM
         type_name: ".bad.E" default_value: "B" } } })",
     "field 'x' of '.bad.M' has default 'B', which is no value of enum '.bad.E'"},
    {"EnumDefaultNamingNoValueOfALoadedEnum", R"(file { name: "a.proto" package: "bad"
       message_type { name: "M" field { name: "x" number: 1 label: LABEL_OPTIONAL type: TYPE_ENUM
         type_name: ".quilltest.three.Suit" default_value: "JOKER" } } })",
     "has default 'JOKER', which is no value of enum '.quilltest.three.Suit'"},
    {"MissingOneof", R"(file { name: "a.proto" package: "bad" message_type { name: "M"
       field { name: "x" number: 1 label: LABEL_OPTIONAL type: TYPE_INT32 oneof_index: 2 } } })",
     "names a missing oneof"},
    {"BadMapEntry",
     R"(file { name: "a.proto" package: "bad" message_type { name: "M" options { map_entry: true }
       field { name: "key" number: 1 label: LABEL_OPTIONAL type: TYPE_DOUBLE }
       field { name: "value" number: 2 label: LABEL_OPTIONAL type: TYPE_INT32 } } })",
     "key type maps do not allow"},
    {"TypeDefinedTwice",
     R"(file { name: "a.proto" package: "bad" message_type { name: "M" } message_type { name: "M" } })",
     "type '.bad.M' is defined twice"},
};

class PbBadSchemas : public LuaPbTest, public ::testing::WithParamInterface<BadSchemaCase> {};

TEST_P(PbBadSchemas, AreRefusedAndChangeNothing) {
  const BadSchemaCase& c = GetParam();
  // A good type in the same set must not appear either: a load applies whole or not at all.
  const std::string text =
      std::string(c.text) +
      R"( file { name: "b.proto" package: "fine" message_type { name: "Good" } })";
  // The file field is repeated, so joining the two texts gives one set with the bad file first and
  // the good one second.
  std::string set = ProtocEncode("google.protobuf.FileDescriptorSet", text);
  lua.SetString("set", set);
  // pb.load returns false for a refused set and does not raise. The checks cover both sides of the
  // rule: nothing from the new set appears, and Player, loaded before the test, is still there.
  const std::string error = lua.ExpectRuns(R"(
    local ok, err = pb.load(set)
    assert(ok == false, 'load should fail')
    assert(pb.type 'fine.Good' == nil and pb.type 'bad.M' == nil)
    assert(pb.type 'quilltest.three.Player', 'earlier types stay')
    return err)");
  EXPECT_NE(error.find(c.message), std::string::npos) << error;
}

// The row's name becomes the end of the test name, so a failure points at its row; two rows must
// not share a name.
INSTANTIATE_TEST_SUITE_P(Pb, PbBadSchemas, ::testing::ValuesIn(kBadSchemas),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(PbSchema, AnEnumArrivingLaterMustHoldTheDefaultsThatNameIt) {
  // When this set is loaded the enum .late.E is unknown, so whether "B" is one of its values
  // cannot be decided yet.
  lua.SetString("message", ProtocEncode("google.protobuf.FileDescriptorSet", R"(
    file { name: "m.proto" package: "late" message_type { name: "M" field { name: "x" number: 1
      label: LABEL_OPTIONAL type: TYPE_ENUM type_name: ".late.E" default_value: "B" } } })"));
  lua.SetString("without", ProtocEncode("google.protobuf.FileDescriptorSet", R"(
    file { name: "e.proto" package: "late" enum_type { name: "E" value { name: "A" number: 0 } } })"));
  lua.SetString("with", ProtocEncode("google.protobuf.FileDescriptorSet", R"(
    file { name: "e.proto" package: "late" enum_type { name: "E" value { name: "A" number: 0 }
      value { name: "B" number: 4 } } })"));
  // The message is accepted with its default unchecked, and the check is made when the enum
  // arrives. The enum without B is refused whole, so late.E stays unknown and a corrected set can
  // still be loaded. Decoding empty bytes then has to fill in x from the default, which comes out
  // as the name 'B' and not as the number 4.
  lua.ExpectRuns(R"(
    assert(pb.load(message))
    local ok, err = pb.load(without)
    assert(ok == false and err:find("enum '.late.E' has no value 'B', the default of field 'x' of '.late.M'", 1, true), err)
    assert(pb.type 'late.E' == nil)
    assert(pb.load(with))
    pb.option 'use_default_values'
    assert(pb.decode('late.M', '').x == 'B'))");
}

TEST_F(PbSchema, FloatDefaultsReadAsTheFloatTheyAreStoredAs) {
  lua.SetString("set", ProtocEncode("google.protobuf.FileDescriptorSet", R"(
    file { name: "f.proto" package: "fl" message_type { name: "M"
      field { name: "ratio" number: 1 label: LABEL_OPTIONAL type: TYPE_FLOAT default_value: "0.1" }
      field { name: "exact" number: 2 label: LABEL_OPTIONAL type: TYPE_DOUBLE default_value: "0.1" } } })"));
  // 0.1 has no exact binary form, and a float keeps fewer digits of it than a double, so the value
  // read back from real32 differs from Lua's 0.1. That value serves as the reference for the float
  // default, both in pb.field and in pb.defaults. The double default must equal 0.1 itself.
  lua.ExpectRuns(R"(
    assert(pb.load(set))
    local stored = pb.decode('quilltest.three.Scalars', pb.encode('quilltest.three.Scalars', { real32 = 0.1 })).real32
    assert(stored ~= 0.1)
    assert(select(4, pb.field('fl.M', 'ratio')) == stored)
    assert(pb.defaults('fl.M').ratio == stored)
    assert(pb.defaults('fl.M').exact == 0.1))");
}

TEST_F(PbSchema, MalformedDescriptorBytesAreRefused) {
  // FF is a varint that promises another byte. 0A 05 0A announces five bytes and has one. In 0A 02
  // 22 05 the outer length is right, but the field inside claims five bytes with none left, so the
  // nested level must be checked too. 0B opens a group that is not closed.
  for (const char* hex : {"FF", "0A 05 0A", "0A 02 22 05", "0B"}) {
    const std::string error = lua.ExpectRuns(std::string("local ok, err = pb.load(pb.fromhex '") +
                                             hex + "') assert(ok == false) return err");
    EXPECT_NE(error.find("pb.load: malformed descriptor set at offset"), std::string::npos)
        << hex << ": " << error;
  }
}

TEST_F(PbSchema, ClearForgetsOneTypeOrAll) {
  // Clearing Card leaves Player loaded with a reference that no longer resolves. Using hand fails
  // in both directions, even for the empty card in '\50\0' (6 * 8 + 2, length 0), while nick still
  // encodes. After clearing everything, loading the set again restores the links: rank 1 is \16\1
  // inside a hand of length 2.
  lua.ExpectRuns(R"(
    pb.clear 'quilltest.three.Card'
    assert(pb.type 'quilltest.three.Card' == nil)
    local err = raises(pb.encode, 'quilltest.three.Player', { hand = { {} } })
    assert(err:find("hand[1]: type '.quilltest.three.Card' is not loaded", 1, true), err)
    assert(raises(pb.decode, 'quilltest.three.Player', '\50\0'):find("is not loaded", 1, true))
    assert(pb.encode('quilltest.three.Player', { nick = 'still' }) == '\18\5still')
    pb.clear()
    assert(pb.type 'quilltest.three.Player' == nil)
    for _ in pb.types() do error('nothing expected') end
    assert(pb.load(schema))
    assert(pb.encode('quilltest.three.Player', { hand = { { rank = 1 } } }) == '\50\2\16\1'))");
}

TEST(PbStates, EachStateHasItsOwnTypesAndOptions) {
  LuaPbState first;
  LuaPbState second;
  first.LoadSchema();
  // The option is set in one state before the other loads its schema, so a setting shared between
  // them would show in the second state's result.
  first.ExpectRuns("pb.option 'enum_as_value'");
  second.ExpectRuns("assert(pb.type 'quilltest.three.Player' == nil)");
  second.LoadSchema();
  // The doubled backslashes leave '\8\1' for Lua to read, which is field 1 (suit) with value 1.
  // The same two bytes give the name here and the number in the first state.
  second.ExpectRuns("assert(pb.decode('quilltest.three.Card', '\\8\\1').suit == 'HEARTS')");
  first.ExpectRuns("assert(pb.decode('quilltest.three.Card', '\\8\\1').suit == 1)");
}

TEST(PbStates, RequiringTwiceSharesTheTypes) {
  LuaPbState lua;
  lua.LoadSchema();
  // Emptying package.loaded makes require run the module's opener again, which returns a new
  // table. The types are still found through it, so they belong to the Lua state and not to the
  // module table.
  lua.ExpectRuns(R"(
    package.loaded.pb = nil
    local again = require 'pb'
    assert(again ~= pb and again.type 'quilltest.three.Player'))");
}

}  // namespace
}  // namespace quill::lua::pb::test
