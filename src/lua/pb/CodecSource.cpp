#include "lua/pb/CodecSource.h"

#include "lua/pb/EmbeddedPbLua.h"
#include "lua/pb/EnumType.h"
#include "lua/pb/LuaDecoder.h"
#include "lua/pb/LuaEncoder.h"
#include "lua/pb/LuaValues.h"

#include <cmath>
#include <cstdio>
#include <map>
#include <sstream>
#include <vector>

namespace quill::lua::pb {

namespace {

// Lua's limits: 200 locals and 60 upvalues a function. Wider types stay with the C codec.
constexpr size_t kMaxFields = 80;
// Each root type's chunk holds every type it reaches: a schema where everything reaches
// everything would make a chunk of it all for each type.
constexpr size_t kMaxTypes = 64;
// Up to this magnitude a double, and so a Lua number, holds every integer exactly.
constexpr double kExact = 9007199254740992.0;  // 2^53

// A Lua string literal for any bytes: names come from descriptors, which may hold anything.
std::string Quote(std::string_view text) {
  std::string out = "\"";
  for (const char c : text) {
    // Where char is signed, a byte above 127 would be negative and the escape would print a wrong
    // number.
    const auto byte = static_cast<unsigned char>(c);
    if ((byte >= 'a' && byte <= 'z') || (byte >= 'A' && byte <= 'Z') ||
        (byte >= '0' && byte <= '9') || byte == '_' || byte == '.' || byte == ' ') {
      out += c;
    } else {
      char escape[8];
      // The escape has three digits each time, so a digit after it is not taken as part of it:
      // byte 10 followed by '1' gives \0101, which Lua reads as byte 10 and then '1'.
      std::snprintf(escape, sizeof escape, "\\%03u", byte);
      out += escape;
    }
  }
  return out + "\"";
}

std::string Number(double value) {
  char text[32];
  // Seventeen significant digits bring any finite double back unchanged, and whole numbers print
  // without a fraction. An infinity or NaN would print as a bare word that Lua reads as a
  // variable, so callers must pass finite values.
  std::snprintf(text, sizeof text, "%.17g", value);
  return text;
}

// Gives the tag as varint bytes, lowest seven bits first, with the top bit set on all but the
// last. Field 16 with wire type 2 is 130, which becomes 130, 1.
std::vector<uint8_t> TagBytes(uint32_t number, int wire) {
  uint64_t tag = (uint64_t{number} << 3) | static_cast<uint64_t>(wire);
  std::vector<uint8_t> bytes;
  while (tag >= 0x80) {
    bytes.push_back(static_cast<uint8_t>((tag & 0x7f) | 0x80));
    tag >>= 7;
  }
  bytes.push_back(static_cast<uint8_t>(tag));
  return bytes;
}

// The same tag as one number, for comparison with t in the decoder's loop, where the varint is
// already decoded; TagBytes serves the places that deal with raw bytes.
uint64_t TagValue(uint32_t number, int wire) {
  return (uint64_t{number} << 3) | static_cast<uint64_t>(wire);
}

// The check that a number fits the kind exactly, so that no conversion rule applies.
std::string ExactCheck(FieldType type, const char* v) {
  const std::string x = v;
  // NaN and the infinities fail the range tests, and a fraction fails the remainder test, so what
  // passes is a whole number.
  const std::string integral = " and " + x + " % 1 == 0";
  switch (type) {
    case FieldType::Int32:
    case FieldType::Sint32:
    case FieldType::Sfixed32:
    case FieldType::Enum:
      return x + " >= -2147483648 and " + x + " <= 2147483647" + integral;
    case FieldType::Uint32:
    case FieldType::Fixed32:
      return x + " >= 0 and " + x + " <= 4294967295" + integral;
    case FieldType::Int64:
    case FieldType::Sfixed64:
      // 2^63 - 1 has no double of its own: as an inclusive bound it would round up to 2^63 and let
      // that value in. The upper bound is therefore exclusive, and so is 2^64 below.
      return x + " >= -9223372036854775808 and " + x + " < 9223372036854775808" + integral;
    case FieldType::Sint64:
      // Narrower than the type, because the zigzag step computes -v * 2 - 1 in a double. With v
      // inside 2^52 the result stays below 2^53, where the subtraction is exact.
      return x + " > -4503599627370496 and " + x + " < 4503599627370496" + integral;
    default:  // Uint64, Fixed64
      return x + " >= 0 and " + x + " < 18446744073709551616" + integral;
  }
}

class Generator {
 public:
  explicit Generator(const MessageType& root) { Reach(root); }

