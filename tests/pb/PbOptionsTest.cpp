// pb.option and pb.defaults: enum form, default values in decoded tables, empty arrays.
#include "PbTestSupport.h"

namespace quill::lua::pb::test {
namespace {

// Checks how pb.option changes what decode, encode and pb.defaults give. The tests mostly take
// bytes from protoc, set an option, decode, and compare the whole table, so an extra field fails
// as much as a missing one. Options stay in force within a test's Lua state until another call
// changes them, so the order of the calls inside a script is part of what it tests.
class PbOptions : public LuaPbTest {};

TEST_F(PbOptions, EnumsAsNamesByDefaultAndAsNumbersOnRequest) {
  lua.SetString("bytes",
                ProtocEncode("quilltest.three.Player", "hand { suit: CLUBS } hand { suit: 9 }"));
  // Default values are turned off first, or each card would also carry a rank of 0. The number 9
  // has no name in the enum, so it stays a number in both forms.
  lua.ExpectRuns(R"(
    pb.option 'no_default_values'
    check(pb.decode('quilltest.three.Player', bytes).hand, { { suit = 'CLUBS' }, { suit = 9 } })
    assert(pb.option 'enum_as_value')
    check(pb.decode('quilltest.three.Player', bytes).hand, { { suit = -3 }, { suit = 9 } })
    pb.option 'enum_as_name'
    check(pb.decode('quilltest.three.Player', bytes).hand, { { suit = 'CLUBS' }, { suit = 9 } }))");
}

// The bytes carry level 3, which must win over its declared default of 7. With the metatable
// option an absent field reads as its default while rawget still finds nil, and two decoded tables
// share one metatable. That metatable must follow a later enum option, so colour changes from
// GREEN to 2. The id field has no declared default, so pb.defaults leaves it out.
TEST_F(PbOptions, Proto2DeclaredDefaultsFollowTheDefaultsOption) {
  lua.SetString("bytes", ProtocEncode("quilltest.two.WithDefaults", "id: 1 level: 3"));
  lua.ExpectRuns(R"(
    local full = { id = 1, level = 3, title = 'novice', colour = 'GREEN', vip = true, rate = 1.5, tag = 'a\1b',
                   big = '#-9007199254740993' }
    check(pb.decode('quilltest.two.WithDefaults', bytes), { id = 1, level = 3 })  -- auto: none for proto2
    pb.option 'use_default_values'
    check(pb.decode('quilltest.two.WithDefaults', bytes), full)
    pb.option 'no_default_values'
    check(pb.decode('quilltest.two.WithDefaults', bytes), { id = 1, level = 3 })
    pb.option 'use_default_metatable'
    local t = pb.decode('quilltest.two.WithDefaults', bytes)
    assert(rawget(t, 'title') == nil and t.title == 'novice' and t.level == 3 and t.colour == 'GREEN')
    assert(getmetatable(t) == getmetatable(pb.decode('quilltest.two.WithDefaults', '')), 'metatable is shared')
    pb.option 'enum_as_value'
    assert(pb.decode('quilltest.two.WithDefaults', bytes).colour == 2, 'defaults follow a later option')
    check(pb.defaults('quilltest.two.WithDefaults'),
          { level = 7, title = 'novice', colour = 2, vip = true, rate = 1.5, tag = 'a\1b', big = '#-9007199254740993' }))");
}

// The empty where message is present in the bytes, so it appears either way: filled with zeros by
// default, and as an empty table once defaults are off.
TEST_F(PbOptions, Proto3ZeroValuesFollowTheDefaultsOption) {
  lua.SetString("bytes", ProtocEncode("quilltest.three.Player", "nick: \"n\" where { }"));
  lua.ExpectRuns(R"(
    check(pb.decode('quilltest.three.Player', bytes),
          { id = 0, nick = 'n', seat = 0, coins = 0, ready = false, where = { x = 0, y = 0 } })
    pb.option 'no_default_values'
    check(pb.decode('quilltest.three.Player', bytes), { nick = 'n', where = {} })
    check(pb.defaults('quilltest.three.Card'), { suit = 'SUIT_NONE', rank = 0 }))");
}

// Decoding an empty string leaves every field absent, so whatever shows up in the table comes from
// the option; map fields get an empty table as well.
TEST_F(PbOptions, EmptyArraysForAbsentRepeatsOnRequest) {
  lua.ExpectRuns(R"(
    pb.option 'decode_default_array'
    check(pb.decode('quilltest.two.Repeats', ''),
          { unpacked = {}, packed = {}, zigzag = {}, names = {}, colours = {}, reals = {}, items = {} })
    check(pb.decode('quilltest.two.Tables', ''), { counts = {}, nodes = {}, flags = {} })
    pb.option 'no_decode_default_array'
    check(pb.decode('quilltest.two.Repeats', ''), {}))");
}

TEST_F(PbOptions, Proto3ZeroesAreWrittenOnRequest) {
  // In the expected bytes, 08 is field 1 as a varint (i32), 58 is field 11 as a varint (flag) and
  // 72 is field 14 with a length of zero (text), each followed by 00.
  lua.ExpectRuns(R"(
    local t = { i32 = 0, text = '', flag = false }
    assert(pb.encode('quilltest.three.Scalars', t) == '')
    pb.option 'encode_default_values'
    assert(pb.tohex(pb.encode('quilltest.three.Scalars', t)) == '08 00 58 00 72 00')
    pb.option 'no_encode_default_values'
    assert(pb.encode('quilltest.three.Scalars', t) == ''))");
}

// An unknown name gives false and a message rather than an error, so callers have to look at the
// result.
TEST_F(PbOptions, UnknownOptionIsReportedAndChangesNothing) {
  lua.ExpectRuns(R"(
    local ok, err = pb.option 'enum_as_colour'
    assert(ok == false and err:find("unknown option 'enum_as_colour'", 1, true))
    assert(pb.option 'encode_order'))");
}

// The optional arguments of tohex are positions as in string.sub: 2 to 3 of 'abcdef' is 'bc', or
// 62 63, and -2 starts at the last two bytes. In fromhex, spaces and line breaks are skipped and
// either letter case works, but three digits can't form whole bytes.
TEST_F(PbOptions, HexHelpersRoundTrip) {
  lua.ExpectRuns(R"(
    assert(pb.tohex('\0\1\171\255') == '00 01 AB FF')
    assert(pb.tohex('abcdef', 2, 3) == '62 63')
    assert(pb.tohex('abcdef', -2) == '65 66')
    assert(pb.tohex('') == '')
    assert(pb.fromhex('00 01 ab FF') == '\0\1\171\255')
    assert(pb.fromhex('0001\n02') == '\0\1\2')
    assert(raises(pb.fromhex, '0g'):find('invalid hex digit', 1, true))
    assert(raises(pb.fromhex, 'abc'):find('odd number', 1, true)))");
}

}  // namespace
}  // namespace quill::lua::pb::test
