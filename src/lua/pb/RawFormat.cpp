/*
 * Packs Lua arguments into wire bytes, and unpacks bytes into Lua values, as directed by a string
 * of one-letter formats. Pack walks the format with one argument per value letter, while
 * parentheses open and close length-prefixed groups whose long prefixes are put in by a final
 * pass. Unpack steps an Unpacker through the format; it reads from the caller's RawView and moves
 * its position, so a later call with the same view goes on where this one stopped. Faults in the
 * format or the values are thrown as CodecError.
 */
#include "lua/pb/RawFormat.h"

#include "lua/pb/CodecError.h"
#include "lua/pb/LuaIntegers.h"
#include "lua/pb/LuaValues.h"
#include "lua/pb/WireReader.h"

#include <algorithm>
#include <bit>
#include <cstdlib>
#include <string>
#include <vector>

namespace quill::lua::pb {

namespace {

enum class Encoding { Varint, Zigzag32, Zigzag64, Fixed32, Fixed64 };

struct IntegerLetter {
  char letter;
  FieldType kind;  // named in error messages
  IntegerRange range;
  Encoding encoding;
};

// Drives packing only: Unpacker::Read has its own switch, so a new integer letter must be added
// there and to the letter lists in both error messages as well. Letters may share an encoding and
// differ only in the range they accept, as 'i' and 'u' do.
constexpr IntegerLetter kIntegerLetters[] = {
    {'v', FieldType::Uint64, IntegerRange::Raw64(), Encoding::Varint},
    {'d', FieldType::Fixed32, IntegerRange::Raw32(), Encoding::Fixed32},
    {'q', FieldType::Fixed64, IntegerRange::Raw64(), Encoding::Fixed64},
    {'i', FieldType::Int32, IntegerRange::Signed32(), Encoding::Varint},
    {'j', FieldType::Sint32, IntegerRange::Signed32(), Encoding::Zigzag32},
    {'u', FieldType::Uint32, IntegerRange::Unsigned32(), Encoding::Varint},
    {'x', FieldType::Fixed32, IntegerRange::Unsigned32(), Encoding::Fixed32},
    {'y', FieldType::Sfixed32, IntegerRange::Signed32(), Encoding::Fixed32},
    {'I', FieldType::Int64, IntegerRange::Signed64(), Encoding::Varint},
    {'J', FieldType::Sint64, IntegerRange::Signed64(), Encoding::Zigzag64},
    {'U', FieldType::Uint64, IntegerRange::Unsigned64(), Encoding::Varint},
    {'X', FieldType::Fixed64, IntegerRange::Unsigned64(), Encoding::Fixed64},
    {'Y', FieldType::Sfixed64, IntegerRange::Signed64(), Encoding::Fixed64},
};

// Null means the letter is not an integer one; Pack and PackValue then go on to the letters b, f,
// F, s and c.
const IntegerLetter* FindIntegerLetter(char letter) {
  for (const IntegerLetter& entry : kIntegerLetters)
    if (entry.letter == letter) return &entry;
  return nullptr;
}

std::string Where(char letter, const std::string& what) {
  return std::string("'") + letter + "' " + what;
}

void PutInteger(WireWriter& out, Encoding encoding, uint64_t bits) {
  switch (encoding) {
    case Encoding::Varint:
      out.PutVarint(bits);
      return;
    case Encoding::Zigzag32: {
      const auto v = static_cast<uint32_t>(bits);
      // Zigzag folds the sign into the lowest bit so that small negatives stay short: -1 becomes
      // 1, 1 becomes 2, -2 becomes 3. The 32-bit form must work on the truncated value, or the
      // sign would be looked for in bit 63.
      out.PutVarint((v << 1) ^ (0u - (v >> 31)));
      return;
    }
    case Encoding::Zigzag64:
      out.PutVarint((bits << 1) ^ (uint64_t{0} - (bits >> 63)));
      return;
    case Encoding::Fixed32:
      out.PutFixed32(static_cast<uint32_t>(bits));
      return;
    case Encoding::Fixed64:
      out.PutFixed64(bits);
      return;
  }
}

double RealArgument(lua_State* L, int index) {
  if (lua_type(L, index) == LUA_TNUMBER) return lua_tonumber(L, index);
  if (lua_type(L, index) == LUA_TSTRING) {
    size_t size = 0;
    const char* text = lua_tolstring(L, index, &size);
    char* end = nullptr;
    const double parsed = std::strtod(text, &end);
    // The whole string has to be the number: "1.5x" stops early and the empty string has no size,
    // so both end in the error below.
    if (size > 0 && end == text + size) return parsed;
  }
  throw CodecError(std::string("number expected, got ") + luaL_typename(L, index));
}

// The view points into Lua's own string, so it holds only while the argument stays on the stack.
// For a number, lua_tolstring converts the stack slot itself, which keeps that text alive too.
std::string_view BytesArgument(lua_State* L, int index) {
  const int type = lua_type(L, index);
  if (type != LUA_TSTRING && type != LUA_TNUMBER)
    throw CodecError(std::string("string expected, got ") + luaL_typename(L, index));
  size_t size = 0;
  const char* data = lua_tolstring(L, index, &size);  // a number argument becomes its text
  return {data, size};
}

void PackValue(lua_State* L, const LuaIntegers& integers, char letter, int index, WireWriter& out) {
  if (const IntegerLetter* entry = FindIntegerLetter(letter)) {
    PutInteger(out, entry->encoding,
               integers.Read(index, lua_type(L, index), entry->kind, entry->range));
    return;
  }
  switch (letter) {
    case 'b':
      // Numbers are tested here because lua_toboolean counts 0 as true in Lua, while this letter
      // packs it as false.
      if (lua_type(L, index) == LUA_TNUMBER)
        out.PutVarint(lua_tonumber(L, index) != 0 ? 1 : 0);
      else if (lua_type(L, index) == LUA_TBOOLEAN)
        out.PutVarint(lua_toboolean(L, index) ? 1 : 0);
      else
        throw CodecError(std::string("boolean expected, got ") + luaL_typename(L, index));
      return;
    case 'f':
      out.PutFixed32(std::bit_cast<uint32_t>(static_cast<float>(RealArgument(L, index))));
      return;
    case 'F':
      out.PutFixed64(std::bit_cast<uint64_t>(RealArgument(L, index)));
      return;
    case 's':
      out.PutBytes(BytesArgument(L, index));
      return;
    case 'c':
      out.PutRaw(BytesArgument(L, index));
      return;
    default:
      return;  // Pack checks the letter first
  }
}

int64_t ExtraInteger(lua_State* L, int index, char letter) {
  if (lua_type(L, index) != LUA_TNUMBER)
    throw CodecError(Where(letter, "needs a number as argument #" + std::to_string(index) +
                                       ", got " + luaL_typename(L, index)));
  const double number = lua_tonumber(L, index);
  // Written as a negated test so that NaN, which fails both comparisons, is refused too. The limit
  // of 2^53 either way keeps the cast below defined and leaves room for '+' to add a position
  // without overflow. Fractions are cut toward zero: 2.7 counts as 2.
  if (!(number >= -9007199254740992.0 && number <= 9007199254740992.0))
    throw CodecError(Where(letter, "needs a finite number"));
  return static_cast<int64_t>(number);
}

// Holds the view by reference, so each completed step is at once visible to the caller, even if a
// later letter throws.
class Unpacker {
 public:
  Unpacker(lua_State* L, const Options& options, std::string_view data, RawView& view)
      : L_(L), values_(L, options), data_(data), view_(view) {}