  std::string Source() {
    if (!covered_) return {};
    std::ostringstream out;
    out << EmbeddedPbLua::CodecPrelude;
    for (size_t i = 0; i < enums_.size(); ++i) EnumTables(out, *enums_[i], i);
    for (size_t i = 0; i < types_.size(); ++i) {
      KnownNumbers(out, *types_[i], i);
      Encoder(out, *types_[i], i);
      Decoder(out, *types_[i], i);
    }
    out << "local function encode(t)\n"
           "  local p = E[1](t, 0, 0)\n"
           "  if p < 0 then return nil end\n"
           "  local bytes = fstring(buf, p)\n"
           "  if cap > 1048576 then buf, cap = newbuf(4096), 4096 end\n"
           "  return bytes\n"
           "end\n"
           "local function decode(bytes)\n"
           "  return (D[1](cast(cu8p, bytes), 0, #bytes, 0))\n"
           "end\n"
           "return encode, decode, {grow, wu32, w64, wint, wfixed64, fixlen, rrest, rv32, rlen, "
           "rv64, s64, u64, z64, skip, rtag, E, D}\n";
    return out.str();
  }

 private:
  // --- which types, and whether they are covered -----------------------------------------

  void Reach(const MessageType& root) {
    // An explicit stack replaces recursion, so long chains of nested types cost no call depth.
    std::vector<const MessageType*> pending{&root};
    while (!pending.empty() && covered_) {
      const MessageType* type = pending.back();
      pending.pop_back();
      // A type can be pushed several times before it is first visited, and types may refer back to
      // each other; skipping the ones already numbered makes the walk end.
      if (typeIndex_.count(type)) continue;
      if (!Covers(*type) || types_.size() == kMaxTypes) {
        covered_ = false;
        return;
      }
      types_.push_back(type);
      // Taken after the push, so numbering starts at 1 and matches the i + 1 that the writers use
      // as the Lua index.
      typeIndex_[type] = types_.size();
      for (const Field& f : type->Fields()) {
        // The pointer is not null here, because Covers has already accepted the type.
        if (f.IsMessage()) pending.push_back(f.message);
        if (f.type == FieldType::Enum && !enumIndex_.count(f.enumType)) {
          enums_.push_back(f.enumType);
          enumIndex_[f.enumType] = enums_.size();
        }
      }
    }
  }

  static bool Covers(const MessageType& type) {
    if (!type.IsDefined() || type.IsMapEntry() || type.Fields().size() > kMaxFields) return false;
    for (const Field& f : type.Fields()) {
      // One field that is not covered rules out the whole root, since a generated function has no
      // way to hand a single field to the C codec.
      if (f.type == FieldType::Group) return false;
      if (f.IsMessage() && (f.message == nullptr || !f.message->IsDefined() || f.IsMap()))
        return false;
      if (f.type == FieldType::Enum) {
        // An enum with no values is refused before DefaultLiteral below takes the first one.
        if (f.enumType == nullptr || !f.enumType->IsDefined() || f.enumType->Values().empty())
          return false;
      }
      // An empty result means there is no literal. It can't be confused with an empty text
      // default, for which Quote still returns two quote marks.
      if (LuaValues::ShowsDefault(f, DefaultsMode::Auto) && DefaultLiteral(f).empty()) return false;
    }
    return true;
  }

