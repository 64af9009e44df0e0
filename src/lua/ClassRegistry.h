#pragma once
// What the binding layer knows of each exposed C++ class within one Lua state, and the
// userdata ("box") through which scripts hold C++ objects.
//
// Three kinds of boxes:
//  - Owned: a value-like object that Lua owns through a std::shared_ptr (byte buffers,
//    packets). It lives while scripts or C++ hold it.
//  - Borrowed: an object that outlives every Lua state (managers and other services);
//    only types marked with QUILL_LUA_OUTLIVES_STATES may be handed out this way.
//  - Engine: a scene object or component, held as a generation-checked id and looked up
//    again on every use, so a destroyed object reads as gone.

#include <lua.hpp>

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <typeindex>
#include <unordered_map>
#include <vector>

#include "engine/scene/Object.h"

namespace quill::lua {

// The key under which every box metatable holds its class: a userdata is one of ours when
// its metatable carries this key, never by what its bytes happen to contain.
inline const char kBoxMarkKey = 0;

// A unique address per C++ type, cheaper to compare than std::type_index.
template <class T>
struct TypeKey {
  static inline const char id = 0;
};
template <class T>
const void* KeyOf() {
  return &TypeKey<std::remove_cv_t<T>>::id;
}

enum class BoxKind : std::uint8_t { Owned, Borrowed, Engine };

struct ClassInfo;

struct Box {
  BoxKind kind = BoxKind::Borrowed;
  const ClassInfo* cls = nullptr;
  void* ptr = nullptr;                      // Owned/Borrowed: the object, as cls's C++ type
  engine::ObjectId id = engine::kNoObject;  // Engine
  std::shared_ptr<void> owner;              // Owned
};

// One member as `quill api` prints it.
struct MemberDoc {
  std::string kind;  // "method", "static", "property", "constructor", "value"
  std::string name;
  std::vector<std::string> forms;  // one per overload, e.g. "(int, string) -> bool"
  // One line for script writers per form: a registration's .Doc(...) describes the forms it
  // added (one line for all overloads of one Method call, one per Constructor call).
  std::vector<std::string> docs;
};

struct ClassInfo {
  const void* key = nullptr;
  std::string name;
  bool isStatic = false;  // a table of functions, no instances
  bool isEnum = false;
  bool engineObject = false;
  const void* baseKey = nullptr;
  const ClassInfo* base = nullptr;   // resolved when the registry is finalised
  void* (*upcast)(void*) = nullptr;  // this class's pointer -> base's pointer
  int metatable = LUA_NOREF;         // instance metatable
  int table = LUA_NOREF;  // methods, statics, constructors; the global is a guard in front of it
  int getters = LUA_NOREF;
  int setters = LUA_NOREF;
  int staticGetters = LUA_NOREF;
  int staticSetters = LUA_NOREF;
  std::vector<MemberDoc> members;
  std::string doc;          // one line for script writers
  int lastDocumented = -1;  // the member a following .Doc(...) describes; -1: the class
  bool finalised = false;

  bool IsA(const void* targetKey) const {
    for (const ClassInfo* c = this; c; c = c->base)
      if (c->key == targetKey) return true;
    return false;
  }
};

class ClassRegistry {
 public:
  explicit ClassRegistry(lua_State* L);
  ~ClassRegistry();
  ClassRegistry(const ClassRegistry&) = delete;
  ClassRegistry& operator=(const ClassRegistry&) = delete;

  // The class registered for `key`, or null.
  ClassInfo* Find(const void* key) const;
  ClassInfo* FindByName(const std::string& name) const;
  ClassInfo* FindByType(const std::type_index& type) const;
  // Creates the class and its tables (or returns the existing one of that name, so several
  // binding files can extend one static class). A null key is for tables with no C++ type.
  ClassInfo& Declare(const void* key, const std::type_index& type, const std::string& name);
  // Resolves bases and copies inherited members into derived classes.
  void Finalise();

  std::vector<const ClassInfo*> Classes() const;  // sorted by name
  // Replaces each "@<C++ type name>" in a signature with the class's script name.
  std::string Readable(const std::string& form) const;
  // The script name of the class with this C++ type name, else the readable C++ name.
  std::string ScriptNameOf(const char* typeName) const;

  // The engine-object box cache: one userdata per live object, so `a == b` holds in scripts.
  // Both push onto L, which may be any thread (coroutine) of the state.
  void PushEngineObject(lua_State* L, engine::ObjectId id, const ClassInfo& cls);
  // Pushes an owned or borrowed box.
  void PushBox(lua_State* L, Box&& box);

  static ClassRegistry* From(lua_State* L);

 private:
  void Finalise(ClassInfo& cls);
  void CreateTables(ClassInfo& cls);

  lua_State* L_;
  std::vector<std::unique_ptr<ClassInfo>> classes_;
  std::unordered_map<const void*, ClassInfo*> byKey_;
  std::unordered_map<std::type_index, ClassInfo*> byType_;
  std::map<std::string, ClassInfo*> byName_;
  int objectCache_ = LUA_NOREF;
  int indexFactory_ = LUA_NOREF;
};

// The box at `index`, or null when the value is not one of ours: its metatable must be one
// of the registry's box metatables, and the box must name the same class as that metatable
// (scripts cannot give a box metatable to another value, as debug.setmetatable refuses it,
// but this check does not rely on that).
inline Box* ToBox(lua_State* L, int index) {
  if (lua_type(L, index) != LUA_TUSERDATA || !lua_getmetatable(L, index)) return nullptr;
  lua_pushlightuserdata(L, const_cast<char*>(&kBoxMarkKey));
  lua_rawget(L, -2);
  const void* cls = lua_touserdata(L, -1);
  lua_pop(L, 2);
  if (!cls || lua_objlen(L, index) != sizeof(Box)) return nullptr;
  auto* box = static_cast<Box*>(lua_touserdata(L, index));
  return box->cls == cls ? box : nullptr;
}

// A C++ type name as people read it ("quill::engine::Object"), for messages.
std::string DemangledName(const char* typeName);

// The object of an owned or borrowed box as a pointer of the class `targetKey` (applying
// upcasts along the base chain), or null when the box holds no such class.
void* UpcastTo(const Box& box, const void* targetKey);

}  // namespace quill::lua
