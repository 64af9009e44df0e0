#include "lua/pb/LuaDecoder.h"

#include "lua/pb/CodecError.h"
#include "lua/pb/EnumType.h"
#include "lua/pb/LuaValues.h"
#include "lua/pb/ModuleState.h"
#include "lua/pb/WireReader.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <string>
#include <vector>

namespace quill::lua::pb {

namespace {

// Room for every field up to a bound: big schemas usually arrive sparsely filled.
int tableSize(const MessageType& type) {
  return static_cast<int>(std::min<size_t>(type.fields().size(), 32));
}

int32_t zigzag32(uint32_t n) {
  return static_cast<int32_t>((n >> 1) ^ (0u - (n & 1)));
}
int64_t zigzag64(uint64_t n) {
  return static_cast<int64_t>((n >> 1) ^ (uint64_t{0} - (n & 1)));
}

// Which fields of one message have been set so far.
class SeenFields {
 public:
  explicit SeenFields(size_t count) : words_(inline_) {
    if (count > kInline * 64) {
      heap_.assign((count + 63) / 64, 0);
      words_ = heap_.data();
    }
  }
  SeenFields(const SeenFields&) = delete;
  SeenFields& operator=(const SeenFields&) = delete;
  bool test(int index) const { return (words_[index / 64] >> (index % 64)) & 1; }
  void set(int index) { words_[index / 64] |= uint64_t{1} << (index % 64); }
  void reset(int index) { words_[index / 64] &= ~(uint64_t{1} << (index % 64)); }

 private:
  static constexpr size_t kInline = 4;
  uint64_t inline_[kInline] = {};
  std::vector<uint64_t> heap_;
  uint64_t* words_;
};

// With Build false nothing touches Lua: the same walk then only checks the bytes.
template <bool Build>
class Decoder {
 public:
  Decoder(lua_State* L, const Options& options) : L_(L), options_(options), values_(L, options) {}

  // A field's tag: its number (1 and up, 32 bits) and wire type.
  void readTag(WireReader& reader, uint32_t& number, int& wire) {
    uint64_t tag = 0;
    if (!reader.readVarint(tag)) fail(reader, "truncated field tag");
    if (tag > UINT32_MAX || (tag >> 3) == 0) fail(reader, "invalid field number");
    number = static_cast<uint32_t>(tag >> 3);
    wire = static_cast<int>(tag & 7);
  }

  void message(const MessageType& type, WireReader& reader, int table, bool fresh, int depth,
               uint32_t group) {
    if (!type.isDefined()) throw CodecError("type '" + type.fullName() + "' is not loaded");
    if (depth > LuaDecoder::kMaxDepth) fail(reader, "messages nest too deeply");
    if constexpr (Build) {
      if (!lua_checkstack(L_, 8)) fail(reader, "messages nest too deeply");
    }
    Frame frame(type, table, fresh);
    bool closed = false;
    while (!reader.atEnd()) {
      uint32_t number = 0;
      int wire = 0;
      readTag(reader, number, wire);
      if (wire == static_cast<int>(WireType::EndGroup)) {
        if (number != group) fail(reader, "unexpected end of group");
        closed = true;
        break;
      }
      const Field* field = type.findByNumber(number);
      if constexpr (Build) {
        if (field != nullptr && field->plainScalar && field->wire == wire) {
          values_.pushName(field->nameSlot);
          try {
            scalar(*field, reader);
          } catch (const CodecError& e) {
            e.rethrowWithin(field->name);
          }
          lua_rawset(L_, table);
          frame.seen.set(field->index);
          continue;
        }
      }
      if (field == nullptr) {
        if (wire > 5 || !reader.skipValue(wire, number, LuaDecoder::kMaxDepth - depth))
          fail(reader, "malformed unknown field " + std::to_string(number));
        continue;
      }
      try {
        this->field(frame, *field, wire, reader, depth);
      } catch (const CodecError& e) {
        e.rethrowWithin(field->name);
      }
    }
    if (group != 0 && !closed) fail(reader, "group is not closed");
    if constexpr (Build) {
      frame.closeArray(L_);
      finish(frame);
    }
  }

 private:
  struct Frame {
    Frame(const MessageType& t, int tableIndex, bool isFresh)
        : type(t), table(tableIndex), fresh(isFresh), seen(t.fields().size()) {}
    const MessageType& type;
    int table;
    bool fresh;
    SeenFields seen;
    // The repeated or map field whose table sits on the stack, since runs of one field are usual.
    const Field* arrayField = nullptr;
    int arrayIndex = 0;
    int arrayCount = 0;

    void closeArray(lua_State* L) {
      if (arrayField != nullptr) lua_settop(L, arrayIndex - 1);
      arrayField = nullptr;
    }
  };