  // What an absent field shows under the default options, as the C codec pushes it.
  static std::string DefaultLiteral(const Field& f) {
    const DefaultValue& d = f.defaultValue;
    switch (f.type) {
      case FieldType::Int64:
      case FieldType::Sint64:
      case FieldType::Sfixed64:
      case FieldType::Uint64:
      case FieldType::Fixed64:
        if (std::fabs(static_cast<double>(d.integer)) > kExact || d.integer < 0) return {};
        return Number(static_cast<double>(d.integer));
      case FieldType::Float:
      case FieldType::Double:
        // Only positive zero has a literal; any other real default, negative zero included, gives
        // none.
        if (!std::isfinite(d.real) || d.real != 0 || std::signbit(d.real)) return {};
        return "0";
      case FieldType::Bool:
        return d.boolean ? "true" : "false";
      case FieldType::String:
      case FieldType::Bytes:
        return Quote(d.text);
      case FieldType::Enum: {
        if (d.declared) return {};
        const EnumType& e = *f.enumType;
        const int32_t number = e.Values().front().number;
        // Several names may share the number, so the name comes from the lookup by number rather
        // than from the first entry itself. If nothing is found, the number is shown.
        const EnumValue* value = e.FindByNumber(number);
        return value != nullptr ? Quote(value->name) : Number(number);
      }
      case FieldType::Message:
      case FieldType::Group:
        return {};
      default:
        return Number(static_cast<double>(d.integer));
    }
  }

  // --- constant tables ---------------------------------------------------------------------

  static void EnumTables(std::ostream& out, const EnumType& e, size_t i) {
    out << "EN[" << i + 1 << "] = {";
    for (const EnumValue& v : e.Values()) out << "[" << Quote(v.name) << "] = " << v.number << ", ";
    out << "}\nNE[" << i + 1 << "] = {";
    std::map<int32_t, const EnumValue*> first;
    // emplace keeps one entry for each number, so aliases don't produce repeated keys. The name
    // comes from FindByNumber, as in DefaultLiteral, so a decoded value and an absent one show the
    // same name.
    for (const EnumValue& v : e.Values()) first.emplace(v.number, e.FindByNumber(v.number));
    for (const auto& [number, value] : first)
      out << "[" << number << "] = " << Quote(value->name) << ", ";
    out << "}\n";
  }

  // The decoder consults this set for tags it has no branch for: a listed number there means a
  // known field with an unexpected wire type, which must not be skipped as unknown.
  static void KnownNumbers(std::ostream& out, const MessageType& type, size_t i) {
    out << "KN[" << i + 1 << "] = {";
    for (const Field& f : type.Fields()) out << "[" << f.number << "] = true, ";
    out << "}\n";
  }

  // Valid for fields of types that Reach has accepted; for others at() would throw.
  size_t EnumOf(const Field& f) const { return enumIndex_.at(f.enumType); }
  size_t TypeOf(const Field& f) const { return typeIndex_.at(f.message); }

  // --- encoder -----------------------------------------------------------------------------

  static std::string PutTag(uint32_t number, int wire) {
    // The bytes are worked out here, so the Lua code only stores constants. Field 16 with wire
    // type 2 gives buf[p + 0] = 130 buf[p + 1] = 1 p = p + 2. The room must already be there.
    const std::vector<uint8_t> bytes = TagBytes(number, wire);
    std::string code;
    for (size_t k = 0; k < bytes.size(); ++k)
      code += "buf[p + " + std::to_string(k) + "] = " + std::to_string(bytes[k]) + " ";
    return code + "p = p + " + std::to_string(bytes.size()) + " ";
  }

  // Room for every fixed-size part of one message: tags and values, with a length prefix.
  static size_t Reserve(const MessageType& type) {
    size_t total = 16;
    // Ten bytes is the longest varint and covers the fixed-size values too. Fields 1 and 16 give
    // 16 + 11 + 12 = 39. Wire type 0 will do for measuring, as the low three bits never change a
    // tag's length.
    for (const Field& f : type.Fields()) total += TagBytes(f.number, 0).size() + 10;
    return total;
  }

