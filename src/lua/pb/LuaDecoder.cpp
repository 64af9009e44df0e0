/*
 * Turns protocol-buffer bytes into Lua tables by walking the tags of a message and recursing into
 * nested ones. One template serves both entry points: Decode builds values on the Lua stack and
 * stores them in the target table, while Validate makes the same walk over the bytes alone. Each
 * message has a frame that records the fields already set and keeps the current array or map open
 * on the stack. When the bytes of a message end, the frame is used to fill in defaults. Faults
 * travel as CodecError, gaining a path step at each level they leave.
 */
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
int TableSize(const MessageType& type) {
  return static_cast<int>(std::min<size_t>(type.Fields().size(), 32));
}

// The lowest bit is the sign: 3 gives 1 xor all ones, which is -2, and 4 gives 2 xor 0, which is
// 2.
int32_t Zigzag32(uint32_t n) {
  return static_cast<int32_t>((n >> 1) ^ (0u - (n & 1)));
}
int64_t Zigzag64(uint64_t n) {
  return static_cast<int64_t>((n >> 1) ^ (uint64_t{0} - (n & 1)));
}

// Which fields of one message have been set so far.
class SeenFields {
 public:
  explicit SeenFields(size_t count) : words_(inline_) {
    // Up to 256 fields fit the inline words without an allocation; 257 fields need (257 + 63) / 64
    // = 5 words on the heap.
    if (count > kInline * 64) {
      heap_.assign((count + 63) / 64, 0);
      words_ = heap_.data();
    }
  }
  // words_ may point at this object's own inline_, so a copied object would go on writing the bits
  // of its source.
  SeenFields(const SeenFields&) = delete;
  SeenFields& operator=(const SeenFields&) = delete;
  bool Test(int index) const { return (words_[index / 64] >> (index % 64)) & 1; }
  void Set(int index) { words_[index / 64] |= uint64_t{1} << (index % 64); }
  void Reset(int index) { words_[index / 64] &= ~(uint64_t{1} << (index % 64)); }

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
  Decoder(lua_State* L, const Options& options, int names)
      : L_(L), options_(options), names_(names), values_(L, options, names) {}

  // A field's tag: its number (1 and up, 32 bits) and wire type.
  void ReadTag(WireReader& reader, uint32_t& number, int& wire) {
    uint64_t tag = 0;
    if (!reader.ReadVarint(tag)) Fail(reader, "truncated field tag");
    // The number sits above the three wire bits, so tag 0x08 is field 1 with wire type 0. Wire
    // values 6 and 7 pass here; they are rejected later, as a mismatch with the field or as a
    // malformed unknown field.
    if (tag > UINT32_MAX || (tag >> 3) == 0) Fail(reader, "invalid field number");
    number = static_cast<uint32_t>(tag >> 3);
    wire = static_cast<int>(tag & 7);
  }