  [[noreturn]] static void fail(const WireReader& reader, const std::string& what) {
    throw CodecError(what + " at offset " + std::to_string(reader.offset()));
  }

  [[noreturn]] static void wrongWire(const WireReader& reader, const Field& field, int wire,
                                     int expected) {
    fail(reader, std::string(fieldTypeName(field.type)) + " field sent as " +
                     std::string(wireTypeName(wire)) + " (expected " +
                     std::string(wireTypeName(expected)) + ")");
  }

  bool present(Frame& frame, const Field& field) {
    return !frame.fresh || frame.seen.test(frame.type.indexOf(&field));
  }

  // Pushes the existing value of the field when it is a table; else pushes nothing.
  bool pushExistingTable(Frame& frame, const Field& field) {
    if (!present(frame, field)) return false;
    values_.pushName(field.nameSlot);
    lua_rawget(L_, frame.table);
    if (lua_istable(L_, -1)) return true;
    lua_pop(L_, 1);
    return false;
  }

  void openArray(Frame& frame, const Field& field, int sizeHint = 4) {
    if (frame.arrayField == &field) return;
    frame.closeArray(L_);
    if (pushExistingTable(frame, field)) {
      frame.arrayCount = static_cast<int>(lua_objlen(L_, -1));
    } else {
      lua_createtable(L_, field.isMap() ? 0 : sizeHint, field.isMap() ? 4 : 0);
      values_.pushName(field.nameSlot);
      lua_pushvalue(L_, -2);
      lua_rawset(L_, frame.table);
      frame.arrayCount = 0;
    }
    frame.arrayField = &field;
    frame.arrayIndex = lua_gettop(L_);
    frame.seen.set(frame.type.indexOf(&field));
  }

  void field(Frame& frame, const Field& field, int wire, WireReader& reader, int depth) {
    if (field.isMap()) {
      if (wire != static_cast<int>(WireType::LengthDelimited)) wrongWire(reader, field, wire, 2);
      std::string_view entry;
      if (!reader.readLengthDelimited(entry)) fail(reader, "map entry runs past the end");
      if constexpr (Build) openArray(frame, field);
      WireReader sub = reader.sub(entry);
      mapEntry(frame, field, sub, depth);
      return;
    }
    if (field.isRepeated()) {
      repeated(frame, field, wire, reader, depth);
      return;
    }
    const int expected = static_cast<int>(wireTypeOf(field.type));
    if (wire != expected) wrongWire(reader, field, wire, expected);
    if constexpr (Build) {
      frame.closeArray(L_);
      if (field.oneof >= 0) clearOneofSiblings(frame, field);
      values_.pushName(field.nameSlot);
      if (field.isMessage()) {
        const bool merge = pushExistingTable(frame, field);
        if (!merge) lua_createtable(L_, 0, tableSize(*field.message));
        nested(field, reader, lua_gettop(L_), !merge, depth);
      } else {
        scalar(field, reader);
      }
      lua_rawset(L_, frame.table);
      frame.seen.set(frame.type.indexOf(&field));
    } else if (field.isMessage()) {
      nested(field, reader, 0, true, depth);
    } else {
      scalar(field, reader);
    }
  }

  void repeated(Frame& frame, const Field& field, int wire, WireReader& reader, int depth) {
    const int expected = static_cast<int>(wireTypeOf(field.type));
    if (wire == static_cast<int>(WireType::LengthDelimited) && isPackable(field.type)) {
      std::string_view run;
      if (!reader.readLengthDelimited(run)) fail(reader, "packed run exceeds the message");
      WireReader sub = reader.sub(run);
      if constexpr (Build) openArray(frame, field, packedCount(field, run));
      while (!sub.atEnd()) {
        scalar(field, sub);
        if constexpr (Build) lua_rawseti(L_, frame.arrayIndex, ++frame.arrayCount);
      }
      return;
    }
    if (wire != expected) wrongWire(reader, field, wire, expected);
    if constexpr (Build) {
      openArray(frame, field);
      const int element = frame.arrayCount + 1;
      try {
        if (field.isMessage()) {
          lua_createtable(L_, 0, tableSize(*field.message));
          nested(field, reader, lua_gettop(L_), true, depth);
        } else {
          scalar(field, reader);
        }
      } catch (const CodecError& e) {
        e.rethrowWithin("[" + std::to_string(element) + "]");
      }
      lua_rawseti(L_, frame.arrayIndex, ++frame.arrayCount);
    } else if (field.isMessage()) {
      nested(field, reader, 0, true, depth);
    } else {
      scalar(field, reader);
    }
  }

