#include "lua/pb/LuaEncoder.h"

#include "lua/pb/CodecError.h"
#include "lua/pb/EnumType.h"
#include "lua/pb/IntegerText.h"

#include <bit>
#include <cmath>
#include <string>

namespace quill::lua::pb {

namespace {

constexpr int kLuaCdata = 10;  // LuaJIT's type tag for FFI data
constexpr double kTwoTo64 = 18446744073709551616.0;

const char* luaTypeName(lua_State* L, int index) {
  return lua_type(L, index) == kLuaCdata ? "cdata" : lua_typename(L, lua_type(L, index));
}

class Encoder {
 public:
  Encoder(lua_State* L, const Options& options, WireWriter& out, int names)
      : L_(L), options_(options), out_(out), names_(names) {}

  void message(const MessageType& type, int table, int depth) {
    if (!type.isDefined()) throw CodecError("type '" + type.fullName() + "' is not loaded");
    if (depth > LuaEncoder::kMaxDepth)
      throw CodecError("tables nest too deeply (is a table inside itself?)");
    if (!lua_checkstack(L_, 8)) throw CodecError("tables nest too deeply");
    const auto& fields = type.fields();
    const int slot = lua_gettop(L_) + 1;
    for (uint32_t index : type.numberOrder()) {
      const Field& f = fields[index];
      lua_rawgeti(L_, names_, f.nameSlot);
      lua_rawget(L_, table);
      if (const int luaType = lua_type(L_, slot); luaType != LUA_TNIL) {
        try {
          field(f, slot, luaType, depth);
        } catch (const CodecError& e) {
          e.rethrowWithin(f.name);
        }
      }
      lua_settop(L_, slot - 1);
    }
  }

 private:
  [[noreturn]] void typeError(const char* expected, const Field& f, int value) {
    throw CodecError(std::string(expected) + " expected for " + std::string(fieldTypeName(f.type)) +
                     " field, got " + luaTypeName(L_, value));
  }

  void field(const Field& f, int value, int luaType, int depth) {
    if (f.isMap())
      map(f, value, depth);
    else if (f.isRepeated())
      repeated(f, value, depth);
    else
      single(f, value, luaType, !f.explicitPresence && !options_.encodeDefaults, depth);
  }

  void repeated(const Field& f, int value, int depth) {
    if (!lua_istable(L_, value)) typeError("table", f, value);
    if (f.packed) {
      const size_t start = out_.size();
      out_.putTag(f.number, WireType::LengthDelimited);
      const size_t mark = out_.beginLength();
      int count = 0;
      for (int i = 1;; ++i) {
        lua_rawgeti(L_, value, i);
        if (lua_isnil(L_, -1)) break;
        const int top = lua_gettop(L_);
        element(i, [&] { bare(f, top, lua_type(L_, top)); });
        lua_pop(L_, 1);
        ++count;
      }
      lua_pop(L_, 1);
      if (count == 0)
        out_.truncate(start);
      else
        out_.endLength(mark);
      return;
    }
    for (int i = 1;; ++i) {
      lua_rawgeti(L_, value, i);
      if (lua_isnil(L_, -1)) break;
      const int top = lua_gettop(L_);
      element(i, [&] { single(f, top, lua_type(L_, top), false, depth); });
      lua_pop(L_, 1);
    }
    lua_pop(L_, 1);
  }

  template <class Body>
  void element(int i, Body&& body) {
    try {
      body();
    } catch (const CodecError& e) {
      e.rethrowWithin("[" + std::to_string(i) + "]");
    }
  }

  void map(const Field& f, int value, int depth) {
    if (!lua_istable(L_, value)) typeError("table", f, value);
    const MessageType& entry = *f.message;
    const Field& key = *entry.mapKey();
    const Field& item = *entry.mapValue();
    lua_pushnil(L_);
    while (lua_next(L_, value) != 0) {
      const int top = lua_gettop(L_);
      out_.putTag(f.number, WireType::LengthDelimited);
      const size_t mark = out_.beginLength();
      try {
        single(key, top - 1, lua_type(L_, top - 1), false, depth + 1);
        single(item, top, lua_type(L_, top), false, depth + 1);
      } catch (const CodecError& e) {
        e.rethrowWithin("[" + keyText(top - 1) + "]");
      }
      out_.endLength(mark);
      lua_pop(L_, 1);
    }
  }

  std::string keyText(int index) {
    switch (lua_type(L_, index)) {
      case LUA_TSTRING:
        return "\"" + std::string(lua_tostring(L_, index)) + "\"";
      case LUA_TNUMBER: {
        lua_pushvalue(L_, index);  // a copy, as tostring would change the key in place
        std::string text = lua_tostring(L_, -1);
        lua_pop(L_, 1);
        return text;
      }
      case LUA_TBOOLEAN:
        return lua_toboolean(L_, index) ? "true" : "false";
      default:
        return luaTypeName(L_, index);
    }
  }