  // table is the absolute stack slot to fill, and fresh says that it started empty. group is the
  // number of the group being read, or 0 for a body bounded by its length; as a valid field number
  // is at least 1, an end-group tag then always fails the comparison below.
  void Message(const MessageType& type, WireReader& reader, int table, bool fresh, int depth,
               uint32_t group) {
    if (!type.IsDefined()) throw CodecError("type '" + type.FullName() + "' is not loaded");
    if (depth > LuaDecoder::kMaxDepth) Fail(reader, "messages nest too deeply");
    if constexpr (Build) {
      // Asked for at each level, because the slots of the outer messages stay in use while an
      // inner one is read. A refusal becomes a CodecError like other faults.
      if (!lua_checkstack(L_, 8)) Fail(reader, "messages nest too deeply");
    }
    Frame frame(type, table, fresh);
    bool closed = false;
    while (!reader.AtEnd()) {
      uint32_t number = 0;
      int wire = 0;
      ReadTag(reader, number, wire);
      if (wire == static_cast<int>(WireType::EndGroup)) {
        if (number != group) Fail(reader, "unexpected end of group");
        closed = true;
        break;
      }
      const Field* field = type.FindByNumber(number);
      if constexpr (Build) {
        // Short path for a value that needs only a name and a store. It skips the oneof, array and
        // merge handling of ReadField, so plainScalar must not be set on a field that needs them.
        // An open array stays open: the name and value go above it and rawset removes both.
        if (field != nullptr && field->plainScalar && field->wire == wire) {
          values_.PushName(field->nameSlot);
          try {
            Scalar(*field, reader);
          } catch (const CodecError& e) {
            e.RethrowWithin(field->name);
          }
          lua_rawset(L_, table);
          frame.seen.Set(field->index);
          continue;
        }
      }
      if (field == nullptr) {
        // The levels already used count against a skipped value too, so unknown nested groups get
        // no more depth than known ones.
        if (wire > 5 || !reader.SkipValue(wire, number, LuaDecoder::kMaxDepth - depth))
          Fail(reader, "malformed unknown field " + std::to_string(number));
        continue;
      }
      try {
        ReadField(frame, *field, wire, reader, depth);
      } catch (const CodecError& e) {
        // An error passes here once for each enclosing message, innermost first, and each level
        // supplies the name of its own field.
        e.RethrowWithin(field->name);
      }
    }
    if (group != 0 && !closed) Fail(reader, "group is not closed");
    if constexpr (Build) {
      // An array left open would lie above this message's table, and the caller, which stores
      // whatever is on top, would store the array in place of the message.
      frame.CloseArray(L_);
      Finish(frame);
    }
  }

 private:
  struct Frame {
    Frame(const MessageType& t, int tableIndex, bool isFresh)
        : type(t), table(tableIndex), fresh(isFresh), seen(t.Fields().size()) {}
    const MessageType& type;
    int table;
    bool fresh;
    SeenFields seen;
    // The repeated or map field whose table sits on the stack, since runs of one field are usual.
    const Field* arrayField = nullptr;
    int arrayIndex = 0;
    // The last index filled, so that appending needs no length lookup for each element.
    int arrayCount = 0;

    // Cuts the stack back to just below the open table, dropping anything above it as well. The
    // table itself survives, because OpenArray has already stored it in the message.
    void CloseArray(lua_State* L) {
      if (arrayField != nullptr) lua_settop(L, arrayIndex - 1);
      arrayField = nullptr;
    }
  };

  [[noreturn]] static void Fail(const WireReader& reader, const std::string& what) {
    throw CodecError(what + " at offset " + std::to_string(reader.Offset()));
  }

  [[noreturn]] static void WrongWire(const WireReader& reader, const Field& field, int wire,
                                     int expected) {
    Fail(reader, std::string(FieldTypeName(field.type)) + " field sent as " +
                     std::string(WireTypeName(wire)) + " (expected " +
                     std::string(WireTypeName(expected)) + ")");
  }

  bool Present(Frame& frame, const Field& field) {
    // In a fresh table only fields read from these bytes can have a value, so a clear bit spares
    // the lookup. In a caller's table any field may already be filled, and the table must be
    // asked.
    return !frame.fresh || frame.seen.Test(frame.type.IndexOf(&field));
  }

  // Pushes the existing value of the field when it is a table; else pushes nothing.
  bool PushExistingTable(Frame& frame, const Field& field) {
    if (!Present(frame, field)) return false;
    values_.PushName(field.nameSlot);
    lua_rawget(L_, frame.table);
    if (lua_istable(L_, -1)) return true;
    lua_pop(L_, 1);
    return false;
  }

  void OpenArray(Frame& frame, const Field& field, int sizeHint = 4) {
    if (frame.arrayField == &field) return;
    frame.CloseArray(L_);
    // Elements of one field may be separated by other fields, so its table can exist already even
    // in a fresh message. Appending goes on after the present length: with two elements there, the
    // next is stored at 3.
    if (PushExistingTable(frame, field)) {
      frame.arrayCount = static_cast<int>(lua_objlen(L_, -1));
    } else {
      lua_createtable(L_, field.IsMap() ? 0 : sizeHint, field.IsMap() ? 4 : 0);
      values_.PushName(field.nameSlot);
      // Pushes a second reference for rawset to consume along with the name, leaving the first on
      // the stack as the open array.
      lua_pushvalue(L_, -2);
      lua_rawset(L_, frame.table);
      frame.arrayCount = 0;
    }
    frame.arrayField = &field;
    frame.arrayIndex = lua_gettop(L_);
    frame.seen.Set(frame.type.IndexOf(&field));
  }