  // Checks the value in `x` and writes it bare (packed runs, and after a tag elsewhere).
  // Leaves the number written in `x` for integers, so that callers can test it for zero.
  std::string PutValue(const Field& f, const char* x) const {
    const std::string v = x;
    const std::string refuse = "return -1 end ";
    switch (f.type) {
      case FieldType::Bool:
        // Compares with true and false themselves, so that a number or string is refused instead
        // of counting as true.
        return "if " + v + " == true then buf[p] = 1 elseif " + v + " == false then buf[p] = 0 " +
               "else return -1 end p = p + 1 ";
      case FieldType::Float:
        return "if type(" + v + ") ~= \"number\" then " + refuse + "bits.f = " + v +
               " cast(i32p, buf + p)[0] = bits.i p = p + 4 ";
      case FieldType::Double:
        return "if type(" + v + ") ~= \"number\" then " + refuse + "bits.d = " + v +
               " local w = cast(i32p, buf + p) w[0] = bits.w[0] w[1] = bits.w[1] p = p + 8 ";
      case FieldType::Enum: {
        const std::string table = "EN[" + std::to_string(EnumOf(f)) + "]";
        // A name is replaced by its number in the same variable, and an unknown name becomes nil
        // and is refused. A number needs no matching name, only the 32-bit range.
        return "if type(" + v + ") == \"string\" then " + v + " = " + table + "[" + v + "] if " +
               v + " == nil then return -1 end elseif type(" + v + ") ~= \"number\" or not (" +
               ExactCheck(f.type, x) + ") then " + refuse + "p = wint(p, " + v + ") ";
      }
      default:
        break;
    }
    // The type test comes first because comparing a string or table with a number would raise a
    // Lua error instead of returning -1.
    std::string code =
        "if type(" + v + ") ~= \"number\" or not (" + ExactCheck(f.type, x) + ") then " + refuse;
    switch (f.type) {
      case FieldType::Sint32:
        // Zigzag on 32 bits: for -3 the shifts give -6 and -1, whose exclusive or is 5. For
        // -2147483648 the result is -1 as a signed number, and adding 2^32 makes it the 4294967295
        // that wu32 needs.
        return code + "local z = bxor(lshift(" + v + ", 1), arshift(" + v +
               ", 31)) if z < 0 then z = z + 4294967296 end p = wu32(p, z) ";
      case FieldType::Sint64:
        // Zigzag by arithmetic, as the bit operations hold only 32 bits: 3 becomes 6 and -3
        // becomes 5.
        return code + "p = wint(p, " + v + " >= 0 and " + v + " * 2 or -" + v + " * 2 - 1) ";
      case FieldType::Fixed32:
      case FieldType::Sfixed32:
        // tobit wraps values from 2^31 up to the signed number with the same bits, so 4294967295
        // is stored as -1.
        return code + "cast(i32p, buf + p)[0] = tobit(" + v + ") p = p + 4 ";
      case FieldType::Fixed64:
      case FieldType::Sfixed64:
        return code + "p = wfixed64(p, " + v + ") ";
      default:
        // wint sends a negative number as 64 bits, so an Int32 or Enum of -1 takes ten bytes.
        return code + "p = wint(p, " + v + ") ";
    }
  }

  // One singular scalar: implicit-presence zeros are left out, as the C codec does.
  std::string PutSingular(const Field& f) const {
    const int wire = static_cast<int>(WireTypeOf(f.type));
    const bool skipZero = !f.explicitPresence;
    const std::string tag = PutTag(f.number, wire);
    const size_t tagSize = TagBytes(f.number, wire).size();
    switch (f.type) {
      case FieldType::String:
      case FieldType::Bytes: {
        std::string code = "if type(v) ~= \"string\" then return -1 end local n = #v ";
        if (skipZero) code += "if n ~= 0 then ";
        // The check asks for n bytes on top of R, so the tag, the length and the fixed-size parts
        // of later fields still fit after the text.
        code += "if p + n + R > cap then grow(p, n + R) end " + tag +
                "p = wu32(p, n) copy(buf + p, v, n) p = p + n ";
        if (skipZero) code += "end ";
        return code;
      }
      case FieldType::Float:
      case FieldType::Double: {
        // The tag and value are written first and q remembers where they began; setting p back to
        // q drops them again.
        std::string code = "local q = p " + tag + PutValue(f, "v");
        if (!skipZero) return code;
        const std::string at = "q + " + std::to_string(tagSize);
        // Looks at the bits after conversion to float: 1e-60 rounds to zero and is left out, while
        // negative zero has its sign bit set and is kept.
        if (f.type == FieldType::Float) return code + "if bits.i == 0 then p = q end ";
        // Negative zero equals 0 but 1 / v is then negative infinity, so it is kept.
        return code + "if v == 0 and 1 / v > 0 then p = q end ";
      }
      case FieldType::Bool:
        if (skipZero)
          return "if v == true then " + tag +
                 "buf[p] = 1 p = p + 1 elseif v ~= false "
                 "then return -1 end ";
        return tag + PutValue(f, "v");
      default: {
        if (!skipZero) return tag + PutValue(f, "v");
        // Checked and converted first (an enum name becomes its number), then left out at zero.
        std::string code = "local q = p " + tag + PutValue(f, "v");
        return code + "if v == 0 then p = q end ";
      }
    }
  }

