// The codecs generated per type against the C codec: random tables (good and bad values,
// edge values of every kind) encode to the same bytes or the same error; their bytes, cut
// short, bit-flipped or read as another type, decode to equal tables or the same error.
#include "PbTestSupport.h"

#include "lua/pb/GeneratedCodecs.h"

namespace quill::lua::pb::test {
namespace {

// Gives the scripts a switch between the two codecs: generated(false) sends encode and decode to
// the C codec, generated(true) lets the generated ones take part again. Lua truthiness applies, so
// nil or a missing argument switches them off, while 0 switches them on. It returns no values to
// Lua.
int SetGenerated(lua_State* L) {
  GeneratedCodecs::SetEnabled(L, lua_toboolean(L, 1) != 0);
  return 0;
}

// Types covered by the generated codecs, and some that are not (maps, groups), which must
// still go through the C codec unchanged.
const char kTypes[] = R"lua(
types = {
  "quilltest.three.Scalars", "quilltest.three.Card", "quilltest.three.Tree",
  "quilltest.three.ScalarsV2", "quilltest.three.Player", "quilltest.two.Scalars",
  "quilltest.two.WithDefaults", "quilltest.two.Repeats", "quilltest.two.RepeatsFlipped",
  "quilltest.two.Node", "quilltest.two.Choice", "quilltest.two.Legacy", "gen.Wide", "gen.Sparse",
}
)lua";

// A schema with tags of two to five bytes, a self-reference and proto3 optional fields.
const char kWideSchema[] = R"lua(
assert(require("protoc"):load([[
  syntax = "proto3";
  package gen;
  enum Mood { option allow_alias = true; CALM = 0; ANGRY = -1; GLAD = 7; ALSO_GLAD = 7; }
  message Wide {
    int32 a = 1;
    string b = 2047;
    int64 c = 2048;
    repeated sint32 d = 100000;
    Wide self = 536870911;
    optional uint64 e = 15;
    optional double f = 16;
    repeated Mood moods = 17;
    repeated bytes blobs = 18;
    optional Mood mood = 19;
    repeated fixed64 fx = 20;
    repeated sfixed32 sfx = 21 [packed = false];
    repeated float floats = 22;
    repeated bool flags = 23;
  }
  message Sparse {
    optional int32 only = 3;
    oneof pick { Wide w = 4; string s = 5; sint64 z = 6; }
  }
]]))
)lua";

// Random values for every kind; about one in five is odd (a fraction, out of range, text,
// the wrong type, NaN...), which the generated codecs hand back to the C codec.
const char kFuzz[] = R"lua(
local ffi = require "ffi"
local random = math.random
math.randomseed(20261224)