  void ReadField(Frame& frame, const Field& field, int wire, WireReader& reader, int depth) {
    if (field.IsMap()) {
      if (wire != static_cast<int>(WireType::LengthDelimited)) WrongWire(reader, field, wire, 2);
      std::string_view entry;
      if (!reader.ReadLengthDelimited(entry)) Fail(reader, "map entry runs past the end");
      if constexpr (Build) OpenArray(frame, field);
      WireReader sub = reader.Sub(entry);
      MapEntry(frame, field, sub, depth);
      return;
    }
    if (field.IsRepeated()) {
      Repeated(frame, field, wire, reader, depth);
      return;
    }
    const int expected = static_cast<int>(WireTypeOf(field.type));
    if (wire != expected) WrongWire(reader, field, wire, expected);
    if constexpr (Build) {
      frame.CloseArray(L_);
      // The last member of a oneof in the bytes wins: after a=1 and then b=2, a is removed and
      // only b stays set.
      if (field.oneof >= 0) ClearOneofSiblings(frame, field);
      values_.PushName(field.nameSlot);
      if (field.IsMessage()) {
        // A singular message that occurs twice is merged: a first part with x=1 and a second with
        // y=2 give one table with both. The rawset below then stores the same table again under
        // the name already pushed, so both cases leave the stack alike.
        const bool merge = PushExistingTable(frame, field);
        if (!merge) lua_createtable(L_, 0, TableSize(*field.message));
        Nested(field, reader, lua_gettop(L_), !merge, depth);
      } else {
        Scalar(field, reader);
      }
      lua_rawset(L_, frame.table);
      frame.seen.Set(frame.type.IndexOf(&field));
    } else if (field.IsMessage()) {
      Nested(field, reader, 0, true, depth);
    } else {
      Scalar(field, reader);
    }
  }

  void Repeated(Frame& frame, const Field& field, int wire, WireReader& reader, int depth) {
    const int expected = static_cast<int>(WireTypeOf(field.type));
    // The wire type decides, not how the schema declares the field: packed runs and single
    // elements are both accepted and may be mixed. A run of zero bytes still opens the array, so
    // the field becomes an empty table.
    if (wire == static_cast<int>(WireType::LengthDelimited) && IsPackable(field.type)) {
      std::string_view run;
      if (!reader.ReadLengthDelimited(run)) Fail(reader, "packed run exceeds the message");
      WireReader sub = reader.Sub(run);
      if constexpr (Build) OpenArray(frame, field, PackedCount(field, run));
      while (!sub.AtEnd()) {
        Scalar(field, sub);
        if constexpr (Build) lua_rawseti(L_, frame.arrayIndex, ++frame.arrayCount);
      }
      return;
    }
    if (wire != expected) WrongWire(reader, field, wire, expected);
    if constexpr (Build) {
      OpenArray(frame, field);
      // The count rises only after the store, so an error in the third element is reported as [3].
      const int element = frame.arrayCount + 1;
      try {
        if (field.IsMessage()) {
          lua_createtable(L_, 0, TableSize(*field.message));
          Nested(field, reader, lua_gettop(L_), true, depth);
        } else {
          Scalar(field, reader);
        }
      } catch (const CodecError& e) {
        e.RethrowWithin("[" + std::to_string(element) + "]");
      }
      lua_rawseti(L_, frame.arrayIndex, ++frame.arrayCount);
    } else if (field.IsMessage()) {
      Nested(field, reader, 0, true, depth);
    } else {
      Scalar(field, reader);
    }
  }

