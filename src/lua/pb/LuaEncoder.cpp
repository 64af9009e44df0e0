/*
 * Turns a Lua table into protocol-buffer bytes by recursing over the message type that describes
 * it. Encode puts the name table on the stack and starts Message at depth 0; Message picks one of
 * two walks, and both hand the values they find to Write. Write tries a short path for plain
 * numbers and otherwise goes through WriteField to Map, Repeated or Single, from where nested
 * tables lead back to Message. The steps append to one shared WireWriter, and output that turns
 * out to be unwanted is cut off again with Truncate. Values are addressed by absolute stack slot,
 * so whatever a walk calls must return with the stack at the height it found.
 */
#include "lua/pb/LuaEncoder.h"

#include "lua/pb/CodecError.h"
#include "lua/pb/EnumType.h"
#include "lua/pb/IntegerText.h"
#include "lua/pb/LuaIntegers.h"

#include <bit>
#include <cmath>
#include <string>
#include <vector>

namespace quill::lua::pb {

namespace {

constexpr int kLuaCdata = 10;  // LuaJIT's type tag for FFI data

// Used for error texts only. The cdata tag is answered here and never passed to lua_typename.
const char* LuaTypeName(lua_State* L, int index) {
  return lua_type(L, index) == kLuaCdata ? "cdata" : lua_typename(L, lua_type(L, index));
}

class Encoder {
 public:
  Encoder(lua_State* L, const Options& options, WireWriter& out, int names)
      : L_(L), options_(options), integers_(L, options.strictIntegers), out_(out), names_(names) {}

  // Both walks leave the field values on the stack until the message is done (one settop
  // instead of one per field), so a message needs a slot per field.
  void Message(const MessageType& type, int table, int depth) {
    if (!type.IsDefined()) throw CodecError("type '" + type.FullName() + "' is not loaded");
    // The outermost table has depth 0, so depth 100 is still accepted and 101 is refused. Without
    // this limit a table that contains itself would recurse until the C++ stack ran out.
    if (depth > LuaEncoder::kMaxDepth)
      throw CodecError("tables nest too deeply (is a table inside itself?)");
    const size_t count = type.Fields().size();
    // The 8 extra slots are headroom above the field values: the key and value of a traversal, a
    // list element, a temporary copy of a number. A nested message reserves its own slots when its
    // turn comes.
    if (count > kStackFields || !lua_checkstack(L_, static_cast<int>(count) + 8))
      throw CodecError("tables nest too deeply");
    // Everything the walk pushes lies above base, so the settop below clears it whichever walk ran
    // and however many values it kept.
    const int base = lua_gettop(L_);
    if (count >= kTableWalkFields)
      TableWalk(type, table, base, depth);
    else
      SchemaWalk(type, table, base, depth);
    lua_settop(L_, base);
  }

 private:
  // Wide schemas are usually filled sparsely: from this many fields on, a message walks the
  // keys of its table (about six API calls a value present) rather than its schema (three a
  // field, present or not, and one more a value).
  static constexpr size_t kTableWalkFields = 16;
  // Upper bound on the fields of one message, tested before the count is narrowed to int for
  // lua_checkstack.
  static constexpr size_t kStackFields = 4000;

  // Looks every field up by name, in field-number order.
  void SchemaWalk(const MessageType& type, int table, int base, int depth) {
    const auto& fields = type.Fields();
    // Counts in step with the pushes: a lookup leaves exactly one value, nil included, so with
    // base 10 the third field looked up sits in slot 13. This holds only while Write leaves the
    // stack balanced.
    int slot = base;
    for (uint32_t index : type.NumberOrder()) {
      const Field& f = fields[index];
      lua_rawgeti(L_, names_, f.nameSlot);
      // Replaces the name just pushed by its value. The access is raw, so __index metamethods are
      // not consulted; lua_next in the other walk ignores them too, and both walks therefore see
      // the same fields.
      lua_rawget(L_, table);
      ++slot;
      if (const int luaType = lua_type(L_, slot); luaType != LUA_TNIL)
        Write(f, slot, luaType, depth);
    }
  }