  // One value with its tag; implicit-presence zeros are left out when skipZero.
  void single(const Field& f, int value, int luaType, bool skipZero, int depth) {
    switch (f.type) {
      case FieldType::Message: {
        if (luaType != LUA_TTABLE) typeError("table", f, value);
        out_.putTag(f.number, WireType::LengthDelimited);
        const size_t mark = out_.beginLength();
        message(*f.message, value, depth + 1);
        out_.endLength(mark);
        return;
      }
      case FieldType::Group:
        if (luaType != LUA_TTABLE) typeError("table", f, value);
        out_.putTag(f.number, WireType::StartGroup);
        message(*f.message, value, depth + 1);
        out_.putTag(f.number, WireType::EndGroup);
        return;
      case FieldType::String:
      case FieldType::Bytes: {
        if (luaType != LUA_TSTRING && luaType != LUA_TNUMBER) typeError("string", f, value);
        // Converting a number in place would disturb map traversal, so numbers go via a copy.
        const bool copy = luaType == LUA_TNUMBER;
        if (copy) lua_pushvalue(L_, value);
        size_t size = 0;
        const char* data = lua_tolstring(L_, copy ? -1 : value, &size);
        if (!(skipZero && size == 0)) {
          out_.putTag(f.number, WireType::LengthDelimited);
          out_.putBytes({data, size});
        }
        if (copy) lua_pop(L_, 1);
        return;
      }
      default: {
        const size_t start = out_.size();
        out_.putTag(f.number, wireTypeOf(f.type));
        if (!bare(f, value, luaType) && skipZero) out_.truncate(start);
        return;
      }
    }
  }

  // A scalar without its tag, as packed runs hold them; returns whether it is non-zero.
  bool bare(const Field& f, int value, int luaType) {
    switch (f.type) {
      case FieldType::Int32: {
        const int64_t v = signedValue(f, value, luaType, INT32_MIN, INT32_MAX);
        out_.putVarint(static_cast<uint64_t>(v));
        return v != 0;
      }
      case FieldType::Int64: {
        const int64_t v = signedValue(f, value, luaType, INT64_MIN, INT64_MAX);
        out_.putVarint(static_cast<uint64_t>(v));
        return v != 0;
      }
      case FieldType::Sint32: {
        const auto v = static_cast<int32_t>(signedValue(f, value, luaType, INT32_MIN, INT32_MAX));
        out_.putVarint((static_cast<uint32_t>(v) << 1) ^ static_cast<uint32_t>(v >> 31));
        return v != 0;
      }
      case FieldType::Sint64: {
        const int64_t v = signedValue(f, value, luaType, INT64_MIN, INT64_MAX);
        out_.putVarint((static_cast<uint64_t>(v) << 1) ^ static_cast<uint64_t>(v >> 63));
        return v != 0;
      }
      case FieldType::Uint32:
      case FieldType::Uint64: {
        const uint64_t v =
            unsignedValue(f, value, luaType, f.type == FieldType::Uint32 ? UINT32_MAX : UINT64_MAX);
        out_.putVarint(v);
        return v != 0;
      }
      case FieldType::Fixed32: {
        const uint64_t v = unsignedValue(f, value, luaType, UINT32_MAX);
        out_.putFixed32(static_cast<uint32_t>(v));
        return v != 0;
      }
      case FieldType::Fixed64: {
        const uint64_t v = unsignedValue(f, value, luaType, UINT64_MAX);
        out_.putFixed64(v);
        return v != 0;
      }
      case FieldType::Sfixed32: {
        const int64_t v = signedValue(f, value, luaType, INT32_MIN, INT32_MAX);
        out_.putFixed32(static_cast<uint32_t>(static_cast<int32_t>(v)));
        return v != 0;
      }
      case FieldType::Sfixed64: {
        const int64_t v = signedValue(f, value, luaType, INT64_MIN, INT64_MAX);
        out_.putFixed64(static_cast<uint64_t>(v));
        return v != 0;
      }
      case FieldType::Bool: {
        bool v = false;
        if (luaType == LUA_TBOOLEAN)
          v = lua_toboolean(L_, value);
        else if (luaType == LUA_TNUMBER)
          v = lua_tonumber(L_, value) != 0;
        else
          typeError("boolean", f, value);
        out_.putVarint(v ? 1 : 0);
        return v;
      }
      case FieldType::Float: {
        const auto bits = std::bit_cast<uint32_t>(static_cast<float>(realValue(f, value, luaType)));
        out_.putFixed32(bits);
        return bits != 0;
      }
      case FieldType::Double: {
        const auto bits = std::bit_cast<uint64_t>(realValue(f, value, luaType));
        out_.putFixed64(bits);
        return bits != 0;
      }
      case FieldType::Enum: {
        const int32_t v = enumValue(f, value, luaType);
        out_.putVarint(static_cast<uint64_t>(static_cast<int64_t>(v)));
        return v != 0;
      }
      default:
        typeError("scalar", f, value);
    }
  }

  double realValue(const Field& f, int value, int luaType) {
    if (luaType == LUA_TNUMBER) return lua_tonumber(L_, value);
    if (luaType == LUA_TSTRING) {
      size_t size = 0;
      const char* text = lua_tolstring(L_, value, &size);
      char* end = nullptr;
      const double parsed = std::strtod(text, &end);
      if (size > 0 && end == text + size) return parsed;
    }
    typeError("number", f, value);
  }