  // How many values a packed run holds, so that a new array gets its size at once.
  static int PackedCount(const Field& field, std::string_view run) {
    constexpr size_t kLimit = 1 << 16;  // a hint only: hostile runs must not make huge tables
    size_t count = 0;
    switch (WireTypeOf(field.type)) {
      case WireType::Fixed32:
        count = run.size() / 4;
        break;
      case WireType::Fixed64:
        count = run.size() / 8;
        break;
      default:
        // Each varint ends with its only byte below 0x80, so counting those bytes counts values:
        // 96 01 05 in hex holds two, 150 and 5.
        for (char byte : run) count += static_cast<uint8_t>(byte) < 0x80;
    }
    return static_cast<int>(std::min(count, kLimit));
  }

  void Nested(const Field& field, WireReader& reader, int table, bool fresh, int depth) {
    if (field.type == FieldType::Group) {
      // A group has no length, so it reads on from the same reader until its end tag and leaves
      // that reader just behind it. Other messages get a reader of their own that ends with their
      // body.
      Message(*field.message, reader, table, fresh, depth + 1, field.number);
      return;
    }
    std::string_view body;
    if (!reader.ReadLengthDelimited(body)) Fail(reader, "message length runs past the end");
    WireReader sub = reader.Sub(body);
    Message(*field.message, sub, table, fresh, depth + 1, 0);
  }

  void ClearOneofSiblings(Frame& frame, const Field& field) {
    for (const Field& other : frame.type.Fields()) {
      if (other.oneof != field.oneof || &other == &field || !Present(frame, other)) continue;
      values_.PushName(other.nameSlot);
      lua_pushnil(L_);
      lua_rawset(L_, frame.table);
      // The bit goes too: if this sibling comes again later, it must start anew instead of
      // counting as present.
      frame.seen.Reset(frame.type.IndexOf(&other));
    }
  }

  // Reads one entry and stores it in the open map table. The key and value may come in either
  // order, repeatedly or not at all, so each has a slot number that stays 0 until it has been
  // pushed.
  void MapEntry(Frame& frame, const Field& field, WireReader& reader, int depth) {
    const MessageType& entry = *field.message;
    const Field* keyField = entry.MapKey();
    const Field* valueField = entry.MapValue();
    const int base = Build ? lua_gettop(L_) : 0;
    int keyIndex = 0;
    int valueIndex = 0;
    while (!reader.AtEnd()) {
      uint32_t number = 0;
      int wire = 0;
      ReadTag(reader, number, wire);
      const Field* part = number == 1 ? keyField : number == 2 ? valueField : nullptr;
      if (part == nullptr) {
        // An end-group tag is malformed here, since an entry is bounded by its length and has no
        // group to close.
        if (wire > 5 || wire == static_cast<int>(WireType::EndGroup) ||
            !reader.SkipValue(wire, number, LuaDecoder::kMaxDepth - depth))
          Fail(reader, "malformed unknown field " + std::to_string(number));
        continue;
      }
      const int expected = static_cast<int>(WireTypeOf(part->type));
      if (wire != expected) WrongWire(reader, *part, wire, expected);
      int& slot = part == keyField ? keyIndex : valueIndex;
      if (part->IsMessage()) {
        if constexpr (Build) {
          if (slot == 0) {
            lua_createtable(L_, 0, TableSize(*part->message));
            slot = lua_gettop(L_);
            Nested(*part, reader, slot, true, depth);
          } else {
            // A repeated message value merges into the table from its first occurrence, as a
            // singular message field does.
            Nested(*part, reader, slot, false, depth);
          }
        } else {
          Nested(*part, reader, 0, true, depth);
        }
        continue;
      }
      if (part == keyField)
        ScalarKey(*part, reader);
      else
        Scalar(*part, reader);
      // A repeated key or scalar value overwrites the earlier one in its slot, so the last wins
      // and the stack does not grow with the repeats.
      if constexpr (Build) {
        if (slot == 0)
          slot = lua_gettop(L_);
        else
          lua_replace(L_, slot);
      }
    }
    if constexpr (Build) {
      if (keyIndex == 0) {
        values_.PushDefault(*keyField);
        keyIndex = lua_gettop(L_);
      }
      if (valueIndex == 0) {
        if (valueField->IsMessage()) {
          lua_newtable(L_);
          WireReader empty(nullptr, 0);
          // A missing message value is decoded from zero bytes rather than left as a bare table,
          // so that it gets the same defaults as one that was sent empty.
          Message(*valueField->message, empty, lua_gettop(L_), true, depth + 1, 0);
        } else {
          values_.PushDefault(*valueField);
        }
        valueIndex = lua_gettop(L_);
      }
      // The two are copied to the top in key, value order, because their own slots are reversed
      // when the value came first. Cutting back to base then leaves the map table on top for the
      // next entry.
      lua_pushvalue(L_, keyIndex);
      lua_pushvalue(L_, valueIndex);
      lua_rawset(L_, frame.arrayIndex);
      lua_settop(L_, base);
    }
  }