  std::string PutMessage(const Field& f, const char* x) const {
    const std::string v = x;
    // One byte at p is kept for the length and the nested encoder starts after it; fixlen moves
    // the body up if the length needs more. The nested call may replace buf, but p and q are
    // offsets and stay valid. Afterwards the caller must check the room again, since only the
    // nested message's own needs were checked.
    return "if type(" + v + ") ~= \"table\" then return -1 end " + PutTag(f.number, 2) +
           "local q = E[" + std::to_string(TypeOf(f)) + "](" + v +
           ", p + 1, d + 1) if q < 0 then return -1 end p = fixlen(p, q) ";
  }

  std::string PutRepeated(const Field& f) const {
    // Elements are read from index 1 up to the first nil, so {5, nil, 7} writes only 5. rawget
    // keeps metamethods out of it.
    std::string code = "if type(v) ~= \"table\" then return -1 end local i, x = 1, rawget(v, 1) ";
    if (f.packed && IsPackable(f.type)) {
      // An empty list writes nothing, not even a tag. The run's length is unknown until its end,
      // so one byte is held at `at` for fixlen. R counts only one value for each field, so each
      // element asks for its own ten bytes, and R is restored after the run.
      code += "if x ~= nil then " + PutTag(f.number, 2) +
              "local at = p p = p + 1 repeat if p + 10 > cap then grow(p, 10) end " +
              PutValue(f, "x") +
              "i = i + 1 x = rawget(v, i) until x == nil p = fixlen(at, p) "
              "if p + R > cap then grow(p, R) end end ";
      return code;
    }
    code += "while x ~= nil do ";
    if (f.IsMessage()) {
      code += PutMessage(f, "x");
    } else if (f.type == FieldType::String || f.type == FieldType::Bytes) {
      code +=
          "if type(x) ~= \"string\" then return -1 end local n = #x "
          "if p + n + R > cap then grow(p, n + R) end " +
          PutTag(f.number, 2) + "p = wu32(p, n) copy(buf + p, x, n) p = p + n ";
    } else {
      code += PutTag(f.number, static_cast<int>(WireTypeOf(f.type))) + PutValue(f, "x");
    }
    // Each element uses up some of the reserve, so it is renewed before the next element or the
    // next field.
    return code + "if p + R > cap then grow(p, R) end i = i + 1 x = rawget(v, i) end ";
  }

  void Encoder(std::ostream& out, const MessageType& type, size_t i) const {
    const size_t reserve = Reserve(type);
    // The do block ends the scope of R, so each encoder sees its own constant and the chunk's
    // count of active locals doesn't grow with the number of types. Calls go through E at run
    // time, so types may refer to themselves or to later ones.
    out << "do\nlocal R = " << reserve << "\nE[" << i + 1 << "] = function(t, p, d)\n"
        << "  if d > " << LuaEncoder::kMaxDepth << " then return -1 end\n"
        << "  if p + R > cap then grow(p, R) end\n  local v\n";
    for (const uint32_t index : type.NumberOrder()) {
      const Field& f = type.Fields()[index];
      // rawget sees only what the table itself holds, and a nil field writes nothing.
      out << "  v = rawget(t, " << Quote(f.name) << ")\n  if v ~= nil then ";
      if (f.IsRepeated())
        out << PutRepeated(f);
      else if (f.IsMessage())
        out << PutMessage(f, "v") << "if p + R > cap then grow(p, R) end ";
      else
        out << PutSingular(f);
      out << "end\n";
    }
    out << "  return p\nend\nend\n";
  }

