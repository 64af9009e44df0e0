// Raw wire data without a schema: pb.pack and pb.unpack, pb.slice and pb.buffer. What pack
// writes is what protoc encodes for the same message; unpack reads protoc's bytes back.
#include "PbTestSupport.h"

namespace quill::lua::pb::test {
namespace {

// One row is used in both directions: values is pasted into Lua source as the arguments of pack
// and as the list that unpack must return. A value that packing changes, such as 2.9 packed as an
// integer, would therefore fail as a row and needs a test of its own.
struct PackCase {
  const char* name;
  const char* type;
  const char* format;
  const char* values;  // Lua expressions, as pack takes them and unpack gives them back
  const char* text;    // the message in protoc's text format
};

// Tags are written as field number * 8 + wire type: 0 for varints, 1 for 8 bytes, 2 for
// length-delimited values, 5 for 4 bytes. Float is field 12 in 4 bytes, so 12 * 8 + 5 = 101.
// Integers that a Lua number would round are given as text with '#'. In PackedRun three one-byte
// varints form the body of a single length-delimited value.
const PackCase kPackCases[] = {
    {"Int32", "quilltest.three.Scalars", "vi", "1 * 8, -5", "i32: -5"},
    {"Int64BeyondNumbers", "quilltest.three.Scalars", "vI", "2 * 8, '#-9007199254740993'",
     "i64: -9007199254740993"},
    {"Uint32", "quilltest.three.Scalars", "vu", "3 * 8, 4294967295", "u32: 4294967295"},
    {"Uint64", "quilltest.three.Scalars", "vU", "4 * 8, '#18446744073709551615'",
     "u64: 18446744073709551615"},
    {"Sint32", "quilltest.three.Scalars", "vj", "5 * 8, -2147483648", "s32: -2147483648"},
    {"Sint64", "quilltest.three.Scalars", "vJ", "6 * 8, -77", "s64: -77"},
    {"Fixed32", "quilltest.three.Scalars", "vx", "7 * 8 + 5, 4294967295", "f32: 4294967295"},
    {"Fixed64", "quilltest.three.Scalars", "vX", "8 * 8 + 1, 9007199254740992",
     "f64: 9007199254740992"},
    {"Sfixed32", "quilltest.three.Scalars", "vy", "9 * 8 + 5, -1", "sf32: -1"},
    {"Sfixed64", "quilltest.three.Scalars", "vY", "10 * 8 + 1, '#9223372036854775807'",
     "sf64: 9223372036854775807"},
    {"Bool", "quilltest.three.Scalars", "vb", "11 * 8, true", "flag: true"},
    {"Float", "quilltest.three.Scalars", "vf", "12 * 8 + 5, 1.5", "real32: 1.5"},
    {"Double", "quilltest.three.Scalars", "vF", "13 * 8 + 1, -2.25", "real64: -2.25"},
    {"LengthDelimited", "quilltest.three.Scalars", "vs", "14 * 8 + 2, 'h\\195\\169llo'",
     "text: \"h\\303\\251llo\""},
    {"RawVarintOfAnEnum", "quilltest.three.Scalars", "v v", "16 * 8, 2", "suit: SPADES"},
    {"SeveralFields", "quilltest.three.Scalars", "vivs", "1 * 8, 7, 14 * 8 + 2, 'ab'",
     "i32: 7 text: \"ab\""},
    {"PackedRun", "quilltest.three.Player", "vsvs", "2 * 8 + 2, 'Ann', 7 * 8 + 2, '\\1\\2\\3'",
     "nick: \"Ann\" scores: 1 scores: 2 scores: 3"},
};

// WithParamInterface adds the rows to the Lua fixture. The TEST_F cases below share the class but
// have no parameter, so they must not call GetParam().
class PbPack : public LuaPbTest, public ::testing::WithParamInterface<PackCase> {};

TEST_P(PbPack, WritesWhatProtocEncodesAndReadsItBack) {
  const PackCase& c = GetParam();
  // The bytes travel as a global, because pasting binary data into the script would need escapes.
  lua.SetString("expected", ProtocEncode(c.type, c.text));
  // Makes four checks in one script: pack writes protoc's bytes, unpack turns those bytes into the
  // values, and buffer:pack and slice:unpack agree with them. Reading starts from expected and not
  // from pack's own output, so matching mistakes in pack and unpack cannot cancel out.
  lua.ExpectRuns(std::string("local bytes = pb.pack('") + c.format + "', " + c.values + ")\n" +
                 "assert(bytes == expected, pb.tohex(bytes) .. ' ~= ' .. pb.tohex(expected))\n" +
                 "check({ pb.unpack(expected, '" + c.format + "') }, { " + c.values + " })\n" +
                 "local buffer = pb.buffer.new()\n" + "buffer:pack('" + c.format + "', " +
                 c.values + ")\n" + "assert(buffer:result() == expected)\n" +
                 "check({ pb.slice.new(expected):unpack('" + c.format + "') }, { " + c.values +
                 " })");
}

// The row's name becomes part of the test name, so it must be unique and free of spaces and
// punctuation.
INSTANTIATE_TEST_SUITE_P(Pb, PbPack, ::testing::ValuesIn(kPackCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Parentheses in a format pack what is inside as one length-delimited value. The hand's body is 8,
// 1, 16, 12, so its prefix is 4. A body of 200 bytes needs two prefix bytes: 200 = 1 * 128 + 72,
// written as 72 + 128 = 200 and then 1. The format puts nick first although the text names hand
// first, because protoc writes the fields by number.
TEST_F(PbPack, NestedValuesGetTheirLengthPrefix) {
  std::string body(200, 'x');
  lua.SetString("expected", ProtocEncode("quilltest.three.Player",
                                         "hand { suit: HEARTS rank: 12 } nick: \"" + body + "\""));
  lua.ExpectRuns(R"lua(
    local long = string.rep('x', 200)
    local bytes = pb.pack('vsv(vivu)', 2 * 8 + 2, long, 6 * 8 + 2, 1 * 8, 1, 2 * 8, 12)
    assert(bytes == expected, pb.tohex(bytes))
    assert(pb.pack('(c)', long) == '\200\1' .. long, 'a body over 127 bytes has a two-byte length')
    assert(raises(pb.pack, '(v', 1):find("pb.pack: '(' is not closed by ')'", 1, true))
    assert(raises(pb.pack, 'v)', 1):find("pb.pack: ')' closes no '('", 1, true)))lua");
}

// The innermost body has 1 + 2 + 300 + 1 = 304 bytes. Prefixes take two bytes until a body passes
// 16383 and three from there on, so their width depends on what lies inside. The pair checks that
// closing one group leaves its neighbours intact, and the last case that the prefixes land
// correctly when the buffer already holds 'head'.
TEST_F(PbPack, DeepAndSideBySideGroupsGetThePrefixesOfOneAtATime) {
  // Each level packed alone as a length-delimited value ('s') is the reference; the long
  // text in the middle gives every level a prefix of several bytes.
  lua.ExpectRuns(R"lua(
    local depth, long = 20000, string.rep('z', 300)
    local reference = pb.pack('vsv', 8, long, 16)
    for i = 1, depth do reference = pb.pack('s', reference) end
    local format = string.rep('(', depth) .. 'vsv' .. string.rep(')', depth)
    local packed = pb.pack(format, 8, long, 16)
    assert(packed == reference, 'deep groups differ at byte ' .. tostring(#packed) .. ' / ' .. #reference)
    local pair = pb.pack('((v)(s))v((v))', 1, long, 2, 3)
    local expected = pb.pack('s', pb.pack('s', pb.pack('v', 1)) .. pb.pack('s', pb.pack('s', long))) ..
                     pb.pack('v', 2) .. pb.pack('s', pb.pack('s', pb.pack('v', 3)))
    assert(pair == expected, pb.tohex(pair))
    local buffer = require('pb.buffer').new('head')
    buffer:pack('(v(s))', 5, long)
    assert(buffer:result() == 'head' .. pb.pack('s', pb.pack('v', 5) .. pb.pack('s', pb.pack('s', long))))
  )lua");
}

// Without the strict option integers are fitted to their letter: -1 as 'u' becomes 4294967295 and
// 2.9 as 'i' becomes 2. A 'v' is a raw 64-bit varint, where -1 and 2^64 - 1 are the same bits, so
// both stay allowed in strict mode. Argument numbers count the format as #1, which makes the -1 in
// pack('vu', 1, -1) #3.
TEST_F(PbPack, IntegersFollowTheEncodeRules) {
  lua.ExpectRuns(R"lua(
    assert(pb.pack('u', -1) == pb.pack('u', 4294967295))
    assert(pb.pack('i', 2.9) == '\2')
    assert(pb.pack('v', -1) == pb.pack('U', '#18446744073709551615'))
    assert(pb.option 'encode_strict_integers')
    local err = raises(pb.pack, 'vu', 1, -1)
    assert(err:find("pb.pack: 'u' (argument #3): -1 is out of range for uint32", 1, true), err)
    err = raises(pb.pack, 'i', 2.9)
    assert(err:find('no integer representation', 1, true), err)
    assert(pb.pack('v', -1) == pb.pack('v', '#18446744073709551615'), 'raw varints take either reading'))lua");
}

// In '\1\128' the first 'v' takes the 1, and the second starts at position 2 with a byte that
// announces another one, which does not come. '\5ab' promises five bytes and has two. Positions
// run from 1 to the length plus 1, so in 'abc' a move to 4 would be allowed while 5 is not.
TEST_F(PbPack, BadArgumentsSayWhatWasExpected) {
  lua.ExpectRuns(R"lua(
    local function refused(message, f, ...)
      local err = raises(f, ...)
      assert(err:find(message, 1, true), err)
    end
    refused("pb.pack: 'z' is not a format letter", pb.pack, 'z', 1)
    refused("pb.pack: 'v' has no value (argument #3)", pb.pack, 'vv', 1)
    refused("pb.pack: 's' (argument #2): string expected, got table", pb.pack, 's', {})
    refused("pb.pack: 'b' (argument #2): boolean expected, got string", pb.pack, 'b', 'yes')
    refused("pb.pack: 'f' (argument #2): number expected, got nil", pb.pack, 'f', nil)
    refused("pb.unpack: 'v' finds no complete value at position 2", pb.unpack, '\1\128', 'vv')
    refused("pb.unpack: 's' finds no complete value at position 1", pb.unpack, '\5ab', 's')
    refused("pb.unpack: 'q' finds no complete value at position 1", pb.unpack, '1234567', 'q')
    refused("pb.unpack: 'c' finds no complete value", pb.unpack, 'abc', 'c', 4)
    refused("pb.unpack: 'c' needs a number as argument #3, got no value", pb.unpack, 'abc', 'c')
    refused("pb.unpack: '*' moves to position 5, outside 1..4", pb.unpack, 'abc', '*', 5)
    refused("pb.unpack: '+' moves to position 0", pb.unpack, 'abc', '+', -1)
    refused("pb.unpack: 'Z' is not a format letter", pb.unpack, 'abc', 'Z')
    refused("pb.unpack: string or pb.Slice expected as argument #1, got table", pb.unpack, {}, 'v'))lua");
}

// '@' returns the position without reading, '*' jumps to an absolute position and '+' moves from
// the current one; '*', '+' and 'c' take their numbers from the extra arguments in order. 150
// fills bytes 1 and 2, the string with its length 3 to 6, and 'tail' 7 to 10. So 'v+c' with 6 and
// 2 moves from 3 to 9 and reads 'il'. Position 11, just past the end, is valid.
TEST_F(PbPack, UnpackPositionsAndCounts) {
  lua.ExpectRuns(R"lua(
    local data = pb.pack('vsc', 150, 'abc', 'tail')
    check({ pb.unpack(data, '@v@s@c@', 4) }, { 1, 150, 3, 'abc', 7, 'tail', 11 })
    check({ pb.unpack(data, '*s', 3) }, { 'abc' })
    check({ pb.unpack(data, 'v+c', 6, 2) }, { 150, 'il' })
    check({ pb.unpack(data, '*@', 11) }, { 11 })
    check({ pb.unpack('', '@') }, { 1 }))lua");
}

// The same bytes are read under three settings. By default -1 comes back as a number, while 2^64 -
// 1 comes back as '#' text, which keeps digits that a Lua number would round.
TEST_F(PbPack, UnpackFollowsTheInt64Option) {
  lua.ExpectRuns(R"lua(
    local data = pb.pack('vX', -1, '#18446744073709551615')
    check({ pb.unpack(data, 'vX') }, { -1, '#18446744073709551615' })
    pb.option 'int64_as_hexstring'
    check({ pb.unpack(data, 'UX') }, { '#0xFFFFFFFFFFFFFFFF', '#0xFFFFFFFFFFFFFFFF' })
    pb.option 'int64_as_cdata'
    local v = pb.unpack(data, 'v')
    assert(type(v) == 'cdata' and v == -1LL))lua");
}

// A slice walks protoc's bytes of a Player by its tags, entering the nested messages.
TEST_F(PbPack, SliceWalksNestedMessages) {
  // nick is field 2 and hand is field 6, so the outer tags are 18 and 50.
  lua.SetString("bytes",
                ProtocEncode("quilltest.three.Player",
                             "nick: \"Ann\" hand { suit: HEARTS rank: 12 } hand { rank: 3 }"));
  // enter() reads the length prefix and narrows the slice to that message, so #s reaches 0 at the
  // end of the card and not of the whole data. leave() returns the slice and its level, and the
  // outer loop goes on behind the card. Without leave() the outer loop would see the empty card
  // and end early.
  lua.ExpectRuns(R"lua(
    local s = pb.slice.new(bytes)
    local seen = {}
    while #s > 0 do
      local tag = s:unpack 'v'
      if tag == 2 * 8 + 2 then
        seen[#seen + 1] = 'nick=' .. s:unpack 's'
      elseif tag == 6 * 8 + 2 then
        s:enter()
        assert(s:level() == 2)
        local card = {}
        while #s > 0 do
          local t, v = s:unpack 'vv'
          card[#card + 1] = t .. ':' .. v
        end
        seen[#seen + 1] = 'hand=' .. table.concat(card, ',')
        check({ s:leave() }, { s, 1 })
      end
    end
    assert(table.concat(seen, ' ') == 'nick=Ann hand=8:1,16:12 hand=16:3', table.concat(seen, ' ')))lua");
}

// The data is 10, 2, 1, 2, 'rest': byte 2 is the length of the group in bytes 3 and 4, and 'rest'
// fills 5 to 8. level(n) gives position, start and end. After enter(), level 1 already stands at
// 5, behind the group. enter(6, 7) takes positions in the data instead of a prefix, and they must
// lie in the current view. leave(10) stops at level 1, where five 'v' need more than the four
// bytes left.
TEST_F(PbPack, SliceLevelsViewsAndResults) {
  lua.ExpectRuns(R"lua(
    local data = pb.pack('v(vv)c', 10, 1, 2, 'rest')
    local s = pb.slice.new(data)
    check({ s:level(1) }, { 1, 1, #data })
    assert(s:unpack 'v' == 10)
    s:enter()
    check({ s:level() }, { 2 })
    check({ s:level(2) }, { 3, 3, 4 })
    check({ s:level(-1) }, { 3, 3, 4 })
    check({ s:level(1) }, { 5, 1, #data })
    assert(s:level(3) == nil)
    assert(s:result() == '\1\2')
    s:leave()
    assert(s:result() == 'rest' and #s == 4)
    s:enter(6, 7)
    assert(s:result() == 'es' and s:unpack '@' == 6)
    assert(raises(s.enter, s, 1, 7):find('pb.slice: enter(1, 7) is outside the current view 6..7', 1, true))
    s:leave(10)
    assert(s:level() == 1)
    local err = raises(s.unpack, s, 'vvvvv')
    assert(err:find('finds no complete value', 1, true), err)
    assert(s:unpack '@' == 5, 'a failed unpack does not move the slice')
    s:reset('abc', 2)
    assert(s:result() == 'bc' and s:unpack '@' == 2)
    s:reset(data, -4, -2)
    assert(s:result() == 'res')
    s:reset()
    assert(#s == 0 and s:result() == '')
    assert(raises(s.enter, s):find('enter finds no complete length-delimited value at position 1', 1, true))
    s = pb.slice.new('\3ab')
    assert(raises(s.enter, s):find('no complete length-delimited value', 1, true))
    assert(tostring(s):find('^pb.Slice: '))
    assert(require 'pb.slice' == pb.slice))lua");
}

// A new slice is at level 1, so 99 calls reach level 100 and the next is refused. enter(1, 0)
// opens an empty range, which lets the views nest without needing data.
TEST_F(PbPack, SliceNestingIsBounded) {
  lua.ExpectRuns(R"lua(
    local s = pb.slice.new(string.rep('\0', 10))
    for _ = 1, 99 do s:enter(1, 0) end
    assert(raises(s.enter, s, 1, 0):find('enter nests more than 100 levels', 1, true)))lua");
}

TEST_F(PbPack, BufferCollectsPackedData) {
  lua.SetString("expected", ProtocEncode("quilltest.three.Scalars", "i32: 7 text: \"ab\""));
  lua.ExpectRuns(R"lua(
    local b = pb.buffer.new('\8', '\7')
    assert(#b == 2)
    assert(b:pack('vs', 14 * 8 + 2, 'ab') == b)
    assert(b:result() == expected)
    local t = pb.decode('quilltest.three.Scalars', b:result())
    assert(t.i32 == 7 and t.text == 'ab')
    assert(b:result(2) == expected:sub(2) and b:result(-2) == 'ab' and b:result(3, 3) == '\114')
    assert(b:result(5, 2) == '')
    local err = raises(b.pack, b, 'vvs', 1, 2, {})
    assert(err:find("pb.buffer: pack: 's' (argument #5): string expected, got table", 1, true), err)
    assert(b:result() == expected, 'a failed pack adds nothing')
    b:reset('x')
    assert(b:result() == 'x')
    b:delete()
    assert(#b == 0 and b:result() == '')
    b:pack('v', 1)
    assert(b:result() == '\1')
    assert(tostring(b):find('^pb.Buffer: '))
    assert(raises(b.pack, {}, 'v', 1):find('pb.Buffer expected', 1, true))
    assert(require 'pb.buffer' == pb.buffer))lua");
}

// A finalizer may use a slice or buffer whose own finalizer ran before it in the same cycle.
TEST_F(PbPack, CollectedSlicesAndBuffersRefuseInsteadOfUsingFreedMemory) {
  // newproxy(true) is needed because LuaJIT, like Lua 5.1, honours __gc on userdata and not on
  // plain tables. The do block ends before the collections, so that its locals no longer keep the
  // watchers and their objects in use. The calls run under pcall inside the finalizer, which turns
  // a refusal into a result that can be checked afterwards.
  const std::string outcome = lua.ExpectRuns(R"lua(
    local results = {}
    -- One watcher is made before the objects it uses and one after, so that whichever order
    -- the collector finalizes them in, one watcher runs after their own finalizers.
    local function watcher(held)
      local proxy = newproxy(true)
      getmetatable(proxy).__gc = function()
        for _, call in ipairs { function() return held.buffer:pack('v', 1) end,
                                function() return held.slice:unpack('v') end,
                                function() return #held.buffer end } do
          local ok, err = pcall(call)
          results[#results + 1] = ok and 'ok' or err
        end
      end
      return proxy
    end
    do
      local first, second = {}, {}
      local early = watcher(first)
      first.buffer, first.slice = pb.buffer.new('abc'), pb.slice.new('\1\2\3')
      second.buffer, second.slice = pb.buffer.new('abc'), pb.slice.new('\1\2\3')
      local late = watcher(second)
    end
    collectgarbage() collectgarbage()
    local collected = 0
    for _, r in ipairs(results) do
      if r ~= 'ok' then
        assert(r:find('has been collected', 1, true), r)
        collected = collected + 1
      end
    end
    return #results .. ' ' .. collected)lua");
  // Two watchers make three calls each, which gives 6 results. The watcher that runs before its
  // objects are finalized gets three times 'ok', the other one three refusals.
  EXPECT_EQ(outcome, "6 3") << outcome;
}

}  // namespace
}  // namespace quill::lua::pb::test