  // How many values a packed run holds, so that a new array gets its size at once.
  static int packedCount(const Field& field, std::string_view run) {
    constexpr size_t kLimit = 1 << 16;  // a hint only: hostile runs must not make huge tables
    size_t count = 0;
    switch (wireTypeOf(field.type)) {
      case WireType::Fixed32:
        count = run.size() / 4;
        break;
      case WireType::Fixed64:
        count = run.size() / 8;
        break;
      default:
        for (char byte : run) count += static_cast<uint8_t>(byte) < 0x80;
    }
    return static_cast<int>(std::min(count, kLimit));
  }

  void nested(const Field& field, WireReader& reader, int table, bool fresh, int depth) {
    if (field.type == FieldType::Group) {
      message(*field.message, reader, table, fresh, depth + 1, field.number);
      return;
    }
    std::string_view body;
    if (!reader.readLengthDelimited(body)) fail(reader, "message length runs past the end");
    WireReader sub = reader.sub(body);
    message(*field.message, sub, table, fresh, depth + 1, 0);
  }

  void clearOneofSiblings(Frame& frame, const Field& field) {
    for (const Field& other : frame.type.fields()) {
      if (other.oneof != field.oneof || &other == &field || !present(frame, other)) continue;
      values_.pushName(other.nameSlot);
      lua_pushnil(L_);
      lua_rawset(L_, frame.table);
      frame.seen.reset(frame.type.indexOf(&other));
    }
  }

  void mapEntry(Frame& frame, const Field& field, WireReader& reader, int depth) {
    const MessageType& entry = *field.message;
    const Field* keyField = entry.mapKey();
    const Field* valueField = entry.mapValue();
    const int base = Build ? lua_gettop(L_) : 0;
    int keyIndex = 0;
    int valueIndex = 0;
    while (!reader.atEnd()) {
      uint32_t number = 0;
      int wire = 0;
      readTag(reader, number, wire);
      const Field* part = number == 1 ? keyField : number == 2 ? valueField : nullptr;
      if (part == nullptr) {
        if (wire > 5 || wire == static_cast<int>(WireType::EndGroup) ||
            !reader.skipValue(wire, number, LuaDecoder::kMaxDepth - depth))
          fail(reader, "malformed unknown field " + std::to_string(number));
        continue;
      }
      const int expected = static_cast<int>(wireTypeOf(part->type));
      if (wire != expected) wrongWire(reader, *part, wire, expected);
      int& slot = part == keyField ? keyIndex : valueIndex;
      if (part->isMessage()) {
        if constexpr (Build) {
          if (slot == 0) {
            lua_createtable(L_, 0, tableSize(*part->message));
            slot = lua_gettop(L_);
            nested(*part, reader, slot, true, depth);
          } else {
            nested(*part, reader, slot, false, depth);
          }
        } else {
          nested(*part, reader, 0, true, depth);
        }
        continue;
      }
      if (part == keyField)
        scalarKey(*part, reader);
      else
        scalar(*part, reader);
      if constexpr (Build) {
        if (slot == 0)
          slot = lua_gettop(L_);
        else
          lua_replace(L_, slot);
      }
    }
    if constexpr (Build) {
      if (keyIndex == 0) {
        values_.pushDefault(*keyField);
        keyIndex = lua_gettop(L_);
      }
      if (valueIndex == 0) {
        if (valueField->isMessage()) {
          lua_newtable(L_);
          WireReader empty(nullptr, 0);
          message(*valueField->message, empty, lua_gettop(L_), true, depth + 1, 0);
        } else {
          values_.pushDefault(*valueField);
        }
        valueIndex = lua_gettop(L_);
      }
      lua_pushvalue(L_, keyIndex);
      lua_pushvalue(L_, valueIndex);
      lua_rawset(L_, frame.arrayIndex);
      lua_settop(L_, base);
    }
  }

  // Map keys stay plain numbers or strings: int64 cdata keys would compare by identity.
  void scalarKey(const Field& field, WireReader& reader) {
    if (Build && options_.int64 == Int64Mode::Cdata && is64Bit(field.type)) {
      Options plain = options_;
      plain.int64 = Int64Mode::Number;
      Decoder<Build>(L_, plain).scalar(field, reader);
      return;
    }
    scalar(field, reader);
  }

  // Reads one value of the field's kind; the caller has checked the wire type.
  void scalar(const Field& field, WireReader& reader) {
    uint64_t bits = 0;
    switch (wireTypeOf(field.type)) {
      case WireType::Varint:
        if (!reader.readVarint(bits)) fail(reader, "truncated varint");
        break;
      case WireType::Fixed32: {
        uint32_t word = 0;
        if (!reader.readFixed32(word)) fail(reader, "truncated 32-bit value");
        bits = word;
        break;
      }
      case WireType::Fixed64:
        if (!reader.readFixed64(bits)) fail(reader, "truncated 64-bit value");
        break;
      default: {
        std::string_view bytes;
        if (!reader.readLengthDelimited(bytes)) fail(reader, "string length runs past the end");
        if constexpr (Build) lua_pushlstring(L_, bytes.data(), bytes.size());
        return;
      }
    }
    if constexpr (Build) push(field, bits);
  }

