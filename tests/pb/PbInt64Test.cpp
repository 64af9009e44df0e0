// 64-bit integers reach scripts exactly under every int64 option and go back to the same bytes.
#include "PbTestSupport.h"

namespace quill::lua::pb::test {
namespace {

// Checks how 64-bit integers look in Lua under the four int64 options, and that the decoded value
// encodes back to the bytes it came from. A row names a field, a value in protoc's text format and
// the expected look under each option. protoc produces the bytes, so the decoder is measured
// against an independent encoder. Two further tests cover map keys under the cdata option and
// range errors under the strict integer option.
struct Int64Case {
  const char* field;  // of quilltest.three.Scalars
  const char* value;  // as protoc's text format writes it
  // Stays a number up to 2^53 (9007199254740992); one more can't be held by a double, so it
  // becomes a string of digits after a #.
  const char* asNumber;
  // Switches to a string much earlier than asNumber: 4294967295 is still a number, 4294967296 is
  // not.
  const char* asString;
  // Changes form at the same rows as asString. The sign goes before the 0x, so -2147483649 shows
  // as #-0x80000001, not as two's complement.
  const char* asHex;
  // Boxed even for small values. The suffix follows the field's signedness: LL for i64, s64 and
  // sf64, ULL for u64 and f64.
  const char* asCdata;
};

// How a value shows in Lua: "number:<exact digits>" or "<type>:<tostring>".
const Int64Case kInt64Cases[] = {
    {"i64", "1", "number:1", "number:1", "number:1", "cdata:1LL"},
    {"i64", "-1", "number:-1", "number:-1", "number:-1", "cdata:-1LL"},
    {"i64", "4294967295", "number:4294967295", "number:4294967295", "number:4294967295",
     "cdata:4294967295LL"},
    {"i64", "4294967296", "number:4294967296", "string:#4294967296", "string:#0x100000000",
     "cdata:4294967296LL"},
    {"i64", "-2147483649", "number:-2147483649", "string:#-2147483649", "string:#-0x80000001",
     "cdata:-2147483649LL"},
    {"i64", "9007199254740992", "number:9007199254740992", "string:#9007199254740992",
     "string:#0x20000000000000", "cdata:9007199254740992LL"},
    {"i64", "9007199254740993", "string:#9007199254740993", "string:#9007199254740993",
     "string:#0x20000000000001", "cdata:9007199254740993LL"},
    {"i64", "-9223372036854775808", "string:#-9223372036854775808", "string:#-9223372036854775808",
     "string:#-0x8000000000000000", "cdata:-9223372036854775808LL"},
    {"sf64", "9223372036854775807", "string:#9223372036854775807", "string:#9223372036854775807",
     "string:#0x7FFFFFFFFFFFFFFF", "cdata:9223372036854775807LL"},
    {"s64", "-9007199254740993", "string:#-9007199254740993", "string:#-9007199254740993",
     "string:#-0x20000000000001", "cdata:-9007199254740993LL"},
    {"u64", "18446744073709551615", "string:#18446744073709551615", "string:#18446744073709551615",
     "string:#0xFFFFFFFFFFFFFFFF", "cdata:18446744073709551615ULL"},
    {"f64", "9223372036854775808", "string:#9223372036854775808", "string:#9223372036854775808",
     "string:#0x8000000000000000", "cdata:9223372036854775808ULL"},
    {"u64", "12", "number:12", "number:12", "number:12", "cdata:12ULL"},
};

// The TEST_F tests below share this fixture but have no parameter, so they must not call GetParam.
class PbInt64Values : public LuaPbTest, public ::testing::WithParamInterface<Int64Case> {};

TEST_P(PbInt64Values, ReachScriptsExactlyAndEncodeBackToTheSameBytes) {
  const Int64Case& c = GetParam();
  // Set once as a Lua global; the four scripts below decode it and compare their own encoding with
  // it.
  lua.SetString("bytes",
                ProtocEncode("quilltest.three.Scalars", std::string(c.field) + ": " + c.value));
  const std::pair<const char*, const char*> modes[] = {
      {"int64_as_number", c.asNumber},
      {"int64_as_string", c.asString},
      {"int64_as_hexstring", c.asHex},
      {"int64_as_cdata", c.asCdata},
  };
  // The modes share one Lua state, so each pb.option call has to replace the mode set before it.
  for (const auto& [option, expected] : modes) {
    // The field name is spliced in twice, to read the decoded value and to build the table that is
    // encoded again. Numbers are printed with %.0f because tostring keeps 14 significant digits
    // and would blur values near 2^53.
    const std::string shown = lua.ExpectRuns(std::string("pb.option '") + option + R"('
      local v = pb.decode('quilltest.three.Scalars', bytes).)" +
                                             c.field + R"(
      assert(pb.encode('quilltest.three.Scalars', { )" +
                                             c.field + R"( = v }) == bytes, 'different bytes')
      if type(v) == 'number' then return 'number:' .. string.format('%.0f', v) end
      return type(v) .. ':' .. tostring(v))");
    EXPECT_EQ(shown, expected) << option;
  }
}

INSTANTIATE_TEST_SUITE_P(Pb, PbInt64Values, ::testing::ValuesIn(kInt64Cases));

// LuaJIT looks up cdata keys by object identity, so a boxed 5 as key would not be found by t[5].
// The input doesn't set id, so the last check also shows that a filled-in default is boxed like a
// decoded value.
TEST_F(PbInt64Values, CdataMapKeysStayPlainSoTheyCanBeLookedUp) {
  lua.SetString("bytes",
                ProtocEncode("quilltest.three.Lookup", "by_id { key: 5 value { nick: \"n\" } }"));
  lua.ExpectRuns(R"(pb.option 'int64_as_cdata'
    local t = pb.decode('quilltest.three.Lookup', bytes)
    assert(t.by_id[5].nick == 'n')
    assert(type(t.by_id[5].id) == 'cdata'))");
}

// The largest int64 is 2^63 - 1, so 2^63 is one too many. The text case is one above the largest
// uint64, 18446744073709551615, and is refused as not being an integer.
TEST_F(PbInt64Values, StrictNumbersBeyondTheRangeAreRefusedInsteadOfWrapped) {
  // 2^63 as a double is exact but does not fit int64; 2^64 fits nothing.
  lua.ExpectRuns(R"(pb.option 'encode_strict_integers'
    local err = raises(pb.encode, 'quilltest.three.Scalars', { i64 = 2^63 })
    assert(err:find('i64: 9223372036854775808 is out of range for int64', 1, true), err)
    err = raises(pb.encode, 'quilltest.three.Scalars', { u64 = 2^64 })
    assert(err:find('u64: number out of range', 1, true), err)
    err = raises(pb.encode, 'quilltest.three.Scalars', { u64 = '#18446744073709551616' })
    assert(err:find('is not an integer', 1, true), err))");
}

}  // namespace
}  // namespace quill::lua::pb::test