  // Pushes one value, or moves the position; returns the count pushed.
  int Step(char letter, int& extra) {
    switch (letter) {
      case '@':
        lua_pushnumber(L_, static_cast<lua_Number>(view_.pos + 1));
        return 1;
      case '*':
        // Scripts count positions from 1 and the view from 0: an argument of 1 moves to offset 0.
        MoveTo(ExtraInteger(L_, extra++, letter) - 1, letter);
        return 0;
      case '+':
        MoveTo(static_cast<int64_t>(view_.pos) + ExtraInteger(L_, extra++, letter), letter);
        return 0;
      default:
        break;
    }
    // The reader is bounded by the view's end, which may come before the end of the data. The
    // view's position moves only after a complete read, so a failed one leaves it at the start of
    // that value, the position the error names.
    WireReader reader(data_.data(), data_.data() + view_.pos, data_.data() + view_.end);
    const bool complete = Read(reader, letter, extra);
    if (!complete)
      throw CodecError(
          Where(letter, "finds no complete value at position " + std::to_string(view_.pos + 1)));
    view_.pos = reader.Offset();
    return 1;
  }

 private:
  void MoveTo(int64_t offset, char letter) {
    // The end itself is allowed, as the place after the last byte: a view of offsets 0 to 5
    // accepts positions 1 to 6.
    if (offset < static_cast<int64_t>(view_.begin) || offset > static_cast<int64_t>(view_.end))
      throw CodecError(Where(letter, "moves to position " + std::to_string(offset + 1) +
                                         ", outside " + std::to_string(view_.begin + 1) + ".." +
                                         std::to_string(view_.end + 1)));
    view_.pos = static_cast<size_t>(offset);
  }