  // Walks the table's keys, keeping the value of every key that names a field, then writes
  // them in field-number order.
  void TableWalk(const MessageType& type, int table, int base, int depth) {
    const NameKeyIndex& keys = FieldKeys(type);
    const auto& fields = type.Fields();
    // Indexed by position in Fields(). Zero means the key was absent, which is unambiguous because
    // Lua stack slots start at 1.
    std::vector<int> slots(fields.size(), 0);
    int kept = 0;
    lua_pushnil(L_);
    while (lua_next(L_, table) != 0) {
      // Interned strings can be compared by address, so no text is compared here. Taking the
      // address also leaves a number key unconverted, which lua_next depends on. A number has no
      // address, and the string test keeps keys of other types from counting as fields.
      const int index = keys.Find(lua_topointer(L_, -2));
      if (index >= 0 && lua_type(L_, -2) == LUA_TSTRING) {
        lua_insert(L_, -2);  // the value stays, the key goes on to the next round
        // The kept values pile up directly above base while the current key moves up ahead of
        // them. With base 10 the first value kept lands in slot 11 and the second in 12, whatever
        // fields they belong to.
        slots[static_cast<size_t>(index)] = base + ++kept;
      } else {
        lua_pop(L_, 1);
      }
    }
    if (kept == 0) return;
    // lua_next gives no useful order, so writing waits for this second pass, which puts the fields
    // in number order.
    for (uint32_t index : type.NumberOrder()) {
      if (const int slot = slots[index]; slot != 0)
        Write(fields[index], slot, lua_type(L_, slot), depth);
    }
  }

  void Write(const Field& f, int slot, int luaType, int depth) {
    // Short path for a single scalar given as a number. The tag is written before it is known
    // whether the number suits the field, and start marks where to cut if it does not.
    if (luaType == LUA_TNUMBER && !f.IsRepeated() && !f.IsMessage()) {
      const size_t start = out_.Size();
      out_.PutTag(f.number, WireTypeOf(f.type));
      bool nonZero = false;
      if (NumberBare(f.type, lua_tonumber(L_, slot), nonZero)) {
        // A zero in a field without explicit presence means the same as a missing one, so tag and
        // value are both removed unless defaults are wanted.
        if (!nonZero && !f.explicitPresence && !options_.encodeDefaults) out_.Truncate(start);
        return;
      }
      // NumberBare wrote nothing, but the tag is already out and the general path writes its own.
      out_.Truncate(start);
    }
    try {
      WriteField(f, slot, luaType, depth);
    } catch (const CodecError& e) {
      // Adds the field name while the error passes outward. Nested messages and Element do
      // likewise, so the steps are added from the innermost outward.
      e.RethrowWithin(f.name);
    }
  }

  // Built on the first encode of the type: the addresses of its interned field names.
  const NameKeyIndex& FieldKeys(const MessageType& type) {
    // The index is kept with the type and reused by later encodes. The addresses in it stay valid
    // only as long as the name table keeps those strings alive.
    NameKeyIndex& keys = type.NameKeys();
    if (keys.Ready()) return keys;
    const auto& fields = type.Fields();
    keys.Begin(fields.size());
    for (const Field& f : fields) {
      lua_rawgeti(L_, names_, f.nameSlot);
      // Stores f.index, which TableWalk uses to index both slots and Fields(), so it must equal
      // the field's position there. The string may be popped at once because the name table still
      // refers to it.
      keys.Add(lua_topointer(L_, -1), f.index);
      lua_pop(L_, 1);
    }
    keys.Finish();
    return keys;
  }

  // Works as FieldKeys does, for the value names of an enum; Find then yields a position in
  // Values(), not the enum number.
  const NameKeyIndex& ValueKeys(const EnumType& type) {
    NameKeyIndex& keys = type.NameKeys();
    if (keys.Ready()) return keys;
    const auto& values = type.Values();
    keys.Begin(values.size());
    for (size_t i = 0; i < values.size(); ++i) {
      lua_rawgeti(L_, names_, values[i].nameSlot);
      keys.Add(lua_topointer(L_, -1), static_cast<int>(i));
      lua_pop(L_, 1);
    }
    keys.Finish();
    return keys;
  }

