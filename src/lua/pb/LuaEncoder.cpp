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
  Encoder(lua_State* L, const Options& options, WireWriter& out) : L_(L), options_(options), out_(out) {}

  void message(const MessageType& type, int table, int depth) {
    if (!type.isDefined()) throw CodecError("type '" + type.fullName() + "' is not loaded");
    if (depth > LuaEncoder::kMaxDepth) throw CodecError("tables nest too deeply (is a table inside itself?)");
    if (!lua_checkstack(L_, 8)) throw CodecError("tables nest too deeply");
    const auto& fields = type.fields();
    for (uint32_t index : type.numberOrder()) {
      const Field& f = fields[index];
      lua_rawgeti(L_, lua_upvalueindex(2), f.nameSlot);
      lua_rawget(L_, table);
      if (!lua_isnil(L_, -1)) {
        try {
          field(f, lua_gettop(L_), depth);
        } catch (const CodecError& e) {
          e.rethrowWithin(f.name);
        }
      }
      lua_pop(L_, 1);
    }
  }

private:
  [[noreturn]] void typeError(const char* expected, const Field& f, int value) {
    throw CodecError(std::string(expected) + " expected for " + std::string(fieldTypeName(f.type)) + " field, got " +
                     luaTypeName(L_, value));
  }

  void field(const Field& f, int value, int depth) {
    if (f.isMap()) map(f, value, depth);
    else if (f.isRepeated()) repeated(f, value, depth);
    else single(f, value, !f.explicitPresence && !options_.encodeDefaults, depth);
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
        element(i, [&] { bare(f, lua_gettop(L_)); });
        lua_pop(L_, 1);
        ++count;
      }
      lua_pop(L_, 1);
      if (count == 0) out_.truncate(start);
      else out_.endLength(mark);
      return;
    }
    for (int i = 1;; ++i) {
      lua_rawgeti(L_, value, i);
      if (lua_isnil(L_, -1)) break;
      element(i, [&] { single(f, lua_gettop(L_), false, depth); });
      lua_pop(L_, 1);
    }
    lua_pop(L_, 1);
  }

  template <class Body> void element(int i, Body&& body) {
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
        single(key, top - 1, false, depth + 1);
        single(item, top, false, depth + 1);
      } catch (const CodecError& e) {
        e.rethrowWithin("[" + keyText(top - 1) + "]");
      }
      out_.endLength(mark);
      lua_pop(L_, 1);
    }
  }

  std::string keyText(int index) {
    switch (lua_type(L_, index)) {
      case LUA_TSTRING: return "\"" + std::string(lua_tostring(L_, index)) + "\"";
      case LUA_TNUMBER: {
        lua_pushvalue(L_, index);  // a copy, as tostring would change the key in place
        std::string text = lua_tostring(L_, -1);
        lua_pop(L_, 1);
        return text;
      }
      case LUA_TBOOLEAN: return lua_toboolean(L_, index) ? "true" : "false";
      default: return luaTypeName(L_, index);
    }
  }

  // One value with its tag; implicit-presence zeros are left out when skipZero.
  void single(const Field& f, int value, bool skipZero, int depth) {
    switch (f.type) {
      case FieldType::Message: {
        if (!lua_istable(L_, value)) typeError("table", f, value);
        out_.putTag(f.number, WireType::LengthDelimited);
        const size_t mark = out_.beginLength();
        message(*f.message, value, depth + 1);
        out_.endLength(mark);
        return;
      }
      case FieldType::Group:
        if (!lua_istable(L_, value)) typeError("table", f, value);
        out_.putTag(f.number, WireType::StartGroup);
        message(*f.message, value, depth + 1);
        out_.putTag(f.number, WireType::EndGroup);
        return;
      case FieldType::String:
      case FieldType::Bytes: {
        const int type = lua_type(L_, value);
        if (type != LUA_TSTRING && type != LUA_TNUMBER) typeError("string", f, value);
        lua_pushvalue(L_, value);  // converting a number in place would disturb map traversal
        size_t size = 0;
        const char* data = lua_tolstring(L_, -1, &size);
        if (!(skipZero && size == 0)) {
          out_.putTag(f.number, WireType::LengthDelimited);
          out_.putBytes({data, size});
        }
        lua_pop(L_, 1);
        return;
      }
      default: {
        const size_t start = out_.size();
        out_.putTag(f.number, wireTypeOf(f.type));
        if (!bare(f, value) && skipZero) out_.truncate(start);
        return;
      }
    }
  }

  // A scalar without its tag, as packed runs hold them; returns whether it is non-zero.
  bool bare(const Field& f, int value) {
    switch (f.type) {
      case FieldType::Int32: {
        const int64_t v = signedValue(f, value, INT32_MIN, INT32_MAX);
        out_.putVarint(static_cast<uint64_t>(v));
        return v != 0;
      }
      case FieldType::Int64: {
        const int64_t v = signedValue(f, value, INT64_MIN, INT64_MAX);
        out_.putVarint(static_cast<uint64_t>(v));
        return v != 0;
      }
      case FieldType::Sint32: {
        const auto v = static_cast<int32_t>(signedValue(f, value, INT32_MIN, INT32_MAX));
        out_.putVarint((static_cast<uint32_t>(v) << 1) ^ static_cast<uint32_t>(v >> 31));
        return v != 0;
      }
      case FieldType::Sint64: {
        const int64_t v = signedValue(f, value, INT64_MIN, INT64_MAX);
        out_.putVarint((static_cast<uint64_t>(v) << 1) ^ static_cast<uint64_t>(v >> 63));
        return v != 0;
      }
      case FieldType::Uint32:
      case FieldType::Uint64: {
        const uint64_t v = unsignedValue(f, value, f.type == FieldType::Uint32 ? UINT32_MAX : UINT64_MAX);
        out_.putVarint(v);
        return v != 0;
      }
      case FieldType::Fixed32: {
        const uint64_t v = unsignedValue(f, value, UINT32_MAX);
        out_.putFixed32(static_cast<uint32_t>(v));
        return v != 0;
      }
      case FieldType::Fixed64: {
        const uint64_t v = unsignedValue(f, value, UINT64_MAX);
        out_.putFixed64(v);
        return v != 0;
      }
      case FieldType::Sfixed32: {
        const int64_t v = signedValue(f, value, INT32_MIN, INT32_MAX);
        out_.putFixed32(static_cast<uint32_t>(static_cast<int32_t>(v)));
        return v != 0;
      }
      case FieldType::Sfixed64: {
        const int64_t v = signedValue(f, value, INT64_MIN, INT64_MAX);
        out_.putFixed64(static_cast<uint64_t>(v));
        return v != 0;
      }
      case FieldType::Bool: {
        bool v = false;
        if (lua_isboolean(L_, value)) v = lua_toboolean(L_, value);
        else if (lua_type(L_, value) == LUA_TNUMBER) v = lua_tonumber(L_, value) != 0;
        else typeError("boolean", f, value);
        out_.putVarint(v ? 1 : 0);
        return v;
      }
      case FieldType::Float: {
        const auto bits = std::bit_cast<uint32_t>(static_cast<float>(realValue(f, value)));
        out_.putFixed32(bits);
        return bits != 0;
      }
      case FieldType::Double: {
        const auto bits = std::bit_cast<uint64_t>(realValue(f, value));
        out_.putFixed64(bits);
        return bits != 0;
      }
      case FieldType::Enum: {
        const int32_t v = enumValue(f, value);
        out_.putVarint(static_cast<uint64_t>(static_cast<int64_t>(v)));
        return v != 0;
      }
      default: typeError("scalar", f, value);
    }
  }

  double realValue(const Field& f, int value) {
    if (lua_type(L_, value) == LUA_TNUMBER) return lua_tonumber(L_, value);
    if (lua_type(L_, value) == LUA_TSTRING) {
      size_t size = 0;
      const char* text = lua_tolstring(L_, value, &size);
      char* end = nullptr;
      const double parsed = std::strtod(text, &end);
      if (size > 0 && end == text + size) return parsed;
    }
    typeError("number", f, value);
  }

  IntegerValue integer(const Field& f, int value) {
    IntegerValue result;
    switch (lua_type(L_, value)) {
      case LUA_TNUMBER: return fromNumber(lua_tonumber(L_, value));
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
        throw CodecError("cdata for " + std::string(fieldTypeName(f.type)) + " field is not a 64-bit integer");
      }
      default: typeError("number", f, value);
    }
  }

  static IntegerValue fromNumber(double number) {
    if (!std::isfinite(number) || number != std::floor(number))
      throw CodecError("number has no integer representation");
    if (std::fabs(number) >= kTwoTo64) throw CodecError("number out of range");
    return {number < 0, static_cast<uint64_t>(std::fabs(number))};
  }

  int64_t signedValue(const Field& f, int value, int64_t min, int64_t max) {
    const IntegerValue v = integer(f, value);
    const uint64_t limit = v.negative ? uint64_t{0} - static_cast<uint64_t>(min) : static_cast<uint64_t>(max);
    if (v.magnitude > limit) outOfRange(f, v);
    return v.negative ? static_cast<int64_t>(uint64_t{0} - v.magnitude) : static_cast<int64_t>(v.magnitude);
  }

  uint64_t unsignedValue(const Field& f, int value, uint64_t max) {
    const IntegerValue v = integer(f, value);
    if (v.negative || v.magnitude > max) outOfRange(f, v);
    return v.magnitude;
  }

  [[noreturn]] static void outOfRange(const Field& f, IntegerValue v) {
    std::string text = formatIntegerText(v, false).substr(1);
    throw CodecError(text + " is out of range for " + std::string(fieldTypeName(f.type)));
  }

  int32_t enumValue(const Field& f, int value) {
    if (lua_type(L_, value) == LUA_TSTRING) {
      if (f.enumType == nullptr || !f.enumType->isDefined())
        throw CodecError("enum type '" + f.typeName + "' is not loaded");
      size_t size = 0;
      const char* text = lua_tolstring(L_, value, &size);
      if (const EnumValue* known = f.enumType->findByName({text, size})) return known->number;
      IntegerValue number;
      if (!parseIntegerText({text, size}, number))
        throw CodecError("'" + std::string(text, size) + "' is not a value of enum '" + f.typeName + "'");
    }
    return static_cast<int32_t>(signedValue(f, value, INT32_MIN, INT32_MAX));
  }

  lua_State* L_;
  const Options& options_;
  WireWriter& out_;
};

} // namespace

void LuaEncoder::encode(lua_State* L, const Options& options, const MessageType& type, int table, WireWriter& out) {
  if (table < 0 && table > LUA_REGISTRYINDEX) table = lua_gettop(L) + table + 1;
  Encoder(L, options, out).message(type, table, 0);
}

} // namespace quill::lua::pb