  // --- decoder -----------------------------------------------------------------------------

  // Reads one value of the field's kind from p (bounded by `e`) into the local x.
  std::string ReadValue(const Field& f, const std::string& e) const {
    const std::string fail = "return nil end ";
    switch (WireTypeOf(f.type)) {
      case WireType::Fixed32: {
        std::string code = "if p + 4 > " + e + " then " + fail;
        // The bits of a NaN are checked before LuaJIT sees it as a number: with its payload
        // it could read as a tagged value of another type. Every NaN becomes Lua's own.
        if (f.type == FieldType::Float)
          return code +
                 "local x = cast(cu32p, s + p)[0] if band(x, 0x7f800000) == 0x7f800000 "
                 "and band(x, 0x7fffff) ~= 0 then x = nan else bits.u = x x = bits.f end "
                 "p = p + 4 ";
        // Both pointers read the same four bytes; the choice decides whether 0xffffffff comes out
        // as 4294967295 or as -1.
        const char* pointer = f.type == FieldType::Fixed32 ? "cu32p" : "ci32p";
        return code + "local x = cast(" + pointer + ", s + p)[0] p = p + 4 ";
      }
      case WireType::Fixed64: {
        std::string code = "if p + 8 > " + e + " then " + fail;
        if (f.type == FieldType::Double)
          return code +
                 "local w = cast(cu32p, s + p) local x = w[1] if band(x, 0x7ff00000) == "
                 "0x7ff00000 and (band(x, 0xfffff) ~= 0 or w[0] ~= 0) then x = nan else "
                 "bits.v[0] = w[0] bits.v[1] = x x = bits.d end p = p + 8 ";
        // Both converters return nil beyond 2^53, and that ends the whole decode.
        const char* convert = f.type == FieldType::Fixed64 ? "u64" : "s64";
        return code + "local w = cast(cu32p, s + p) local x = " + convert +
               "(w[0], tobit(w[1])) p = p + 8 if x == nil then " + fail;
      }
      case WireType::LengthDelimited: {
        std::string code = ReadLength(e);
        // The nested decoder gets p + n as its end, so it can't read into the fields after it. x
        // is declared by itself first, because "local x, p =" would make a new p and leave the
        // outer offset where it was.
        if (f.IsMessage())
          return code + "local x x, p = D[" + std::to_string(TypeOf(f)) +
                 "](s, p, p + n, d + 1) if x == nil then " + fail;
        return code + "local x = fstring(s + p, n) p = p + n ";
      }
      default:
        break;
    }
    std::string code =
        "if p >= " + e + " then " + fail + "local x = s[p] p = p + 1 if x >= 128 then ";
    switch (f.type) {
      case FieldType::Int32:
      case FieldType::Enum:
      case FieldType::Sint32:
        // rv32 keeps the low 32 bits as a signed number, so -1 sent as ten bytes comes back as -1.
        code += "x, p = rv32(s, p, " + e + ", x) if x == nil then " + fail + "end ";
        break;
      case FieldType::Uint32:
        // Values from 2^31 up arrive negative from rv32, and adding 2^32 restores them.
        code += "x, p = rv32(s, p, " + e + ", x) if x == nil then " + fail +
                "if x < 0 then x = x + 4294967296 end end ";
        break;
      case FieldType::Bool:
        // Both halves are tested, since a long varint may have its low 32 bits all zero and still
        // not be zero.
        code += "local lo, hi lo, hi, p = rv64(s, p, " + e + ", x) if lo == nil then " + fail +
                "x = (lo ~= 0 or hi ~= 0) and 1 or 0 end ";
        break;
      case FieldType::Sint64:
        // The else belongs to the test for x >= 128: z64 undoes the zigzag of longer varints, and
        // a single byte is undone with bit operations, 5 giving -3.
        code += "local lo, hi lo, hi, p = rv64(s, p, " + e + ", x) if lo == nil then " + fail +
                "x = z64(lo, hi) if x == nil then " + fail +
                "else x = bxor(rshift(x, 1), -band(x, 1)) end ";
        break;
      default: {  // Int64, Uint64
        const char* convert = f.type == FieldType::Uint64 ? "u64" : "s64";
        code += "local lo, hi lo, hi, p = rv64(s, p, " + e + ", x) if lo == nil then " + fail +
                "x = " + convert + "(lo, hi) if x == nil then " + fail + "end ";
        break;
      }
    }
    // Placed after the length branch, so it applies to one-byte and longer varints alike.
    if (f.type == FieldType::Sint32) code += "x = bxor(rshift(x, 1), -band(x, 1)) ";
    if (f.type == FieldType::Bool) code += "x = x ~= 0 ";
    // A number without a name stays a number.
    if (f.type == FieldType::Enum)
      code +=
          "local name = NE[" + std::to_string(EnumOf(f)) + "][x] if name ~= nil then x = name end ";
    return code;
  }