  void push(const Field& field, uint64_t bits) {
    switch (field.type) {
      case FieldType::Int32:
      case FieldType::Sfixed32:
        lua_pushnumber(L_, static_cast<int32_t>(static_cast<uint32_t>(bits)));
        return;
      case FieldType::Uint32:
      case FieldType::Fixed32:
        lua_pushnumber(L_, static_cast<uint32_t>(bits));
        return;
      case FieldType::Sint32:
        lua_pushnumber(L_, zigzag32(static_cast<uint32_t>(bits)));
        return;
      case FieldType::Int64:
      case FieldType::Sfixed64:
        values_.pushInt64(static_cast<int64_t>(bits));
        return;
      case FieldType::Uint64:
      case FieldType::Fixed64:
        values_.pushUint64(bits);
        return;
      case FieldType::Sint64:
        values_.pushInt64(zigzag64(bits));
        return;
      case FieldType::Bool:
        lua_pushboolean(L_, bits != 0);
        return;
      case FieldType::Enum:
        values_.pushEnum(field.enumType, static_cast<int32_t>(static_cast<uint32_t>(bits)));
        return;
      case FieldType::Float:
        lua_pushnumber(L_, std::bit_cast<float>(static_cast<uint32_t>(bits)));
        return;
      case FieldType::Double:
        lua_pushnumber(L_, std::bit_cast<double>(bits));
        return;
      default:
        lua_pushnil(L_);
        return;
    }
  }

  // Defaults and empty arrays for what the bytes left out.
  void finish(Frame& frame) {
    const MessageType& type = frame.type;
    const DefaultsMode mode = options_.defaults;
    if (mode == DefaultsMode::Metatable) setDefaultsMetatable(frame);
    const bool copyDefaults = mode != DefaultsMode::Metatable && mode != DefaultsMode::None;
    if (!copyDefaults && !options_.decodeEmptyArrays) return;
    for (const Field& field : type.fields()) {
      const bool wantsArray = options_.decodeEmptyArrays && field.isRepeated();
      if (!wantsArray && !(copyDefaults && LuaValues::showsDefault(field, mode))) continue;
      if (frame.fresh ? frame.seen.test(type.indexOf(&field)) : hasValue(frame, field)) continue;
      values_.pushName(field.nameSlot);
      if (wantsArray)
        lua_newtable(L_);
      else
        values_.pushDefault(field);
      lua_rawset(L_, frame.table);
    }
  }

  bool hasValue(Frame& frame, const Field& field) {
    values_.pushName(field.nameSlot);
    lua_rawget(L_, frame.table);
    const bool has = !lua_isnil(L_, -1);
    lua_pop(L_, 1);
    return has;
  }

  void setDefaultsMetatable(Frame& frame) {
    if (!frame.fresh && lua_getmetatable(L_, frame.table)) {
      lua_pop(L_, 1);
      return;  // the caller's table keeps the metatable it has
    }
    const std::string& name = frame.type.fullName();
    ModuleState::pushEnvSlot(L_, ModuleState::DefaultsCache);
    lua_pushlstring(L_, name.data(), name.size());
    lua_rawget(L_, -2);
    if (lua_isnil(L_, -1)) {
      lua_pop(L_, 1);
      lua_createtable(L_, 0, 1);
      lua_createtable(L_, 0, static_cast<int>(frame.type.fields().size()));
      for (const Field& field : frame.type.fields()) {
        if (!LuaValues::showsDefault(field, DefaultsMode::Use)) continue;
        values_.pushName(field.nameSlot);
        values_.pushDefault(field);
        lua_rawset(L_, -3);
      }
      lua_setfield(L_, -2, "__index");
      lua_pushlstring(L_, name.data(), name.size());
      lua_pushvalue(L_, -2);
      lua_rawset(L_, -4);
    }
    lua_setmetatable(L_, frame.table);
    lua_pop(L_, 1);
  }

  lua_State* L_;
  const Options& options_;
  LuaValues values_;
};

}  // namespace

void LuaDecoder::decode(lua_State* L, const Options& options, const MessageType& type,
                        std::string_view bytes, int table, bool fresh) {
  if (table < 0 && table > LUA_REGISTRYINDEX) table = lua_gettop(L) + table + 1;
  WireReader reader(bytes);
  Decoder<true>(L, options).message(type, reader, table, fresh, 0, 0);
}

void LuaDecoder::validate(const MessageType& type, std::string_view bytes) {
  static const Options kUnused;
  WireReader reader(bytes);
  Decoder<false>(nullptr, kUnused).message(type, reader, 0, true, 0, 0);
}

}  // namespace quill::lua::pb
