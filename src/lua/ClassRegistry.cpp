/*
 * Gives exposed C++ classes their Lua side and wraps host objects as userdata. Declaring a class
 * builds its member tables, a guarded global and a metatable, kept as references in the Lua
 * registry. Finalising then links the class to its base and copies inherited members down, so it
 * has to come after classes and their members are registered: later additions to a base do not
 * reach a class already finalised. Pushing an object places a Box in a userdata under its class's
 * metatable, and engine objects go through a weak cache first so that a live box is reused.
 */
#include "lua/ClassRegistry.h"

#include <cxxabi.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <stdexcept>

#include "lua/Ref.h"
#include "lua/pb/StackGuard.h"

namespace quill::lua {

namespace {

// Only the address matters: it is the registry key under which the constructor stores the
// ClassRegistry and From finds it again.
const char kRegistryKey = 0;

// Instance access runs in Lua so that LuaJIT compiles it into the calling trace: a method
// is one rawget, a property one rawget more and a call of its C getter.
const char* kIndexFactory = R"lua(
local rawget, error, tostring, type, pairs, lower = rawget, error, tostring, type, pairs, string.lower
-- "did you mean" for a key that differs from a settable member only in case
local function hint(key, ...)
  if type(key) ~= "string" then return "" end
  local wanted = lower(key)
  for i = 1, select("#", ...) do
    for k in pairs((select(i, ...))) do
      if type(k) == "string" and lower(k) == wanted then return " (did you mean '" .. k .. "'?)" end
    end
  end
  return ""
end
local function refuse(name, key, kind, ...)
  local why = kind and " (it is " .. kind .. ")" or hint(key, ...)
  error(name .. " has no settable member '" .. tostring(key) .. "'" .. why, 3)
end
return function(name, methods, getters, setters, sgetters, ssetters)
  local function index(obj, key)
    local m = rawget(methods, key)
    if m ~= nil then return m end
    local g = getters[key]
    if g ~= nil then return g(obj) end
    return nil
  end
  -- Not a tail call: a setter's refusal names the property, read from this frame.
  local function newindex(obj, key, value)
    local s = setters[key]
    if s ~= nil then
      s(obj, value)
      return
    end
    refuse(name, key, getters[key] ~= nil and "read-only" or
                      rawget(methods, key) ~= nil and "a method" or nil, setters)
  end
  local function sindex(t, key)
    local g = sgetters[key]
    if g ~= nil then return g() end
    return nil
  end
  -- The global class table is an empty guard in front of `methods`, so every write from a
  -- script comes here: static setters run, anything else is refused rather than hiding a
  -- host member for the rest of the state's life.
  local function snewindex(t, key, value)
    local s = ssetters[key]
    if s ~= nil then
      s(value)
      return
    end
    refuse(name, key, sgetters[key] ~= nil and "read-only" or
                      rawget(methods, key) ~= nil and "a function" or nil, ssetters)
  end
  return index, newindex, sindex, snewindex
end
)lua";

// Lua frees a userdata's memory without running C++ destructors, so ownership is given up here.
// Clearing the pointer and the id leaves nothing for a later use of the box to follow.
int BoxGc(lua_State* L) {
  if (Box* box = ToBox(L, 1)) {
    box->owner.reset();
    box->ptr = nullptr;
    box->id = engine::kNoObject;
  }
  return 0;
}

// An engine box holds an id that is looked up afresh on each call, so an object the engine no
// longer finds counts as dead although its box still exists. Other boxes are judged by their
// pointer alone.
bool BoxAlive(const Box& box) {
  if (box.kind == BoxKind::Engine) return engine::Object::Find(box.id) != nullptr;
  return box.ptr != nullptr;
}

// Checks for life first, so a dead box prints "null". An engine object shows just the low 32 bits
// of its id: 0x300000007 prints as #7.
int BoxToString(lua_State* L) {
  Box* box = ToBox(L, 1);
  if (!box || !BoxAlive(*box)) {
    lua_pushstring(L, "null");
  } else if (box->kind == BoxKind::Engine) {
    lua_pushfstring(L, "%s: #%d", box->cls->name.c_str(), static_cast<int>(box->id & 0xffffffffu));
  } else {
    lua_pushfstring(L, "%s: %p", box->cls->name.c_str(), box->ptr);
  }
  return 1;
}

// Compares what the boxes refer to, not the userdata themselves. Engine ids are compared in full,
// unlike the shortened number that BoxToString prints; boxes of different kinds are unequal.
int BoxEq(lua_State* L) {
  Box* a = ToBox(L, 1);
  Box* b = ToBox(L, 2);
  bool same = a && b && a->kind == b->kind &&
              (a->kind == BoxKind::Engine ? a->id == b->id : a->ptr == b->ptr);
  lua_pushboolean(L, same);
  return 1;
}

// luaL_ref pops the table, so the stack ends as it began and the caller holds just the reference.
int NewTable(lua_State* L) {
  lua_newtable(L);
  return luaL_ref(L, LUA_REGISTRYINDEX);
}

// Entries already in the target win, which is how a derived class overrides its base. Access is
// raw because a class table's metatable would otherwise answer for a missing key by running a
// static getter.
void CopyMissing(lua_State* L, int fromRef, int toRef) {
  pb::StackGuard guard(L);
  lua_rawgeti(L, LUA_REGISTRYINDEX, toRef);
  lua_rawgeti(L, LUA_REGISTRYINDEX, fromRef);
  lua_pushnil(L);
  while (lua_next(L, -2)) {
    lua_pushvalue(L, -2);
    lua_rawget(L, -5);
    bool present = !lua_isnil(L, -1);
    lua_pop(L, 1);
    if (!present) {
      // The stack is target, source, key, value. Duplicating the key below the value lets
      // lua_rawset consume one key and the value while the other key stays for lua_next.
      lua_pushvalue(L, -2);
      lua_insert(L, -2);
      lua_rawset(L, -5);
    } else {
      lua_pop(L, 1);
    }
  }
  lua_pop(L, 2);
}

}  // namespace