  static std::string ReadLength(const std::string& e) {
    // Leaves the length in n and p at the first byte of the body. Comparing n with e - p makes
    // sure that the whole body lies inside the current message.
    return "if p >= " + e +
           " then return nil end local n = s[p] p = p + 1 if n >= 128 then n, p = "
           "rlen(s, p, " +
           e + ", n) if n == nil then return nil end end if n > " + e + " - p then return nil end ";
  }

  // Locals are named by field index, as field names need not be valid Lua identifiers. f holds a
  // single value, r a list and n its element count.
  static std::string Local(const Field& f) { return "f" + std::to_string(f.index + 1); }
  static std::string Array(const Field& f) { return "r" + std::to_string(f.index + 1); }
  static std::string Count(const Field& f) { return "n" + std::to_string(f.index + 1); }

  // The statements for one field whose tag (of wire type `wire`) has just been read.
  std::string TakeField(const MessageType& type, const Field& f, int wire) const {
    if (f.IsRepeated()) {
      const std::string append =
          Count(f) + " = " + Count(f) + " + 1 " + Array(f) + "[" + Count(f) + "] = x ";
      const std::string open = "if " + Array(f) + " == nil then " + Array(f) + " = {} end ";
      // The run is read up to its own end q, so a value cut short there fails even if the message
      // goes on. A list that was begun earlier is kept and appended to.
      if (wire == 2 && IsPackable(f.type)) {
        // Sized at once, as the C codec sizes it: growing an array rehashes it each time.
        const WireType kind = WireTypeOf(f.type);
        // A varint takes at least one byte, so n is the most elements there can be, and the cap
        // limits what a long run reserves ahead. Twenty bytes of a four-byte kind give 5 slots;
        // 100000 bytes of varints give 65536.
        const std::string count = kind == WireType::Fixed32   ? "n / 4"
                                  : kind == WireType::Fixed64 ? "n / 8"
                                                              : "n < 65536 and n or 65536";
        return ReadLength("e") + "local q = p + n if " + Array(f) + " == nil then " + Array(f) +
               " = tnew(" + count + ", 0) end while p < q do " + ReadValue(f, "q") + append +
               "end ";
      }
      return ReadValue(f, "e") + open + append;
    }
    std::string code;
    // Nothing here merges two messages, so a second one while the first is still held gives the
    // call up.
    if (f.IsMessage()) code += "if " + Local(f) + " ~= nil then return nil end ";
    code += ReadValue(f, "e") + Local(f) + " = x ";
    // The last member read wins: setting it clears the others, including a default one of them may
    // have started with.
    if (f.oneof >= 0) {
      for (const Field& other : type.Fields())
        if (other.oneof == f.oneof && &other != &f) code += Local(other) + " = nil ";
    }
    return code;
  }

  // The tags a field is accepted with: its own, and for repeated scalars the other form.
  static std::vector<int> Wires(const Field& f) {
    const int own = static_cast<int>(WireTypeOf(f.type));
    // A repeated Int32 with number 4 is accepted with tag 32, one element, and with tag 34, a
    // packed run, whichever form the field declares.
    if (f.IsRepeated() && IsPackable(f.type)) return {own, 2};
    return {own};
  }