  [[noreturn]] void TypeError(const char* expected, const Field& f, int value) {
    throw CodecError(std::string(expected) + " expected for " + std::string(FieldTypeName(f.type)) +
                     " field, got " + LuaTypeName(L_, value));
  }

  void WriteField(const Field& f, int value, int luaType, int depth) {
    if (f.IsMap())
      Map(f, value, depth);
    else if (f.IsRepeated())
      Repeated(f, value, depth);
    else
      Single(f, value, luaType, !f.explicitPresence && !options_.encodeDefaults, depth);
  }

  void Repeated(const Field& f, int value, int depth) {
    if (!lua_istable(L_, value)) TypeError("table", f, value);
    if (f.packed) {
      // Taken before the tag, so that an empty list can be removed without trace, tag and length
      // included.
      const size_t start = out_.Size();
      out_.PutTag(f.number, WireType::LengthDelimited);
      const size_t mark = out_.BeginLength();
      const int top = lua_gettop(L_) + 1;
      int count = 0;
      for (int i = 1;; ++i) {
        lua_rawgeti(L_, value, i);
        const int luaType = lua_type(L_, top);
        // A list ends at its first nil: {1, nil, 3} writes only the 1.
        if (luaType == LUA_TNIL) break;
        bool nonZero = false;
        // The zero flag is ignored, as zeros in a list count as elements. When NumberBare returns
        // false it has written nothing, so Bare can start at the same place.
        if (luaType != LUA_TNUMBER || !NumberBare(f.type, lua_tonumber(L_, top), nonZero))
          Element(i, [&] { Bare(f, top, luaType); });
        lua_settop(L_, top - 1);
        ++count;
      }
      lua_settop(L_, top - 1);
      if (count == 0)
        out_.Truncate(start);
      else
        out_.EndLength(mark);
      return;
    }
    for (int i = 1;; ++i) {
      lua_rawgeti(L_, value, i);
      if (lua_isnil(L_, -1)) break;
      const int top = lua_gettop(L_);
      Element(i, [&] { Single(f, top, lua_type(L_, top), false, depth); });
      lua_pop(L_, 1);
    }
    // Removes the nil that ended the loop.
    lua_pop(L_, 1);
  }

  template <class Body>
  void Element(int i, Body&& body) {
    // Positions count from 1, as in Lua, so a fault in the second element is reported under "[2]".
    try {
      body();
    } catch (const CodecError& e) {
      e.RethrowWithin("[" + std::to_string(i) + "]");
    }
  }

  void Map(const Field& f, int value, int depth) {
    if (!lua_istable(L_, value)) TypeError("table", f, value);
    const MessageType& entry = *f.message;
    const Field& key = *entry.MapKey();
    const Field& item = *entry.MapValue();
    lua_pushnil(L_);
    while (lua_next(L_, value) != 0) {
      // The key is at top - 1 and the value at top. The key must stay unchanged, because the next
      // lua_next call continues from it.
      const int top = lua_gettop(L_);
      out_.PutTag(f.number, WireType::LengthDelimited);
      const size_t mark = out_.BeginLength();
      try {
        // An entry is a message of its own on the wire, written here without calling Message,
        // hence depth + 1. A message held as the value is thus two levels below the map's owner.
        // Zero keys and values are written too.
        Single(key, top - 1, lua_type(L_, top - 1), false, depth + 1);
        Single(item, top, lua_type(L_, top), false, depth + 1);
      } catch (const CodecError& e) {
        e.RethrowWithin("[" + KeyText(top - 1) + "]");
      }
      out_.EndLength(mark);
      // Drops the value and leaves the key for lua_next.
      lua_pop(L_, 1);
    }
  }

  std::string KeyText(int index) {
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
        return LuaTypeName(L_, index);
    }
  }