  // Pushes exactly one value on true and nothing on false, which means the bytes ran out or were
  // malformed; Step relies on this for its count.
  bool Read(WireReader& reader, char letter, int& extra) {
    uint64_t v64 = 0;
    uint32_t v32 = 0;
    std::string_view bytes;
    switch (letter) {
      case 'v':
      case 'I':
        if (!reader.ReadVarint(v64)) return false;
        values_.PushInt64(static_cast<int64_t>(v64));
        return true;
      case 'U':
        if (!reader.ReadVarint(v64)) return false;
        values_.PushUint64(v64);
        return true;
      case 'J':
        if (!reader.ReadVarint(v64)) return false;
        // Undoes zigzag: 3 gives 1 flipped by all ones, which is -2, and 4 gives 2 unchanged.
        values_.PushInt64(static_cast<int64_t>((v64 >> 1) ^ (uint64_t{0} - (v64 & 1))));
        return true;
      case 'i':
        if (!reader.ReadVarint(v64)) return false;
        // Keeps the low 32 bits, so a negative int32 sign-extended to a 64-bit varint comes back
        // as the same negative number.
        lua_pushnumber(L_, static_cast<int32_t>(static_cast<uint32_t>(v64)));
        return true;
      case 'u':
        if (!reader.ReadVarint(v64)) return false;
        lua_pushnumber(L_, static_cast<uint32_t>(v64));
        return true;
      case 'j': {
        if (!reader.ReadVarint(v64)) return false;
        const auto z = static_cast<uint32_t>(v64);
        lua_pushnumber(L_, static_cast<int32_t>((z >> 1) ^ (0u - (z & 1))));
        return true;
      }
      case 'b':
        if (!reader.ReadVarint(v64)) return false;
        lua_pushboolean(L_, v64 != 0);
        return true;
      case 'd':
      case 'x':
        if (!reader.ReadFixed32(v32)) return false;
        lua_pushnumber(L_, v32);
        return true;
      case 'y':
        if (!reader.ReadFixed32(v32)) return false;
        lua_pushnumber(L_, static_cast<int32_t>(v32));
        return true;
      case 'f':
        if (!reader.ReadFixed32(v32)) return false;
        lua_pushnumber(L_, std::bit_cast<float>(v32));
        return true;
      case 'q':
      case 'Y':
        if (!reader.ReadFixed64(v64)) return false;
        values_.PushInt64(static_cast<int64_t>(v64));
        return true;
      case 'X':
        if (!reader.ReadFixed64(v64)) return false;
        values_.PushUint64(v64);
        return true;
      case 'F':
        if (!reader.ReadFixed64(v64)) return false;
        lua_pushnumber(L_, std::bit_cast<double>(v64));
        return true;
      case 's':
        if (!reader.ReadLengthDelimited(bytes)) return false;
        lua_pushlstring(L_, bytes.data(), bytes.size());
        return true;
      case 'c': {
        const int64_t count = ExtraInteger(L_, extra++, letter);
        // Must come before the cast to size_t, which would turn -1 into a huge count.
        if (count < 0) throw CodecError(Where(letter, "needs a count of 0 or more"));
        if (!reader.ReadRaw(static_cast<size_t>(count), bytes)) return false;
        lua_pushlstring(L_, bytes.data(), bytes.size());
        return true;
      }
      default:
        throw CodecError(
            Where(letter, "is not a format letter (use one of vdqscbfFijuxyIJUXY@*+)"));
    }
  }

