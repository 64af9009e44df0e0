// pb.load, pb.loadfile, pb.clear and the questions scripts ask about loaded types.
#include "lua/pb/DescriptorLoader.h"
#include "lua/pb/GeneratedCodecs.h"
#include "lua/pb/LuaPbApi.h"
#include "lua/pb/LuaValues.h"
#include "lua/pb/ModuleState.h"
#include "lua/pb/StackGuard.h"

#include <fstream>
#include <iterator>
#include <sstream>
#include <string>

namespace quill::lua::pb::api {

namespace {

// 64 MiB, or 67108864 bytes; a file of exactly this size is still accepted.
constexpr std::streamoff kMaxSchemaFile = 64 << 20;

// The shared path of pb.load, pb.loadfile and the protoc loader. Pushes true, or false and a
// message, and returns how many values it pushed, so a bad schema reaches the script as a result
// and not as a raised error.
int LoadBytes(lua_State* L, std::string_view bytes) {
  ModuleState& state = ModuleState::FromUpvalue(L);
  // Checked before the registry is touched, so a load attempted from inside an encode or decode
  // leaves the types in use as they are.
  if (state.Busy()) {
    lua_pushboolean(L, 0);
    lua_pushliteral(L, "pb.load: cannot load while a message is being encoded or decoded");
    return 2;
  }
  const std::string error = DescriptorLoader(state.Registry()).Load(bytes);
  if (!error.empty()) {
    lua_pushboolean(L, 0);
    lua_pushfstring(L, "pb.load: %s", error.c_str());
    return 2;
  }
  // Reached only when the loader reported no error. Names, default tables and generated codecs
  // kept from before may not match the new types, so they are synced or dropped before the script
  // can use the schema.
  state.SyncNames(L);
  state.ForgetDefaults(L);
  GeneratedCodecs::Forget(L);
  lua_pushboolean(L, 1);
  return 1;
}

// Reads the whole file into out. On failure it returns false with error set, and the caller adds
// the function name in front.
bool ReadFile(const char* path, std::string& out, std::string& error) {
  // Opening at the end lets tellg give the size before anything is allocated.
  std::ifstream in(path, std::ios::binary | std::ios::ate);
  if (!in) {
    error = std::string("cannot open '") + path + "'";
    return false;
  }
  const std::streamoff size = in.tellg();
  // tellg gives -1 when it fails, which the first test catches before the cast to size_t.
  if (size < 0 || size > kMaxSchemaFile) {
    error = std::string("'") + path + "' is not a descriptor set of a usable size";
    return false;
  }
  out.resize(static_cast<size_t>(size));
  // The stream still stands at the end from the size query, so it must go back before reading.
  in.seekg(0);
  // A read that ends early, say because the file shrank meanwhile, sets the fail state and is
  // reported instead of returning a half-filled buffer.
  if (!in.read(out.data(), size)) {
    error = std::string("cannot read '") + path + "'";
    return false;
  }
  return true;
}

// The packed flag counts only for repeated fields, where "packed" replaces "repeated".
const char* LabelName(const Field& f) {
  switch (f.label) {
    case Label::Required:
      return "required";
    case Label::Repeated:
      return f.packed ? "packed" : "repeated";
    default:
      return "optional";
  }
}

// name, number, type, default, label[, oneof name]
int PushFieldInfo(lua_State* L, const MessageType& owner, const Field& f) {
  // A negative oneof index means the field belongs to none, and then the sixth result is left out.
  // The guard is given the same count that is returned.
  const int pushed = f.oneof < 0 ? 5 : 6;
  StackGuard guard(L, pushed);
  lua_pushlstring(L, f.name.data(), f.name.size());
  lua_pushnumber(L, f.number);
  // Fields that name a message or enum type report that name; the others report the name of their
  // kind.
  if (f.typeName.empty()) {
    const auto kind = FieldTypeName(f.type);
    lua_pushlstring(L, kind.data(), kind.size());
  } else {
    lua_pushlstring(L, f.typeName.data(), f.typeName.size());
  }
  // Without a declared default a nil is pushed, which keeps the label in fifth place.
  if (f.defaultValue.declared)
    LuaValues(L, ModuleState::FromUpvalue(L).CodecOptions()).PushDefault(f);
  else
    lua_pushnil(L);
  lua_pushstring(L, LabelName(f));
  if (f.oneof >= 0) {
    const std::string& oneof = owner.Oneofs()[static_cast<size_t>(f.oneof)];
    lua_pushlstring(L, oneof.data(), oneof.size());
  }
  return pushed;
}

// A Lua number is looked up as a field number, anything else as a name. The string "1" is
// therefore a name, not field 1.
const Field* FindField(lua_State* L, const MessageType& type, int index) {
  if (lua_type(L, index) == LUA_TNUMBER) {
    const lua_Number number = lua_tonumber(L, index);
    // Numbers outside 1..4294967295 find nothing. A fraction is cut by the cast, so 2.9 looks up
    // field 2.
    if (number < 1 || number > UINT32_MAX) return nullptr;
    return type.FindByNumber(static_cast<uint32_t>(number));
  }
  size_t size = 0;
  const char* name = luaL_checklstring(L, index, &size);
  return type.FindByName({name, size});
}

// The view points into the Lua string, so it holds only while that value stays on the stack or in
// its upvalue. A value that is neither string nor number raises an error.
std::string_view CheckName(lua_State* L, int index) {
  size_t size = 0;
  const char* name = luaL_checklstring(L, index, &size);
  return {name, size};
}

// One step of the pb.fields iterator. It looks the type up by name each time and keeps no pointer,
// so a pb.clear inside the loop ends the iteration instead of leaving a stale type behind.
int NextField(lua_State* L) {
  // upvalues: 1 state, 2 names, 3 type name, 4 next index (0-based)
  const MessageType* type =
      ModuleState::FromUpvalue(L).Registry().FindMessage(CheckName(L, lua_upvalueindex(3)));
  const auto index = static_cast<size_t>(lua_tonumber(L, lua_upvalueindex(4)));
  if (type == nullptr || index >= type->Fields().size()) return 0;
  // The next index is stored before the field is pushed, since lua_replace takes its value from
  // the top of the stack.
  lua_pushnumber(L, static_cast<lua_Number>(index + 1));
  lua_replace(L, lua_upvalueindex(4));
  return PushFieldInfo(L, *type, type->Fields()[index]);
}

// One step of the pb.types iterator. Its upvalue 1 is the list, not the module state, so it must
// not call ModuleState::FromUpvalue.
int NextType(lua_State* L) {
  // upvalues: 1 list of {full name, base name, kind}, 2 next index (1-based)
  const int index = static_cast<int>(lua_tonumber(L, lua_upvalueindex(2)));
  lua_rawgeti(L, lua_upvalueindex(1), index);
  // Reading past the last entry gives nil, and returning no values ends the for loop.
  if (lua_isnil(L, -1)) return 0;
  lua_pushnumber(L, index + 1);
  lua_replace(L, lua_upvalueindex(2));
  // The slot is kept as an absolute index because each push in the loop moves the top.
  const int entry = lua_gettop(L);
  for (int i = 1; i <= 3; ++i) lua_rawgeti(L, entry, i);
  return 3;
}

const char* KindName(TypeKind kind) {
  switch (kind) {
    case TypeKind::Enum:
      return "enum";
    case TypeKind::Map:
      return "map";
    default:
      return "message";
  }
}

}  // namespace

int Load(lua_State* L) {
  size_t size = 0;
  const char* bytes = luaL_checklstring(L, 1, &size);
  return LoadBytes(L, {bytes, size});
}

// A file that cannot be read gives false and a message, as a refused load does; only a bad path
// argument raises an error.
int LoadFile(lua_State* L) {
  const char* path = luaL_checkstring(L, 1);
  std::string bytes;
  std::string error;
  if (!ReadFile(path, bytes, error)) {
    lua_pushboolean(L, 0);
    lua_pushfstring(L, "pb.loadfile: %s", error.c_str());
    return 2;
  }
  return LoadBytes(L, bytes);
}

// Clears the whole registry without an argument, or one type by name. While a message is being
// processed it raises an error, where pb.load returns false.
int Clear(lua_State* L) {
  ModuleState& state = ModuleState::FromUpvalue(L);
  if (state.Busy())
    return luaL_error(L, "pb.clear: cannot clear while a message is being encoded or decoded");
  if (lua_isnoneornil(L, 1))
    state.Registry().Clear();
  else
    state.Registry().ClearType(CheckName(L, 1));
  state.ForgetDefaults(L);
  GeneratedCodecs::Forget(L);
  return 0;
}

// Messages are tried before enums. Map entries are found as messages too and are told apart by
// IsMapEntry. An unknown name returns nothing.
int TypeInfo(lua_State* L) {
  const std::string_view name = CheckName(L, 1);
  const TypeRegistry& registry = ModuleState::FromUpvalue(L).Registry();
  std::string_view fullName;
  std::string_view baseName;
  TypeKind kind = TypeKind::Message;
  if (const MessageType* message = registry.FindMessage(name)) {
    fullName = message->FullName();
    baseName = message->BaseName();
    kind = message->IsMapEntry() ? TypeKind::Map : TypeKind::Message;
  } else if (const EnumType* enumType = registry.FindEnum(name)) {
    fullName = enumType->FullName();
    baseName = enumType->BaseName();
    kind = TypeKind::Enum;
  } else {
    return 0;
  }
  lua_pushlstring(L, fullName.data(), fullName.size());
  lua_pushlstring(L, baseName.data(), baseName.size());
  lua_pushstring(L, KindName(kind));
  return 3;
}

// Copies the type list into Lua tables first, so loading or clearing types inside the loop does
// not change what the iteration yields.
int Types(lua_State* L) {
  const auto list = ModuleState::FromUpvalue(L).Registry().Summaries();
  lua_createtable(L, static_cast<int>(list.size()), 0);
  int index = 0;
  for (const TypeSummary& summary : list) {
    lua_createtable(L, 3, 0);
    lua_pushlstring(L, summary.fullName.data(), summary.fullName.size());
    lua_rawseti(L, -2, 1);
    lua_pushlstring(L, summary.baseName.data(), summary.baseName.size());
    lua_rawseti(L, -2, 2);
    lua_pushstring(L, KindName(summary.kind));
    lua_rawseti(L, -2, 3);
    lua_rawseti(L, -2, ++index);
  }
  // The iterator's upvalue 2, the 1-based index of the first entry.
  lua_pushnumber(L, 1);
  lua_pushcclosure(L, NextType, 2);
  return 1;
}

int FieldInfo(lua_State* L) {
  const MessageType* type = ModuleState::FromUpvalue(L).Registry().FindMessage(CheckName(L, 1));
  if (type == nullptr) return 0;
  const Field* f = FindField(L, *type, 2);
  return f == nullptr ? 0 : PushFieldInfo(L, *type, *f);
}

// Returns an iterator even for an unknown type; it then looks up the name as given and ends at
// once if there is still no such type.
int Fields(lua_State* L) {
  const std::string_view name = CheckName(L, 1);
  const MessageType* type = ModuleState::FromUpvalue(L).Registry().FindMessage(name);
  // The state and the name table must stay upvalues 1 and 2, because NextField finds the module
  // state there.
  lua_pushvalue(L, lua_upvalueindex(1));
  lua_pushvalue(L, lua_upvalueindex(2));
  if (type != nullptr)
    lua_pushlstring(L, type->FullName().data(), type->FullName().size());
  else
    lua_pushlstring(L, name.data(), name.size());
  lua_pushnumber(L, 0);
  lua_pushcclosure(L, Entry<NextField>, 4);
  return 1;
}

// Works both ways: a number gives the value's name, a name gives its number. Whatever is not found
// returns nothing.
int EnumLookup(lua_State* L) {
  const EnumType* type = ModuleState::FromUpvalue(L).Registry().FindEnum(CheckName(L, 1));
  if (type == nullptr) return 0;
  if (lua_type(L, 2) == LUA_TNUMBER) {
    const lua_Number number = lua_tonumber(L, 2);
    // The range is tested before the cast, and the last comparison refuses fractions: 1.5 becomes
    // 1 and differs.
    if (number < INT32_MIN || number > INT32_MAX || number != static_cast<int32_t>(number))
      return 0;
    const EnumValue* value = type->FindByNumber(static_cast<int32_t>(number));
    if (value == nullptr) return 0;
    lua_pushlstring(L, value->name.data(), value->name.size());
    return 1;
  }
  const EnumValue* value = type->FindByName(CheckName(L, 2));
  if (value == nullptr) return 0;
  lua_pushnumber(L, value->number);
  return 1;
}

// Lets protoc load its compiled sets by the same path; the calling function must itself carry the
// module state as upvalue 1.
int LoadDescriptorSet(lua_State* L, std::string_view bytes) {
  return LoadBytes(L, bytes);
}

}  // namespace quill::lua::pb::api