ClassRegistry::ClassRegistry(lua_State* L) : L_(L) {
  pb::StackGuard guard(L);
  // The registry holds this object's bare address, so the object must not move while From is in
  // use.
  lua_pushlightuserdata(L, const_cast<char*>(&kRegistryKey));
  lua_pushlightuserdata(L, this);
  lua_rawset(L, LUA_REGISTRYINDEX);

  // Weak values let an unused box be collected although the cache still lists it; a strong table
  // would keep each engine box until the state closes.
  lua_newtable(L);
  lua_newtable(L);
  lua_pushstring(L, "v");
  lua_setfield(L, -2, "__mode");
  lua_setmetatable(L, -2);
  objectCache_ = luaL_ref(L, LUA_REGISTRYINDEX);

  if (luaL_loadbuffer(L, kIndexFactory, std::char_traits<char>::length(kIndexFactory),
                      "=quill.class")) {
    throw std::logic_error(lua_tostring(L, -1));
  }
  // Running the chunk only returns the factory function; CreateTables calls that once per class.
  lua_call(L, 0, 1);
  indexFactory_ = luaL_ref(L, LUA_REGISTRYINDEX);
}

ClassRegistry::~ClassRegistry() = default;  // the tables die with the state

// Yields null when no ClassRegistry was stored in this state. Coroutines share the registry table,
// so any thread of the state will do.
ClassRegistry* ClassRegistry::From(lua_State* L) {
  pb::StackGuard guard(L);
  lua_pushlightuserdata(L, const_cast<char*>(&kRegistryKey));
  lua_rawget(L, LUA_REGISTRYINDEX);
  auto* registry = static_cast<ClassRegistry*>(lua_touserdata(L, -1));
  lua_pop(L, 1);
  return registry;
}

ClassInfo* ClassRegistry::Find(const void* key) const {
  auto it = byKey_.find(key);
  return it == byKey_.end() ? nullptr : it->second;
}

ClassInfo* ClassRegistry::FindByName(const std::string& name) const {
  auto it = byName_.find(name);
  return it == byName_.end() ? nullptr : it->second;
}

ClassInfo* ClassRegistry::FindByType(const std::type_index& type) const {
  auto it = byType_.find(type);
  return it == byType_.end() ? nullptr : it->second;
}