  // One value with its tag; implicit-presence zeros are left out when skipZero.
  void Single(const Field& f, int value, int luaType, bool skipZero, int depth) {
    switch (f.type) {
      case FieldType::Message: {
        if (luaType != LUA_TTABLE) TypeError("table", f, value);
        out_.PutTag(f.number, WireType::LengthDelimited);
        const size_t mark = out_.BeginLength();
        // An empty table still yields a tag and a length of zero, so a message that is present but
        // empty differs from an absent one. The length is only known afterwards, which is why
        // EndLength gets the mark.
        Message(*f.message, value, depth + 1);
        out_.EndLength(mark);
        return;
      }
      case FieldType::Group:
        if (luaType != LUA_TTABLE) TypeError("table", f, value);
        // A group carries no length; an end tag with the same field number closes it.
        out_.PutTag(f.number, WireType::StartGroup);
        Message(*f.message, value, depth + 1);
        out_.PutTag(f.number, WireType::EndGroup);
        return;
      case FieldType::String:
      case FieldType::Bytes: {
        if (luaType != LUA_TSTRING && luaType != LUA_TNUMBER) TypeError("string", f, value);
        // Converting a number in place would disturb map traversal, so numbers go via a copy.
        const bool copy = luaType == LUA_TNUMBER;
        if (copy) lua_pushvalue(L_, value);
        size_t size = 0;
        const char* data = lua_tolstring(L_, copy ? -1 : value, &size);
        // Numbers are accepted as their Lua text, so 12 is written as the two characters "12" and
        // never counts as empty.
        if (!(skipZero && size == 0)) {
          out_.PutTag(f.number, WireType::LengthDelimited);
          out_.PutBytes({data, size});
        }
        // The copy has to stay on the stack until PutBytes is done, as data points into the string
        // it holds.
        if (copy) lua_pop(L_, 1);
        return;
      }
      default: {
        const size_t start = out_.Size();
        out_.PutTag(f.number, WireTypeOf(f.type));
        // Bare comes first in the condition because it does the writing. Truncate then removes tag
        // and value together.
        if (!Bare(f, value, luaType) && skipZero) out_.Truncate(start);
        return;
      }
    }
  }

  // The usual case without the general path's checks: a number that fits the field exactly
  // (an integer in range for integer kinds). Writes it without its tag and tells whether it
  // is non-zero; false, having written nothing, for everything else (fractions, numbers out
  // of range, kinds that take no numbers), which the general path converts or refuses.
  bool NumberBare(FieldType type, double number, bool& nonZero) {
    switch (type) {
      case FieldType::Double: {
        // Zero is judged by bit pattern, so -0.0 counts as non-zero and is kept rather than being
        // dropped as a default.
        const auto bits = std::bit_cast<uint64_t>(number);
        out_.PutFixed64(bits);
        nonZero = bits != 0;
        return true;
      }
      case FieldType::Float: {
        // Judged after narrowing: 1e-50 becomes 0.0f and is treated as zero.
        const auto bits = std::bit_cast<uint32_t>(static_cast<float>(number));
        out_.PutFixed32(bits);
        nonZero = bits != 0;
        return true;
      }
      case FieldType::Bool:
        nonZero = number != 0;
        out_.PutVarint(nonZero ? 1 : 0);
        return true;
      case FieldType::String:
      case FieldType::Bytes:
      case FieldType::Message:
      case FieldType::Group:
        return false;
      default:
        break;
    }
    // Written as a negated range test so that NaN, for which both comparisons are false, is
    // refused too. The upper bound is exclusive because 2^63 does not fit int64_t and the cast
    // below would be undefined.
    if (!(number >= -9223372036854775808.0 && number < 9223372036854775808.0)) return false;
    const auto v = static_cast<int64_t>(number);
    // The round trip exposes fractions: 2.5 becomes 2, which differs, and goes to the general
    // path.
    if (static_cast<double>(v) != number) return false;
    const bool int32 = v >= INT32_MIN && v <= INT32_MAX;
    nonZero = v != 0;
    switch (type) {
      case FieldType::Int32:
      case FieldType::Enum:
        if (!int32) return false;
        // Negative values are sign-extended to 64 bits, as the wire format asks even of 32-bit
        // kinds, so -1 takes ten bytes.
        out_.PutVarint(static_cast<uint64_t>(v));
        return true;
      case FieldType::Int64:
        out_.PutVarint(static_cast<uint64_t>(v));
        return true;
      case FieldType::Uint32:
        if (v < 0 || v > UINT32_MAX) return false;
        out_.PutVarint(static_cast<uint64_t>(v));
        return true;
      case FieldType::Uint64:
        // Values from 2^63 up were already turned away by the range test above and reach the field
        // by the general path.
        if (v < 0) return false;
        out_.PutVarint(static_cast<uint64_t>(v));
        return true;
      case FieldType::Sint32: {
        if (!int32) return false;
        const auto n = static_cast<int32_t>(v);
        // Zigzag puts the sign in the lowest bit so that small negatives stay short: 3 becomes 6,
        // and -3 becomes 0xFFFFFFFA ^ 0xFFFFFFFF = 5.
        out_.PutVarint((static_cast<uint32_t>(n) << 1) ^ static_cast<uint32_t>(n >> 31));
        return true;
      }
      case FieldType::Sint64:
        out_.PutVarint((static_cast<uint64_t>(v) << 1) ^ static_cast<uint64_t>(v >> 63));
        return true;
      case FieldType::Fixed32:
        if (v < 0 || v > UINT32_MAX) return false;
        out_.PutFixed32(static_cast<uint32_t>(v));
        return true;
      case FieldType::Sfixed32:
        if (!int32) return false;
        out_.PutFixed32(static_cast<uint32_t>(static_cast<int32_t>(v)));
        return true;
      case FieldType::Fixed64:
        if (v < 0) return false;
        out_.PutFixed64(static_cast<uint64_t>(v));
        return true;
      case FieldType::Sfixed64:
        out_.PutFixed64(static_cast<uint64_t>(v));
        return true;
      default:
        return false;
    }
  }