  // Map keys stay plain numbers or strings: int64 cdata keys would compare by identity.
  void ScalarKey(const Field& field, WireReader& reader) {
    if (Build && options_.int64 == Int64Mode::Cdata && Is64Bit(field.type)) {
      // The decoder holds its options by reference, so this changed copy has to outlive the call
      // below.
      Options plain = options_;
      plain.int64 = Int64Mode::Number;
      Decoder<Build>(L_, plain, names_).Scalar(field, reader);
      return;
    }
    Scalar(field, reader);
  }

  // Reads one value of the field's kind; the caller has checked the wire type.
  void Scalar(const Field& field, WireReader& reader) {
    uint64_t bits = 0;
    switch (WireTypeOf(field.type)) {
      case WireType::Varint:
        if (!reader.ReadVarint(bits)) Fail(reader, "truncated varint");
        break;
      case WireType::Fixed32: {
        uint32_t word = 0;
        if (!reader.ReadFixed32(word)) Fail(reader, "truncated 32-bit value");
        bits = word;
        break;
      }
      case WireType::Fixed64:
        if (!reader.ReadFixed64(bits)) Fail(reader, "truncated 64-bit value");
        break;
      default: {
        std::string_view bytes;
        if (!reader.ReadLengthDelimited(bytes)) Fail(reader, "string length runs past the end");
        // Pushed with its length, so zero bytes inside survive. Such values do not fit in bits and
        // return before Push.
        if constexpr (Build) lua_pushlstring(L_, bytes.data(), bytes.size());
        return;
      }
    }
    if constexpr (Build) Push(field, bits);
  }