  lua_State* L_;
  const LuaValues values_;
  std::string_view data_;
  RawView& view_;
};

}  // namespace

namespace {

// Seven bits go in each byte: 127 takes one, 128 and 300 take two.
size_t VarintSize(uint64_t value) {
  size_t size = 1;
  for (; value >= 0x80; value >>= 7) ++size;
  return size;
}

// The length prefixes of "( )" groups. Each group keeps a one-byte slot, filled when it
// closes; a body of 128 bytes or more needs a wider prefix, and widening the slot then moved
// everything after it, once per level, which made deep nesting quadratic: such slots are
// widened once the whole format is packed, in one pass.
class GroupLengths {
 public:
  void Open(WireWriter& out) { open_.push_back({out.BeginLength(), 0}); }
  void Close(WireWriter& out) {
    const Group group = open_.back();
    open_.pop_back();
    // Counts the bytes after the slot plus those that inner prefixes will still gain. With 200
    // bytes inside two nested groups, the inner slot is 1 and the size 202, so the inner length is
    // 200 and widens by 1; the outer one is 202 - 1 + 1 = 202.
    const uint64_t length = out.Size() - (group.slot + 1) + group.widening;
    size_t widening = group.widening;
    if (length < 0x80) {
      out.SetByte(group.slot, static_cast<char>(length));
    } else {
      wide_.push_back({group.slot, length});
      widening += VarintSize(length) - 1;
    }
    // Hands the parent the growth of this prefix and of all inside it, so the parent's length is
    // right before any byte moves.
    if (!open_.empty()) open_.back().widening += widening;
  }
  bool Closed() const { return open_.empty(); }

  // Puts the wide prefixes into their slots.
  void Widen(WireWriter& out) {
    if (wide_.empty()) return;
    // In the order the groups closed: inner ones first, so nesting alone is back to front.
    const auto bySlot = [](const Wide& a, const Wide& b) { return a.slot < b.slot; };
    // Slots closing as 2, 1, 0 need only a reversal. Sibling groups break that pattern, as in 1,
    // 210, 0, and need the sort.
    if (std::is_sorted(wide_.rbegin(), wide_.rend(), bySlot))
      std::reverse(wide_.begin(), wide_.end());
    else
      std::sort(wide_.begin(), wide_.end(), bySlot);
    const size_t first = wide_.front().slot;
    const std::string tail(out.View().substr(first));
    out.Truncate(first);
    size_t from = 0;
    // Copies the stretch before each slot, writes the full prefix in place of the slot's single
    // byte, and goes on after it. In the nested example, 202 and 200 take two bytes each, and 202
    // bytes become 204.
    for (const Wide& w : wide_) {
      out.PutRaw(std::string_view(tail).substr(from, w.slot - first - from));
      out.PutVarint(w.length);
      from = w.slot - first + 1;
    }
    out.PutRaw(std::string_view(tail).substr(from));
  }

 private:
  struct Group {
    size_t slot;
    size_t widening;  // the bytes the wide prefixes inside it will add
  };
  struct Wide {
    size_t slot;
    uint64_t length;
  };
  std::vector<Group> open_;
  std::vector<Wide> wide_;
};

}  // namespace

void RawFormat::Pack(lua_State* L, const Options& options, std::string_view format, int first,
                     WireWriter& out) {
  const LuaIntegers integers(L, options.strictIntegers);
  GroupLengths groups;
  int index = first;
  for (const char letter : format) {
    if (letter == ' ') continue;
    if (letter == '(') {
      groups.Open(out);
      continue;
    }
    if (letter == ')') {
      if (groups.Closed()) throw CodecError("')' closes no '('");
      groups.Close(out);
      continue;
    }
    // Checked before the argument is looked at, so a wrong letter is reported as such even when no
    // value was passed for it.
    if (FindIntegerLetter(letter) == nullptr &&
        std::string_view("bfFsc").find(letter) == std::string_view::npos)
      throw CodecError(
          Where(letter, "is not a format letter (use one of vdqscbfFijuxyIJUXY and ( ))"));
    if (lua_isnone(L, index))
      throw CodecError(Where(letter, "has no value (argument #" + std::to_string(index) + ")"));
    try {
      PackValue(L, integers, letter, index, out);
    } catch (const CodecError& e) {
      // Adds the letter and argument number, which the value readers do not know.
      throw CodecError(Where(letter, "(argument #" + std::to_string(index) + "): " + e.what()));
    }
    ++index;
  }
  if (!groups.Closed()) throw CodecError("'(' is not closed by ')'");
  // Only now are all slots and lengths final; widening earlier would shift the slots of groups
  // still open.
  groups.Widen(out);
}

int RawFormat::Unpack(lua_State* L, const Options& options, std::string_view format, int extra,
                      std::string_view data, RawView& view) {
  Unpacker unpacker(L, options, data, view);
  int count = 0;
  for (const char letter : format) {
    if (letter == ' ') continue;
    // Each letter leaves at most one value, but int64 cdata briefly needs four slots: the maker
    // and its three arguments.
    if (!lua_checkstack(L, 4)) throw CodecError("too many values for one call");
    count += unpacker.Step(letter, extra);
  }
  return count;
}

}  // namespace quill::lua::pb