// Repeating a declaration with the same name and key returns the existing class. A null key means
// a table without a C++ type and needs a name not yet in use.
ClassInfo& ClassRegistry::Declare(const void* key, const std::type_index& type,
                                  const std::string& name) {
  if (ClassInfo* existing = FindByName(name)) {
    if (existing->key == key) return *existing;
    // A static table declared first by name (keyed by itself) takes the class's C++ type
    // when the class is exposed later, so that one binding file may add statics to a class
    // that another file exposes.
    const bool untyped = existing->key == existing;
    if (!key || !untyped || Find(key)) throw std::logic_error("two classes are exposed as " + name);
    // Only the key changes. The ClassInfo stays at its address, so the tables, the mark in the
    // metatable and the entry in byName_ remain valid.
    byKey_.erase(existing->key);
    existing->key = key;
    existing->isStatic = false;
    byKey_[key] = existing;
    if (type != std::type_index(typeid(void))) byType_.emplace(type, existing);
    return *existing;
  }
  if (key && Find(key))
    throw std::logic_error("a class is exposed twice, the second time as " + name);
  auto cls = std::make_unique<ClassInfo>();
  cls->key = key ? key : cls.get();  // tables without a C++ type are keyed by themselves
  key = cls->key;
  cls->name = name;
  // The metatable made here stores the address of the ClassInfo, so it must already be in its
  // final place on the heap; moving the unique_ptr below does not move it.
  CreateTables(*cls);
  ClassInfo& ref = *cls;
  byKey_[key] = &ref;
  if (type != std::type_index(typeid(void))) byType_.emplace(type, &ref);
  byName_[name] = &ref;
  classes_.push_back(std::move(cls));
  return ref;
}

void ClassRegistry::CreateTables(ClassInfo& cls) {
  lua_State* L = L_;
  pb::StackGuard guard(L);
  // The four functions from the factory land at top + 1 to top + 4 and are addressed by those
  // absolute positions while other values come and go above them.
  int top = lua_gettop(L);
  cls.table = NewTable(L);
  cls.getters = NewTable(L);
  cls.setters = NewTable(L);
  cls.staticGetters = NewTable(L);
  cls.staticSetters = NewTable(L);

  lua_rawgeti(L, LUA_REGISTRYINDEX, indexFactory_);
  lua_pushstring(L, cls.name.c_str());
  // The order must match the factory's parameters after the name: methods, getters, setters,
  // sgetters, ssetters.
  for (int ref : {cls.table, cls.getters, cls.setters, cls.staticGetters, cls.staticSetters})
    lua_rawgeti(L, LUA_REGISTRYINDEX, ref);
  lua_call(L, 6, 4);  // index, newindex, sindex, snewindex

  // Reads of the global reach the class table, and through its metatable the static
  // getters; writes reach the static setters or an error.
  lua_rawgeti(L, LUA_REGISTRYINDEX, cls.table);
  lua_newtable(L);
  lua_pushvalue(L, top + 3);
  lua_setfield(L, -2, "__index");
  lua_setmetatable(L, -2);
  // Lua consults __newindex only for absent keys, so the guard has to stay empty for writes to be
  // caught. A read falls from the guard to the class table, and from there to sindex.
  lua_newtable(L);  // the global: an empty guard
  lua_newtable(L);
  lua_pushvalue(L, -3);
  lua_setfield(L, -2, "__index");
  lua_pushvalue(L, top + 4);
  lua_setfield(L, -2, "__newindex");
  lua_setmetatable(L, -2);
  lua_setglobal(L, cls.name.c_str());
  lua_pop(L, 1);

  lua_newtable(L);
  lua_pushvalue(L, top + 1);
  lua_setfield(L, -2, "__index");
  lua_pushvalue(L, top + 2);
  lua_setfield(L, -2, "__newindex");
  lua_pushcfunction(L, BoxGc);
  lua_setfield(L, -2, "__gc");
  lua_pushcfunction(L, BoxToString);
  lua_setfield(L, -2, "__tostring");
  lua_pushcfunction(L, BoxEq);
  lua_setfield(L, -2, "__eq");
  lua_pushstring(L, cls.name.c_str());
  lua_setfield(L, -2, "__name");
  // A light userdata key cannot clash with the string keys above.
  lua_pushlightuserdata(L, const_cast<char*>(&kBoxMarkKey));
  lua_pushlightuserdata(L, &cls);
  lua_rawset(L, -3);
  cls.metatable = luaL_ref(L, LUA_REGISTRYINDEX);
  lua_settop(L, top);
}

void ClassRegistry::Finalise() {
  for (auto& cls : classes_) Finalise(*cls);
}

// The base is finalised first, so one level of copying is enough: with C derived from B and B from
// A, B receives A's members before C copies B's. Setting the flag first also stops the recursion
// if bases form a cycle. Static getters and setters are not inherited.
void ClassRegistry::Finalise(ClassInfo& cls) {
  if (cls.finalised) return;
  cls.finalised = true;
  if (!cls.baseKey) return;
  ClassInfo* base = Find(cls.baseKey);
  if (!base) throw std::logic_error(cls.name + " names a base class that is not exposed");
  Finalise(*base);
  cls.base = base;
  CopyMissing(L_, base->table, cls.table);
  CopyMissing(L_, base->getters, cls.getters);
  CopyMissing(L_, base->setters, cls.setters);
}