  // Pushes exactly one value in every case, nil included, because the callers store or replace
  // whatever is on top.
  void Push(const Field& field, uint64_t bits) {
    switch (field.type) {
      case FieldType::Int32:
      case FieldType::Sfixed32:
        // A negative int32 travels as a sign-extended 64-bit varint; the low 32 bits restore it,
        // so all ones in 64 bits become 0xFFFFFFFF and then -1.
        lua_pushnumber(L_, static_cast<int32_t>(static_cast<uint32_t>(bits)));
        return;
      case FieldType::Uint32:
      case FieldType::Fixed32:
        lua_pushnumber(L_, static_cast<uint32_t>(bits));
        return;
      case FieldType::Sint32:
        lua_pushnumber(L_, Zigzag32(static_cast<uint32_t>(bits)));
        return;
      case FieldType::Int64:
      case FieldType::Sfixed64:
        values_.PushInt64(static_cast<int64_t>(bits));
        return;
      case FieldType::Uint64:
      case FieldType::Fixed64:
        values_.PushUint64(bits);
        return;
      case FieldType::Sint64:
        values_.PushInt64(Zigzag64(bits));
        return;
      case FieldType::Bool:
        // Any nonzero varint is true, so 2 decodes like 1.
        lua_pushboolean(L_, bits != 0);
        return;
      case FieldType::Enum:
        values_.PushEnum(field.enumType, static_cast<int32_t>(static_cast<uint32_t>(bits)));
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
  void Finish(Frame& frame) {
    // Runs after the last tag, when it is known which fields are missing. With the metatable mode
    // the defaults stay out of the table itself, but empty arrays may still be added to it.
    const MessageType& type = frame.type;
    const DefaultsMode mode = options_.defaults;
    if (mode == DefaultsMode::Metatable) SetDefaultsMetatable(frame);
    const bool copyDefaults = mode != DefaultsMode::Metatable && mode != DefaultsMode::None;
    if (!copyDefaults && !options_.decodeEmptyArrays) return;
    for (const Field& field : type.Fields()) {
      const bool wantsArray = options_.decodeEmptyArrays && field.IsRepeated();
      if (!wantsArray && !(copyDefaults && LuaValues::ShowsDefault(field, mode))) continue;
      // The bits tell only what these bytes set, so for a caller's table the lookup is needed: a
      // value it held before must not be replaced by a default.
      if (frame.fresh ? frame.seen.Test(type.IndexOf(&field)) : HasValue(frame, field)) continue;
      values_.PushName(field.nameSlot);
      if (wantsArray)
        lua_newtable(L_);
      else
        values_.PushDefault(field);
      lua_rawset(L_, frame.table);
    }
  }

  bool HasValue(Frame& frame, const Field& field) {
    values_.PushName(field.nameSlot);
    // A raw read, so a default supplied through a metatable's __index does not pass for a value
    // the table holds.
    lua_rawget(L_, frame.table);
    const bool has = !lua_isnil(L_, -1);
    lua_pop(L_, 1);
    return has;
  }

  void SetDefaultsMetatable(Frame& frame) {
    if (!frame.fresh && lua_getmetatable(L_, frame.table)) {
      lua_pop(L_, 1);
      return;  // the caller's table keeps the metatable it has
    }
    const std::string& name = frame.type.FullName();
    // The cache keeps one metatable for each full type name, built on first need and shared by the
    // tables decoded as that type, so a change to its __index table shows in all of them.
    ModuleState::PushEnvSlot(L_, ModuleState::DefaultsCache);
    lua_pushlstring(L_, name.data(), name.size());
    lua_rawget(L_, -2);
    if (lua_isnil(L_, -1)) {
      lua_pop(L_, 1);
      lua_createtable(L_, 0, 1);
      lua_createtable(L_, 0, static_cast<int>(frame.type.Fields().size()));
      for (const Field& field : frame.type.Fields()) {
        if (!LuaValues::ShowsDefault(field, DefaultsMode::Use)) continue;
        values_.PushName(field.nameSlot);
        values_.PushDefault(field);
        lua_rawset(L_, -3);
      }
      lua_setfield(L_, -2, "__index");
      lua_pushlstring(L_, name.data(), name.size());
      lua_pushvalue(L_, -2);
      // The stack holds cache, metatable, name, metatable, so -4 is the cache. The store consumes
      // the upper two and leaves the metatable for lua_setmetatable.
      lua_rawset(L_, -4);
    }
    lua_setmetatable(L_, frame.table);
    lua_pop(L_, 1);
  }

  lua_State* L_;
  const Options& options_;
  int names_;
  LuaValues values_;
};

}  // namespace

void LuaDecoder::Decode(lua_State* L, const Options& options, const MessageType& type,
                        std::string_view bytes, int table, bool fresh) {
  // A relative index would shift with the push below: with 4 slots in use, -1 becomes 4.
  // Pseudo-indices pass unchanged.
  if (table < 0 && table > LUA_REGISTRYINDEX) table = lua_gettop(L) + table + 1;
  WireReader reader(bytes);
  // The names come from the second upvalue of the running C function, so Decode may be called only
  // from within a function that carries them there. The copy keeps one fixed slot during the walk.
  lua_pushvalue(L, lua_upvalueindex(2));
  Decoder<true>(L, options, lua_gettop(L)).Message(type, reader, table, fresh, 0, 0);
  // Reached only on success. A CodecError leaves half-built values on the stack and perhaps a
  // partly filled table, so callers must not rely on the stack height after one.
  lua_pop(L, 1);
}

void LuaDecoder::Validate(const MessageType& type, std::string_view bytes) {
  static const Options kUnused;
  WireReader reader(bytes);
  // Applies the same tag, wire type, length and nesting checks as Decode, so a caller can find
  // malformed bytes before its own table is touched. The state and slots are dummies, as this walk
  // stores nothing.
  Decoder<false>(nullptr, kUnused, 0).Message(type, reader, 0, true, 0, 0);
}

}  // namespace quill::lua::pb