  void Decoder(std::ostream& out, const MessageType& type, size_t i) const {
    out << "D[" << i + 1 << "] = function(s, p, e, d)\n"
        << "  if d > " << LuaDecoder::kMaxDepth << " then return nil end\n";
    for (const Field& f : type.Fields()) {
      out << "  local " << Local(f);
      // The default is the local's starting value, so an absent field needs no step later on.
      if (LuaValues::ShowsDefault(f, DefaultsMode::Auto)) out << " = " << DefaultLiteral(f);
      out << "\n";
      if (f.IsRepeated()) out << "  local " << Array(f) << ", " << Count(f) << " = nil, 0\n";
    }
    FastPass(out, type);
    // Takes what the fast pass left, in any order. A first byte below 128 is the whole tag;
    // otherwise rtag reads the rest. The "if false" opens the chain so that every field can be
    // written as an elseif.
    out << "  while p < e do\n"
           "    local t = s[p]\n"
           "    if t < 128 then p = p + 1 else t, p = rtag(s, p + 1, e, t) if t == nil then "
           "return nil end end\n    if false then\n";
    for (const Field& f : type.Fields()) {
      for (const int wire : Wires(f))
        out << "    elseif t == " << TagValue(f.number, wire) << " then "
            << TakeField(type, f, wire) << "\n";
    }
    // Tags below 8 would mean field number 0. An unknown tag such as 85 is field 10 with wire type
    // 5, so skip steps over four bytes.
    out << "    else\n"
           "      if t < 8 or KN["
        << i + 1
        << "][floor(t / 8)] then return nil end\n"
           "      p = skip(s, p, e, t % 8) if p == nil then return nil end\n"
           "    end\n  end\n  return {";
    // Fields that are still nil leave no key in the table.
    for (const Field& f : type.Fields())
      out << "[" << Quote(f.name) << "] = " << (f.IsRepeated() ? Array(f) : Local(f)) << ", ";
    out << "}, p\nend\n";
  }

  // Fields in number order, each in the form the encoders write it, read straight through;
  // whatever comes in another order is left to the loop that follows.
  void FastPass(std::ostream& out, const MessageType& type) const {
    // -1 equals no tag byte, so at the end of the input every remaining test fails.
    out << "  local t = p < e and s[p] or -1\n";
    for (const uint32_t index : type.NumberOrder()) {
      const Field& f = type.Fields()[index];
      const int wire = f.IsRepeated() && f.packed && IsPackable(f.type)
                           ? 2
                           : static_cast<int>(WireTypeOf(f.type));
      const std::vector<uint8_t> tag = TagBytes(f.number, wire);
      // Numbers from 2048 up have longer tags and are left to the loop.
      if (tag.size() > 2) continue;
      std::string test = "t == " + std::to_string(tag[0]);
      if (tag.size() == 2) test += " and p + 1 < e and s[p + 1] == " + std::to_string(tag[1]);
      // Unpacked elements come one tag after another, hence a while; a packed field is expected as
      // a single run. A tag is only stepped over once it matches, so the loop after this pass
      // finds p at an unread tag.
      const bool loop = f.IsRepeated() && !(wire == 2 && IsPackable(f.type));
      out << "  " << (loop ? "while " : "if ") << test << (loop ? " do " : " then ") << "p = p + "
          << tag.size() << " " << TakeField(type, f, wire) << "t = p < e and s[p] or -1 end\n";
    }
  }

  // Once false it stays so: Reach stops and Source returns an empty string.
  bool covered_ = true;
  std::vector<const MessageType*> types_;
  // Index into E, D and KN, counted from 1; it also marks the types already visited.
  std::map<const MessageType*, size_t> typeIndex_;
  std::vector<const EnumType*> enums_;
  std::map<const EnumType*, size_t> enumIndex_;
};

}  // namespace

std::string CodecSource::Build(const MessageType& root) {
  return Generator(root).Source();
}

}  // namespace quill::lua::pb