  [[gnu::noinline]] IntegerValue integer(const Field& f, int value) {
    IntegerValue result;
    switch (lua_type(L_, value)) {
      case LUA_TNUMBER:
        return fromNumber(lua_tonumber(L_, value));
      case LUA_TSTRING: {
        size_t size = 0;
        const char* text = lua_tolstring(L_, value, &size);
        if (parseIntegerText({text, size}, result)) return result;
        char* end = nullptr;
        const double parsed = std::strtod(text, &end);
        if (size > 0 && end == text + size) return fromNumber(parsed);
        throw CodecError("'" + std::string(text, size) + "' is not an integer");
      }
      case kLuaCdata: {
        // int64_t and uint64_t boxes print as "-12LL" and "12ULL".
        if (luaL_callmeta(L_, value, "__tostring") && lua_type(L_, -1) == LUA_TSTRING) {
          size_t size = 0;
          const char* text = lua_tolstring(L_, -1, &size);
          const bool ok = parseIntegerText({text, size}, result);
          lua_pop(L_, 1);
          if (ok) return result;
        }
        throw CodecError("cdata for " + std::string(fieldTypeName(f.type)) +
                         " field is not a 64-bit integer");
      }
      default:
        typeError("number", f, value);
    }
  }

  static IntegerValue fromNumber(double number) {
    if (!std::isfinite(number) || number != std::floor(number))
      throw CodecError("number has no integer representation");
    if (std::fabs(number) >= kTwoTo64) throw CodecError("number out of range");
    return {number < 0, static_cast<uint64_t>(std::fabs(number))};
  }

  // Lua numbers that are exact integers within int64 take this path; the rest go the slow way.
  static bool exactInteger(double number, int64_t& out) {
    if (!(number >= -9223372036854775808.0 && number < 9223372036854775808.0)) return false;
    out = static_cast<int64_t>(number);
    return static_cast<double>(out) == number;
  }

  int64_t signedValue(const Field& f, int value, int luaType, int64_t min, int64_t max) {
    if (luaType == LUA_TNUMBER) {
      int64_t v = 0;
      if (exactInteger(lua_tonumber(L_, value), v) && v >= min && v <= max) return v;
    }
    return slowSigned(f, value, min, max);
  }

  [[gnu::noinline]] int64_t slowSigned(const Field& f, int value, int64_t min, int64_t max) {
    const IntegerValue v = integer(f, value);
    const uint64_t limit =
        v.negative ? uint64_t{0} - static_cast<uint64_t>(min) : static_cast<uint64_t>(max);
    if (v.magnitude > limit) outOfRange(f, v);
    return v.negative ? static_cast<int64_t>(uint64_t{0} - v.magnitude)
                      : static_cast<int64_t>(v.magnitude);
  }

  uint64_t unsignedValue(const Field& f, int value, int luaType, uint64_t max) {
    if (luaType == LUA_TNUMBER) {
      int64_t v = 0;
      if (exactInteger(lua_tonumber(L_, value), v) && v >= 0 && static_cast<uint64_t>(v) <= max)
        return static_cast<uint64_t>(v);
    }
    return slowUnsigned(f, value, max);
  }

  [[gnu::noinline]] uint64_t slowUnsigned(const Field& f, int value, uint64_t max) {
    const IntegerValue v = integer(f, value);
    if (v.negative || v.magnitude > max) outOfRange(f, v);
    return v.magnitude;
  }

  [[noreturn]] static void outOfRange(const Field& f, IntegerValue v) {
    std::string text = formatIntegerText(v, false).substr(1);
    throw CodecError(text + " is out of range for " + std::string(fieldTypeName(f.type)));
  }

  int32_t enumValue(const Field& f, int value, int luaType) {
    if (luaType == LUA_TSTRING) {
      if (f.enumType == nullptr || !f.enumType->isDefined())
        throw CodecError("enum type '" + f.typeName + "' is not loaded");
      size_t size = 0;
      const char* text = lua_tolstring(L_, value, &size);
      if (const EnumValue* known = f.enumType->findByName({text, size})) return known->number;
      IntegerValue number;
      if (!parseIntegerText({text, size}, number))
        throw CodecError("'" + std::string(text, size) + "' is not a value of enum '" + f.typeName +
                         "'");
    }
    return static_cast<int32_t>(signedValue(f, value, luaType, INT32_MIN, INT32_MAX));
  }

  lua_State* L_;
  const Options& options_;
  WireWriter& out_;
  int names_;  // stack slot of the name table
};

}  // namespace

void LuaEncoder::encode(lua_State* L, const Options& options, const MessageType& type, int table,
                        WireWriter& out) {
  if (table < 0 && table > LUA_REGISTRYINDEX) table = lua_gettop(L) + table + 1;
  lua_pushvalue(L, lua_upvalueindex(2));
  Encoder(L, options, out, lua_gettop(L)).message(type, table, 0);
  lua_pop(L, 1);
}

}  // namespace quill::lua::pb