local function pick(list) return list[random(#list)] end
local nan, inf = 0 / 0, math.huge
local odd = { 1.5, -1.9, 2.75, nan, inf, -inf, "12", "#12", "0x0C", "-7", "lots", true, {}, 1e300,
  -1e300, 4294967296 + 5, -2147483649, 2^63, -2^63, 2^64, "#18446744073709551615", 12LL, -5LL,
  18446744073709551615ULL, -0.0 }
local edges = {
  int32 = { 0, 1, -1, 127, 128, 300, 2147483647, -2147483648, 16383, 16384 },
  sint32 = { 0, 1, -1, 63, -64, 64, 2147483647, -2147483648 },
  sfixed32 = { 0, 1, -1, 2147483647, -2147483648 },
  uint32 = { 0, 1, 127, 128, 4294967295, 2147483648, 268435455, 268435456 },
  fixed32 = { 0, 1, 4294967295, 2147483648 },
  int64 = { 0, 1, -1, 2^53, -2^53, 2^53 + 2, 2^62, -2^62, 4294967296, -4294967297, 1766476800123 },
  sint64 = { 0, 1, -1, 2^51, -2^51, 2^52, -2^52, 2^60, -2^60 },
  sfixed64 = { 0, -1, 2^53, -2^62, 2^62 },
  uint64 = { 0, 1, 2^53, 2^53 + 2, 2^63, 2^64 - 2048, 4294967296, 34359738367 },
  fixed64 = { 0, 1, 2^53, 2^63, 2^64 - 2048 },
  double = { 0, -0.0, 1.5, -2.25, 1e300, -1e-300, nan, inf, -inf, 5e-324 },
  float = { 0, -0.0, 1.5, 1e-50, -1e-50, 3.5e38, 1e39, nan, inf, 0.1 },
}

local function bytesOf(n)
  local t = {}
  for i = 1, n do t[i] = string.char(random(0, 255)) end
  return table.concat(t)
end

local function integer(kind)
  if random(5) == 1 then return pick(odd) end
  if random(2) == 1 then return pick(edges[kind]) end
  local bits = (kind:find("32") and 31 or 52)
  local v = random(0, 2^(random(0, bits) ) - 1)
  if not (kind:find("uint") or kind:find("^fixed")) and random(2) == 1 then v = -v end
  return v
end

local function enumValue(enumType)
  local r = random(10)
  if r <= 6 then
    for _ = 1, 20 do
      local name = pb.enum(enumType, random(-4, 8))
      if name then return name end
    end
    return 0
  elseif r <= 8 then return random(-3, 9)
  elseif r == 9 then return "NO_SUCH_VALUE"
  else return pick(odd) end
end

local scalar
local message

local function describe(v)
  if type(v) == "string" then return "'" .. pb.tohex(v:sub(1, 60)) .. "'" end
  return tostring(v)
end

local function value(kind, typeName, depth)
  if kind == "message" then
    if random(12) == 1 then return pick(odd) end
    return message(typeName, depth + 1)
  elseif kind == "enum" then return enumValue(typeName)
  else return scalar(kind) end
end

function scalar(kind)
  if kind == "bool" then
    local r = random(10)
    return r <= 4 and true or r <= 8 and false or pick({ 0, 1, "yes", 2.5 })
  elseif kind == "string" or kind == "bytes" then
    local r = random(12)
    if r == 1 then return pick(odd) end
    if r == 2 then return bytesOf(random(120, 140)) end
    if r == 3 then return bytesOf(random(16380, 16390)) end
    return bytesOf(random(0, 12))
  elseif kind == "float" or kind == "double" then
    if random(6) == 1 then return pick({ "1.5", "x", true }) end
    if random(2) == 1 then return pick(edges[kind]) end
    return (random() - 0.5) * 10 ^ random(-5, 12)
  else
    return integer(kind)
  end
end

local function kindOf(typeName)
  if typeName:sub(1, 1) ~= "." then return typeName end
  local _, _, kind = pb.type(typeName)
  return kind
end

function message(typeName, depth)
  local t = {}
  if depth > 4 then return t end
  for name, _, ftype, _, label in pb.fields(typeName) do
    if random(3) ~= 1 then
      local kind = kindOf(ftype)
      if kind == "map" then
        t[name] = random(2) == 1 and {} or nil
      elseif label == "repeated" or label == "packed" then
        local list = {}
        for i = 1, random(0, 6) do list[i] = value(kind, ftype, depth) end
        if random(15) == 1 then list[#list + 2] = value(kind, ftype, depth) end  -- after a hole
        t[name] = random(20) == 1 and pick(odd) or list
      else
        t[name] = value(kind, ftype, depth)
      end
    end
  end
  if random(30) == 1 then t.not_a_field = "ignored" end
  if random(40) == 1 then setmetatable(t, { __index = function() error("metatables are not read") end }) end
  return t
end

-- Where two values differ (NaN equals itself), or nil.
local function differ(a, b, path)
  if a ~= a and b ~= b then return nil end
  if type(a) ~= type(b) or (type(a) ~= "table" and a ~= b) then
    return path .. ": " .. describe(a) .. " / " .. describe(b)
  end
  if type(a) ~= "table" then return nil end
  for k, v in pairs(a) do
    local d = differ(v, b[k], path .. "." .. tostring(k))
    if d then return d end
  end
  for k, v in pairs(b) do
    if a[k] == nil then return path .. "." .. tostring(k) .. ": nil / " .. describe(v) end
  end
  return nil
end

local function both(f, ...)
  generated(false)
  local okC, rC = pcall(f, ...)
  generated(true)
  local okG, rG = pcall(f, ...)
  return okC, rC, okG, rG
end

local failures = {}
local function fail(what)
  if #failures < 10 then failures[#failures + 1] = what end
end

local function compareDecode(typeName, bytes, why)
  local okC, rC, okG, rG = both(pb.decode, typeName, bytes)
  local d = okC == okG and differ(rC, rG, "value")
  if okC ~= okG or d then
    fail(typeName .. " decode (" .. why .. ") of " .. pb.tohex(bytes:sub(1, 40)) .. ": C " ..
         tostring(okC) .. " " .. tostring(rC) .. " / generated " .. tostring(okG) .. " " ..
         tostring(rG) .. " " .. tostring(d))
  end
end

local function mutations(bytes)
  local out = {}
  if #bytes <= 40 then
    for n = 0, #bytes - 1 do out[#out + 1] = bytes:sub(1, n) end
  else
    for _ = 1, 6 do out[#out + 1] = bytes:sub(1, random(0, #bytes - 1)) end
  end
  for _ = 1, 6 do
    if #bytes > 0 then
      local at = random(#bytes)
      local flipped = string.char(bit.bxor(bytes:byte(at), 2 ^ random(0, 7)))
      out[#out + 1] = bytes:sub(1, at - 1) .. flipped .. bytes:sub(at + 1)
    end
  end
  out[#out + 1] = bytesOf(random(1, 30))
  return out
end

local encoded, compared = 0, 0
for round = 1, ROUNDS do
  for _, typeName in ipairs(types) do
    local t = message(typeName, 0)
    if random(50) == 1 then t.self = t t.left = t t.children = { t } t.parent_hint = t end
    local okC, rC, okG, rG = both(pb.encode, typeName, t)
    if okC ~= okG or rC ~= rG then
      fail(typeName .. " encode: C " .. tostring(okC) .. " " .. describe(rC) .. " / generated " ..
           tostring(okG) .. " " .. describe(rG))
    end
    if okC then
      encoded = encoded + 1
      compareDecode(typeName, rC, "as encoded")
      compareDecode(pick(types), rC, "as another type")
      for _, m in ipairs(mutations(rC)) do compareDecode(typeName, m, "damaged") compared = compared + 1 end
    end
  end
end
return table.concat(failures, "\n") .. (#failures == 0 and ("clean " .. encoded .. " " .. compared) or "")
)lua";

// Prepares a Lua state in which the same call can be made on both codecs. Several tests compare
// the two results instead of spelling out expected bytes, so the C codec is the reference,
// refusals included.
class PbGeneratedCodec : public LuaPbTest {
 protected:
  // The base SetUp goes first, since the registration and the scripts below add to the state it
  // prepares.
  void SetUp() override {
    LuaPbTest::SetUp();
    // Becomes a global function, which the scripts call before an encode or decode to choose the
    // path.
    lua_register(lua.L(), "generated", SetGenerated);
    // Defines gen.Wide and gen.Sparse, which kTypes names; pb.fields must know them before a
    // script builds tables of these types.
    lua.ExpectRuns(kWideSchema);
    // Leaves types behind as a global; the fuzz script walks it and also picks from it at random.
    lua.ExpectRuns(kTypes);
  }
};

// In the script, both() runs a call with the generated codecs off and then on, each time under
// pcall, so a refusal is a result like any other and its message must match too. The tables come
// from message(), which walks pb.fields, leaves out about a third of the fields and returns empty
// tables past depth 4, so that types containing themselves come to an end. About one table in
// fifty is then linked to itself, which must have the same outcome on both paths.
TEST_F(PbGeneratedCodec, RandomTablesAndDamagedBytesGiveWhatTheCCodecGives) {
  // The script reads ROUNDS as a global, so it has to be set in the same state first. 120 rounds
  // over the 14 types make 1680 tables.
  lua.ExpectRuns("ROUNDS = 120");
  // An encoding that the C codec accepts is decoded as its own type, as a type picked at random
  // and in damaged forms. Up to 40 bytes, the damage is each possible cut, six single-bit flips
  // and one random string: 10 bytes give 10 + 6 + 1 = 17 inputs. Longer encodings get six random
  // cuts instead, 13 inputs in total. The seed is fixed, so a failure can be repeated; adding a
  // call to random changes the tables that come after it.
  const std::string result = lua.ExpectRuns(kFuzz);
  // A search with rfind from position 0 can match only at the start, so this asks for the prefix.
  // On a mismatch the result lists up to ten differences with the type and both outcomes, and is
  // printed as the failure message.
  EXPECT_EQ(result.rfind("clean ", 0), 0u) << result;
  // Most of the types above are covered: the comparison ran on both paths.
  EXPECT_GE(GeneratedCodecs::Compiled(lua.L()), 9);
}

// Sets one field at a time, so a refused value cannot hide what another field does. 11 fields, 16
// values and both settings of strict integers give 352 pairs of calls, compared by bytes and by
// error text. The values sit where conversions part: 1.9 has a fraction, 2^31 leaves int32 but
// fits uint32, 2^32 + 5 leaves both, 12LL is cdata, and 2^53 + 1 is already rounded to 2^53 as a
// Lua number. The last option call goes back to the lenient rule.
TEST_F(PbGeneratedCodec, EveryIntegerRuleAndErrorReadsAsOnTheCPath) {
  lua.ExpectRuns("ROUNDS = 1");
  // The cases of the integer rules, under both rules, one at a time on both paths.
  const std::string result = lua.ExpectRuns(R"lua(
    local cases = { 1.9, -1.9, "2.75", -1, 2^31, 2^32 + 5, "#18446744073709551615", 0/0, 1/0,
                    "lots", "#12", "0x0C", 12LL, 2^53 + 1, -2^63, 2^64 }
    local out = {}
    for _, strict in ipairs({ false, true }) do
      pb.option(strict and "encode_strict_integers" or "no_encode_strict_integers")
      for _, field in ipairs({ "i32", "u32", "s32", "i64", "u64", "s64", "f32", "f64", "sf32",
                               "sf64", "suit" }) do
        for _, v in ipairs(cases) do
          generated(false)
          local okC, rC = pcall(pb.encode, "quilltest.three.Scalars", { [field] = v })
          generated(true)
          local okG, rG = pcall(pb.encode, "quilltest.three.Scalars", { [field] = v })
          if okC ~= okG or rC ~= rG then out[#out + 1] = field .. "=" .. tostring(v) .. ": " .. tostring(rC) .. " / " .. tostring(rG) end
        end
      end
    end
    pb.option "no_encode_strict_integers"
    return table.concat(out, "\n")
  )lua");
  // A mismatch adds a line with the field, the value and both results, so an empty text means that
  // none was found.
  EXPECT_EQ(result, "");
}

// chain(n) nests n messages inside the root, and the four depths lie around and beyond a hundred
// levels. The test does not say which depths are accepted, just that both paths agree, error text
// included. In the large message the blobs run from 997 to 39880 bytes and one string has 3000000,
// so these length prefixes take from two to four bytes. Encoding { a = 5 } afterwards must give
// the two bytes 08 05, which shows that the large message leaves nothing behind in the output.
TEST_F(PbGeneratedCodec, DeepNestingAndLargeMessagesMatch) {
  const std::string result = lua.ExpectRuns(R"lua(
    local function chain(n)
      local root = {}
      local node = root
      for i = 1, n do node.self = { a = i } node = node.self end
      return root
    end
    local out = {}
    for _, n in ipairs({ 99, 100, 101, 150 }) do
      generated(false)
      local okC, rC = pcall(pb.encode, "gen.Wide", chain(n))
      generated(true)
      local okG, rG = pcall(pb.encode, "gen.Wide", chain(n))
      if okC ~= okG or rC ~= rG then out[#out + 1] = "encode " .. n .. ": " .. tostring(rC) .. " / " .. tostring(rG) end
    end
    -- Past the buffer's first size and past 1 MiB, with lengths of every width.
    local big = { blobs = {} }
    for i = 1, 40 do big.blobs[i] = string.rep(string.char(i), i * 997) end
    big.self = { b = string.rep("x", 3000000), self = { b = string.rep("y", 200) } }
    generated(false)
    local c = pb.encode("gen.Wide", big)
    generated(true)
    local g = pb.encode("gen.Wide", big)
    if c ~= g then out[#out + 1] = "large message differs" end
    local again = pb.encode("gen.Wide", { a = 5 })
    if again ~= pb.fromhex("08 05") then out[#out + 1] = "after a large message: " .. pb.tohex(again) end
    local decoded = pb.decode("gen.Wide", g)
    if decoded.self.b ~= big.self.b or #decoded.blobs ~= 40 then out[#out + 1] = "large decode" end
    return table.concat(out, "\n")
  )lua");
  // The encodes of the large message run without pcall, so an error there stops the script instead
  // of turning up in this text.
  EXPECT_EQ(result, "");
}

// A length is a varint with 7 bits in a byte, so the fifth byte counts from bit 28: in 83 80 80 80
// 10 the first byte gives 3 and the last 16 * 2^28 = 2^32. With 00 as the fifth byte the length is
// a plain 3, so a reader must not refuse five-byte lengths as such. The 200 decodes before the
// cases use the type often enough for a codec to be generated. Error texts are not compared here:
// the script reduces a failure to 'refused'.
TEST_F(PbGeneratedCodec, LengthPrefixesOf2To31AndMoreAreRefusedOnBothPaths) {
  // The fifth byte of a length was shifted in 32 bits, so 2^32 + 3 read as 3 ("abc").
  const std::string result = lua.ExpectRuns(R"lua(
    assert(require("protoc"):load [[
      syntax = "proto3";
      package lengths;
      message Named { string name = 2; bytes data = 3; Named kid = 4; }
    ]])
    for i = 1, 200 do pb.decode("lengths.Named", pb.encode("lengths.Named", { name = "n", kid = {} })) end
    local cases = {
      "12 83 80 80 80 10 61 62 63",  -- 2^32 + 3
      "12 83 80 80 80 08 61 62 63",  -- 2^31 + 3
      "12 83 80 80 80 20 61 62 63",  -- 2^33 + 3
      "12 83 80 80 80 70 61 62 63",
      "1a 83 80 80 80 10 61 62 63",  -- bytes
      "22 82 80 80 80 10 10 00",     -- a nested message
      "12 83 80 80 80 00 61 62 63",  -- 3 in five bytes: taken on both
    }
    local out = {}
    for _, hex in ipairs(cases) do
      local bytes = pb.fromhex(hex)
      generated(false)
      local okC, rC = pcall(pb.decode, "lengths.Named", bytes)
      generated(true)
      local okG, rG = pcall(pb.decode, "lengths.Named", bytes)
      local valueC = okC and tostring(rC.name) .. "/" .. tostring(rC.data) or "refused"
      local valueG = okG and tostring(rG.name) .. "/" .. tostring(rG.data) or "refused"
      if okC ~= okG or valueC ~= valueG then
        out[#out + 1] = hex .. ": C " .. valueC .. ", generated " .. valueG
      end
    end
    return table.concat(out, "\n")
  )lua");
  // Without a generated codec both halves of a case would run on the C codec and agree without
  // proving anything.
  EXPECT_GE(GeneratedCodecs::Compiled(lua.L()), 1);
  // Holds a line for each case in which one path refused and the other did not, or in which name
  // or data differ.
  EXPECT_EQ(result, "");
}

// Runs the same encodes with the JIT compiler off and then on. Their assert checks the bytes in
// both states, while Compiled() shows whether a generated codec exists. The escapes in '\16\3' are
// decimal: the tag 2 * 8 + 0 of rank, then the value 3.
TEST_F(PbGeneratedCodec, WithTheCompilerOffTheCCodecDoesTheWork) {
  // Interpreted, the generated codecs are slower than the C codec. The compiler's state is
  // asked every few dozen calls, so a change shows within a hundred.
  const char* encodeOften = R"lua(
    for i = 1, 100 do assert(pb.encode("quilltest.three.Card", { rank = 3 }) == "\16\3") end
  )lua";
  // Has to come before the first encode of a Card, or a codec for it could be generated while the
  // compiler is still on.
  lua.ExpectRuns("jit.off()");
  lua.ExpectRuns(encodeOften);
  // A hundred encodes with the compiler off must not have produced a generated codec.
  EXPECT_EQ(GeneratedCodecs::Compiled(lua.L()), 0);
  // No call to GeneratedCodecs follows the switch: the encodes themselves have to pick up the new
  // state.
  lua.ExpectRuns("jit.on()");
  lua.ExpectRuns(encodeOften);
  // One, because Card is the single type encoded here: codecs are generated when a type is used,
  // not when its schema is loaded.
  EXPECT_EQ(GeneratedCodecs::Compiled(lua.L()), 1);
}

// LuaJIT marks values that are not numbers by bit patterns inside the NaN range, so NaN bits from
// the wire must become a plain NaN before they are stored. 65 is the tag 12 * 8 + 5 of real32 and
// 69 is 13 * 8 + 1 of real64, followed by four and eight bytes of FF. The script checks the type
// first and then that the value differs from itself, which among numbers is true of NaN alone.
TEST_F(PbGeneratedCodec, NaNsFromTheBytesArePlainNaNsInCompiledCode) {
  // Float and double NaNs with every payload bit set: once stored, a payload must not read as
  // some other Lua value. Decoded often enough for the loop to be compiled.
  const std::string result = lua.ExpectRuns(R"lua(
    local bytes = pb.fromhex("65 FF FF FF FF 69 FF FF FF FF FF FF FF FF")
    local bad = 0
    for i = 1, 500 do
      local t = pb.decode("quilltest.three.Scalars", bytes)
      if type(t.real32) ~= "number" or t.real32 == t.real32 or type(t.real64) ~= "number" or
         t.real64 == t.real64 then bad = bad + 1 end
    end
    return bad
  )lua");
  // The script's number arrives here as text; 0 means that none of the 500 decodes gave a wrong
  // value.
  EXPECT_EQ(result, "0");
}

}  // namespace
}  // namespace quill::lua::pb::test
