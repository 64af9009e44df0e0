/*
 * Turns decoded integers, enum numbers and field defaults into Lua values, one new stack entry per
 * push. The option modes pick the form, so the same field can reach a script as a number, text or
 * cdata. PushDefault sends 64-bit and enum fields through the same pushes as decoded values, so
 * defaults follow the same options. The cdata path works only inside a module function, since it
 * reaches its cache through upvalue 1.
 */
#include "lua/pb/LuaValues.h"

#include "lua/pb/CodecError.h"
#include "lua/pb/EmbeddedPbLua.h"
#include "lua/pb/EnumType.h"
#include "lua/pb/IntegerText.h"
#include "lua/pb/ModuleState.h"

namespace quill::lua::pb {

namespace {

constexpr int64_t kExactLimit = int64_t{1} << 53;  // every integer up to here is an exact double

void PushText(lua_State* L, IntegerValue value, bool hex) {
  const std::string text = FormatIntegerText(value, hex);
  lua_pushlstring(L, text.data(), text.size());
}

// Negating in unsigned arithmetic keeps INT64_MIN defined: its magnitude comes out as 2^63, which
// int64_t cannot hold.
IntegerValue FromSigned(int64_t v) {
  return v < 0 ? IntegerValue{true, uint64_t{0} - static_cast<uint64_t>(v)}
               : IntegerValue{false, static_cast<uint64_t>(v)};
}

}  // namespace

void LuaValues::PushInt64(int64_t value) const {
  switch (options_.int64) {
    case Int64Mode::Number:
      // Past 2^53 a double starts to skip integers: 2^53 + 1 would arrive as 2^53, so such values
      // go out as text.
      if (value >= -kExactLimit && value <= kExactLimit)
        lua_pushnumber(L_, static_cast<lua_Number>(value));
      else
        PushText(L_, FromSigned(value), false);
      return;
    case Int64Mode::String:
    case Int64Mode::HexString:
      // The string modes still give plain numbers for whatever fits either 32-bit type,
      // -2147483648 to 4294967295; 4294967296 already becomes text.
      if (value >= INT32_MIN && value <= UINT32_MAX)
        lua_pushnumber(L_, static_cast<lua_Number>(value));
      else
        PushText(L_, FromSigned(value), options_.int64 == Int64Mode::HexString);
      return;
    case Int64Mode::Cdata:
      PushCdata(static_cast<uint64_t>(value), false);
      return;
  }
}

void LuaValues::PushUint64(uint64_t value) const {
  switch (options_.int64) {
    case Int64Mode::Number:
      if (value <= static_cast<uint64_t>(kExactLimit))
        lua_pushnumber(L_, static_cast<lua_Number>(value));
      else
        PushText(L_, {false, value}, false);
      return;
    case Int64Mode::String:
    case Int64Mode::HexString:
      if (value <= UINT32_MAX)
        lua_pushnumber(L_, static_cast<lua_Number>(value));
      else
        PushText(L_, {false, value}, options_.int64 == Int64Mode::HexString);
      return;
    case Int64Mode::Cdata:
      PushCdata(value, true);
      return;
  }
}

void LuaValues::PushCdata(uint64_t bits, bool isUnsigned) const {
  ModuleState::PushEnvSlot(L_, ModuleState::CdataMaker);
  if (lua_isnil(L_, -1)) {
    lua_pop(L_, 1);
    // The chunk's single result is the maker function. If loading or running fails, one error
    // message is left, popped before the throw so that the stack is as it was.
    if (luaL_loadbuffer(L_, EmbeddedPbLua::Int64Cdata.data(), EmbeddedPbLua::Int64Cdata.size(),
                        "=pb.int64") != 0 ||
        lua_pcall(L_, 0, 1, 0) != 0) {
      lua_pop(L_, 1);
      throw CodecError("int64_as_cdata needs LuaJIT's ffi module");
    }
    lua_getfenv(L_, lua_upvalueindex(1));
    // Caches a copy; after the pop below the maker is on top again, just as when the slot was
    // already filled.
    lua_pushvalue(L_, -2);
    lua_rawseti(L_, -2, ModuleState::CdataMaker);
    lua_pop(L_, 1);
  }
  // A double cannot carry 64 bits exactly, so the halves travel apart: 2^32 + 5 goes as 1 and 5.
  lua_pushnumber(L_, static_cast<lua_Number>(bits >> 32));
  lua_pushnumber(L_, static_cast<lua_Number>(bits & 0xffffffffu));
  lua_pushboolean(L_, isUnsigned);
  lua_call(L_, 3, 1);
}

void LuaValues::PushEnum(const EnumType* type, int32_t number) const {
  // A number the type does not name, or a null type, falls through to the plain number even in
  // Name mode.
  if (options_.enums == EnumMode::Name && type != nullptr) {
    if (const EnumValue* value = type->FindByNumber(number)) {
      PushName(value->nameSlot);
      return;
    }
  }
  lua_pushnumber(L_, number);
}

void LuaValues::PushDefault(const Field& field) const {
  const DefaultValue& d = field.defaultValue;
  switch (field.type) {
    case FieldType::Int32:
    case FieldType::Sint32:
    case FieldType::Sfixed32:
    case FieldType::Uint32:
    case FieldType::Fixed32:
      lua_pushnumber(L_, static_cast<lua_Number>(d.integer));
      return;
    case FieldType::Int64:
    case FieldType::Sint64:
    case FieldType::Sfixed64:
      PushInt64(d.integer);
      return;
    case FieldType::Uint64:
    case FieldType::Fixed64:
      PushUint64(static_cast<uint64_t>(d.integer));
      return;
    case FieldType::Float:
    case FieldType::Double:
      lua_pushnumber(L_, d.real);
      return;
    case FieldType::Bool:
      lua_pushboolean(L_, d.boolean);
      return;
    case FieldType::String:
    case FieldType::Bytes:
      lua_pushlstring(L_, d.text.data(), d.text.size());
      return;
    case FieldType::Enum: {
      const EnumType* type =
          field.enumType != nullptr && field.enumType->IsDefined() ? field.enumType : nullptr;
      if (!d.declared) {
        // proto3 enums start at zero; proto2 ones default to their first value.
        PushEnum(type,
                 type != nullptr && !type->Values().empty() ? type->Values().front().number : 0);
        return;
      }
      const EnumValue* value = type != nullptr ? type->FindByName(d.text) : nullptr;
      // A default name that cannot be resolved is pushed as its own text, whatever the enum mode.
      if (value == nullptr)
        lua_pushlstring(L_, d.text.data(), d.text.size());
      else
        PushEnum(type, value->number);
      return;
    }
    case FieldType::Message:
    case FieldType::Group:
      lua_pushnil(L_);
      return;
  }
}

}  // namespace quill::lua::pb