std::vector<const ClassInfo*> ClassRegistry::Classes() const {
  std::vector<const ClassInfo*> list;
  for (const auto& [name, cls] : byName_) list.push_back(cls);
  return list;
}

// Replaces each "@" and the type name after it with the script name; the delimiter is kept. If
// type "3Foo" is exposed as Foo, "@3Foo[]" becomes "Foo[]".
std::string ClassRegistry::Readable(const std::string& form) const {
  std::string out;
  for (std::size_t i = 0; i < form.size();) {
    if (form[i] != '@') {
      out += form[i++];
      continue;
    }
    std::size_t end = form.find_first_of(",)[]? \n", i + 1);
    if (end == std::string::npos) end = form.size();
    out += ScriptNameOf(form.substr(i + 1, end - i - 1).c_str());
    i = end;
  }
  return out;
}

std::string ClassRegistry::ScriptNameOf(const char* typeName) const {
  for (const auto& [type, cls] : byType_)
    if (std::string_view(typeName) == type.name()) return cls->name;
  // An engine base that is not exposed itself (Destroy takes any Object): scripts know it
  // by its plain name, as they know the exposed classes (the UI model's and the tweens'
  // namespaces inside the engine's included).
  std::string name = DemangledName(typeName);
  for (std::string_view space :
       {"quill::engine::ui::", "quill::engine::tween::", "quill::engine::"}) {
    // Strips the namespace only when a plain name remains: "quill::engine::Object" becomes
    // "Object", while a template or a name nested deeper stays fully qualified.
    if (name.starts_with(space) && name.find_first_of("<:", space.size()) == std::string::npos)
      return name.substr(space.size());
  }
  return name;
}

std::string DemangledName(const char* typeName) {
  int status = 0;
  // The demangler allocates its result with malloc, hence std::free. If it fails, the name comes
  // back as given.
  std::unique_ptr<char, void (*)(void*)> text(
      abi::__cxa_demangle(typeName, nullptr, nullptr, &status), std::free);
  return status == 0 && text ? std::string(text.get()) : std::string(typeName);
}

void ClassRegistry::PushBox(lua_State* L, Box&& box) {
  pb::StackGuard guard(L, 1);
  const ClassInfo* cls = box.cls;
  // Lua hands out raw memory, so the Box is constructed in place, and before the metatable is set,
  // so that BoxGc cannot meet an unconstructed one.
  void* memory = lua_newuserdata(L, sizeof(Box));
  new (memory) Box(std::move(box));
  lua_rawgeti(L, LUA_REGISTRYINDEX, cls->metatable);
  lua_setmetatable(L, -2);
}

void ClassRegistry::PushEngineObject(lua_State* L, engine::ObjectId id, const ClassInfo& cls) {
  pb::StackGuard guard(L, 1);
  // The full id is compared as well because ids can share a slot: 0x100000005 and 0x200000005 both
  // map to 5, and the later push replaces the entry. On a hit the box keeps the class it was first
  // pushed with; cls counts only on a miss.
  auto slot = static_cast<lua_Number>(id & 0xffffffffu);
  lua_rawgeti(L, LUA_REGISTRYINDEX, objectCache_);
  lua_pushnumber(L, slot);
  lua_rawget(L, -2);
  if (Box* cached = ToBox(L, -1); cached && cached->id == id) {
    lua_remove(L, -2);
    return;
  }
  lua_pop(L, 1);
  Box box;
  box.kind = BoxKind::Engine;
  box.cls = &cls;
  box.id = id;
  PushBox(L, std::move(box));
  lua_pushnumber(L, slot);
  lua_pushvalue(L, -2);
  lua_rawset(L, -4);
  lua_remove(L, -2);
}

// Climbs from the box's class to the target, letting each upcast adjust the address: if the base
// lies 16 bytes in, 0x1000 becomes 0x1010. The base links are set by Finalise; before that only
// the box's own class matches. A null pointer, a missing upcast or an unrelated target gives null.
void* UpcastTo(const Box& box, const void* targetKey) {
  void* ptr = box.ptr;
  for (const ClassInfo* c = box.cls; c && ptr; c = c->base) {
    if (c->key == targetKey) return ptr;
    ptr = c->upcast ? c->upcast(ptr) : nullptr;
  }
  return nullptr;
}

}  // namespace quill::lua