  // A scalar without its tag, as packed runs hold them; returns whether it is non-zero.
  bool Bare(const Field& f, int value, int luaType) {
    // Covers the same kinds as NumberBare but takes the Lua types that one never sees, such as
    // strings and cdata, and throws where the value cannot be used. Both must produce the same
    // bytes for the same number.
    switch (f.type) {
      case FieldType::Int32: {
        const int64_t v = SignedValue(f, value, luaType, IntegerRange::Signed32());
        out_.PutVarint(static_cast<uint64_t>(v));
        return v != 0;
      }
      case FieldType::Int64: {
        const int64_t v = SignedValue(f, value, luaType, IntegerRange::Signed64());
        out_.PutVarint(static_cast<uint64_t>(v));
        return v != 0;
      }
      case FieldType::Sint32: {
        const auto v =
            static_cast<int32_t>(SignedValue(f, value, luaType, IntegerRange::Signed32()));
        out_.PutVarint((static_cast<uint32_t>(v) << 1) ^ static_cast<uint32_t>(v >> 31));
        return v != 0;
      }
      case FieldType::Sint64: {
        const int64_t v = SignedValue(f, value, luaType, IntegerRange::Signed64());
        out_.PutVarint((static_cast<uint64_t>(v) << 1) ^ static_cast<uint64_t>(v >> 63));
        return v != 0;
      }
      case FieldType::Uint32:
      case FieldType::Uint64: {
        const uint64_t v = UnsignedValue(
            f, value, luaType,
            f.type == FieldType::Uint32 ? IntegerRange::Unsigned32() : IntegerRange::Unsigned64());
        out_.PutVarint(v);
        return v != 0;
      }
      case FieldType::Fixed32: {
        const uint64_t v = UnsignedValue(f, value, luaType, IntegerRange::Unsigned32());
        out_.PutFixed32(static_cast<uint32_t>(v));
        return v != 0;
      }
      case FieldType::Fixed64: {
        const uint64_t v = UnsignedValue(f, value, luaType, IntegerRange::Unsigned64());
        out_.PutFixed64(v);
        return v != 0;
      }
      case FieldType::Sfixed32: {
        const int64_t v = SignedValue(f, value, luaType, IntegerRange::Signed32());
        out_.PutFixed32(static_cast<uint32_t>(static_cast<int32_t>(v)));
        return v != 0;
      }
      case FieldType::Sfixed64: {
        const int64_t v = SignedValue(f, value, luaType, IntegerRange::Signed64());
        out_.PutFixed64(static_cast<uint64_t>(v));
        return v != 0;
      }
      case FieldType::Bool: {
        bool v = false;
        if (luaType == LUA_TBOOLEAN)
          v = lua_toboolean(L_, value);
        else if (luaType == LUA_TNUMBER)
          v = lua_tonumber(L_, value) != 0;
        else
          TypeError("boolean", f, value);
        out_.PutVarint(v ? 1 : 0);
        return v;
      }
      case FieldType::Float: {
        const auto bits = std::bit_cast<uint32_t>(static_cast<float>(RealValue(f, value, luaType)));
        out_.PutFixed32(bits);
        return bits != 0;
      }
      case FieldType::Double: {
        const auto bits = std::bit_cast<uint64_t>(RealValue(f, value, luaType));
        out_.PutFixed64(bits);
        return bits != 0;
      }
      case FieldType::Enum: {
        const int32_t v = EnumNumber(f, value, luaType);
        out_.PutVarint(static_cast<uint64_t>(static_cast<int64_t>(v)));
        return v != 0;
      }
      default:
        // TypeError does not return, so this branch needs no result.
        TypeError("scalar", f, value);
    }
  }

  double RealValue(const Field& f, int value, int luaType) {
    if (luaType == LUA_TNUMBER) return lua_tonumber(L_, value);
    if (luaType == LUA_TSTRING) {
      size_t size = 0;
      const char* text = lua_tolstring(L_, value, &size);
      char* end = nullptr;
      const double parsed = std::strtod(text, &end);
      // The whole text must be consumed: "1.5" passes, while "1.5x", an empty string or one with
      // an embedded zero byte falls through to the error.
      if (size > 0 && end == text + size) return parsed;
    }
    TypeError("number", f, value);
  }

  int64_t SignedValue(const Field& f, int value, int luaType, IntegerRange range) const {
    // The reader returns the value's 64-bit two's complement pattern, which the cast turns back
    // into a signed number.
    return static_cast<int64_t>(integers_.Read(value, luaType, f.type, range));
  }

  uint64_t UnsignedValue(const Field& f, int value, int luaType, IntegerRange range) const {
    return integers_.Read(value, luaType, f.type, range);
  }

  int32_t EnumNumber(const Field& f, int value, int luaType) {
    if (luaType == LUA_TSTRING) {
      if (f.enumType == nullptr || !f.enumType->IsDefined())
        throw CodecError("enum type '" + f.typeName + "' is not loaded");
      // A name is tried by address first, then by text, and last as an integer in text form.
      // Numbers and cdata skip all three and need not match a declared value.
      const int known = ValueKeys(*f.enumType).Find(lua_topointer(L_, value));
      if (known >= 0) return f.enumType->Values()[static_cast<size_t>(known)].number;
      size_t size = 0;
      const char* text = lua_tolstring(L_, value, &size);
      if (const EnumValue* known = f.enumType->FindByName({text, size})) return known->number;
      IntegerValue number;
      // Only tests whether the text is an integer. The result is discarded, and SignedValue below
      // reads the string again with the 32-bit range applied.
      if (!ParseIntegerText({text, size}, number))
        throw CodecError("'" + std::string(text, size) + "' is not a value of enum '" + f.typeName +
                         "'");
    }
    return static_cast<int32_t>(SignedValue(f, value, luaType, IntegerRange::Signed32()));
  }

  lua_State* L_;
  const Options& options_;
  const LuaIntegers integers_;
  WireWriter& out_;
  int names_;  // stack slot of the name table
};

}  // namespace

void LuaEncoder::Encode(lua_State* L, const Options& options, const MessageType& type, int table,
                        WireWriter& out) {
  // Turns a relative index into an absolute one before anything is pushed: -1 with five values on
  // the stack becomes 5. Pseudo-indices, at or below LUA_REGISTRYINDEX, do not move and are left
  // alone.
  if (table < 0 && table > LUA_REGISTRYINDEX) table = lua_gettop(L) + table + 1;
  // The name table is the second upvalue of the running C function, so Encode must be called from
  // within a closure that carries it there.
  lua_pushvalue(L, lua_upvalueindex(2));
  Encoder(L, options, out, lua_gettop(L)).Message(type, table, 0);
  lua_pop(L, 1);
}

}  // namespace quill::lua::pb
