/*
 * Turns registration calls into Lua tables and matching documentation records. Values arrive on
 * the Lua stack and are moved into tables held by registry reference, while lastDocumented links
 * each AddDoc or StaticClass to the SetDoc that follows, so the order of those calls matters.
 * Constructors gather in one list per class, which a shared New closure searches when a script
 * calls it. Binders collect in a process-wide list during static initialisation.
 */
#include "lua/Module.h"

#include <algorithm>
#include <stdexcept>

#include "lua/pb/StackGuard.h"

namespace quill::lua {

namespace detail {

void SetField(lua_State* L, int tableRef, const std::string& name) {
  pb::StackGuard guard(L, -1);
  lua_rawgeti(L, LUA_REGISTRYINDEX, tableRef);
  lua_pushlstring(L, name.data(), name.size());
  // The stack is now value, table, name; rawset consumes the name and this copy, leaving two slots
  // to pop.
  lua_pushvalue(L, -3);
  lua_rawset(L, -3);
  lua_pop(L, 2);
}

// Overloads share one record per kind and name. forms and docs run in parallel, so a new form gets
// an empty doc line and a repeated form adds nothing.
void AddDoc(ClassInfo& cls, const std::string& kind, const std::string& name, std::string form) {
  for (std::size_t i = 0; i < cls.members.size(); ++i) {
    MemberDoc& doc = cls.members[i];
    if (doc.kind == kind && doc.name == name) {
      if (std::find(doc.forms.begin(), doc.forms.end(), form) == doc.forms.end()) {
        doc.forms.push_back(std::move(form));
        doc.docs.emplace_back();
      }
      cls.lastDocumented = static_cast<int>(i);
      return;
    }
  }
  cls.members.push_back(MemberDoc{kind, name, {std::move(form)}, {std::string()}});
  cls.lastDocumented = static_cast<int>(cls.members.size() - 1);
}

void SetDoc(ClassInfo& cls, std::string text) {
  if (cls.lastDocumented < 0)
    cls.doc = std::move(text);
  else
    for (std::string& line : cls.members[static_cast<std::size_t>(cls.lastDocumented)].docs)
      if (line.empty()) line = text;  // the forms added since the last .Doc
}

void SetMetaField(lua_State* L, int metatableRef, const char* name) {
  pb::StackGuard guard(L, -1);
  lua_rawgeti(L, LUA_REGISTRYINDEX, metatableRef);
  // Puts the metatable below the value, since lua_setfield takes the value from the top.
  lua_insert(L, -2);
  lua_setfield(L, -2, name);
  lua_pop(L, 1);
}

namespace {
// The message for a New(...) that no constructor takes: the class, what was given and every
// form it has, as methods list theirs.
std::string NoConstructorMessage(lua_State* L, const ClassInfo& cls) {
  std::string forms;
  ClassRegistry* registry = ClassRegistry::From(L);
  for (const MemberDoc& member : cls.members)
    if (member.kind == "constructor")
      for (const std::string& form : member.forms)
        forms += "\n  " + cls.name + ".New" + (registry ? registry->Readable(form) : form);
  return "no form of " + cls.name + ".New takes " + GivenTypes(L, 1) + "; the forms are:" + forms;
}

// New(...): upvalue 1 is the list {fits1, make1, fits2, make2, ...}, upvalue 2 the class.
int ConstructorChain(lua_State* L) {
  int args = lua_gettop(L);
  int n = static_cast<int>(lua_objlen(L, lua_upvalueindex(1)));
  // With two constructors k takes 1 and 3, testing fits1, then fits2. The first fit wins, so
  // registration order decides between overlapping forms.
  for (int k = 1; k + 1 <= n; k += 2) {
    lua_rawgeti(L, lua_upvalueindex(1), k);
    for (int i = 1; i <= args; ++i) lua_pushvalue(L, i);
    lua_call(L, args, 1);
    bool fits = lua_toboolean(L, -1) != 0;
    lua_pop(L, 1);
    if (!fits) continue;
    lua_rawgeti(L, lua_upvalueindex(1), k + 1);
    // With make moved below the original arguments, the call consumes the whole stack and what
    // remains is exactly its results.
    lua_insert(L, 1);
    lua_call(L, args, LUA_MULTRET);
    return lua_gettop(L);
  }
  {  // C++ objects end here, before the Lua error unwinds this frame
    const auto* cls = static_cast<const ClassInfo*>(lua_touserdata(L, lua_upvalueindex(2)));
    std::string message = NoConstructorMessage(L, *cls);  // before anything is pushed
    PushScriptWhere(L);
    lua_pushlstring(L, message.data(), message.size());
  }
  // Joins the script position and the message, both already Lua strings and so independent of the
  // closed block.
  lua_concat(L, 2);
  return lua_error(L);
}
}  // namespace

void AddConstructor(lua_State* L, ClassInfo& cls) {
  pb::StackGuard guard(L, -2);
  // Stack: fits, make. The chain lives under the class table's "__constructors" key.
  lua_rawgeti(L, LUA_REGISTRYINDEX, cls.table);
  lua_getfield(L, -1, "__constructors");
  if (lua_isnil(L, -1)) {
    lua_pop(L, 1);
    lua_newtable(L);
    lua_pushvalue(L, -1);
    lua_setfield(L, -3, "__constructors");
    lua_pushvalue(L, -1);
    // New keeps this bare address for its error message, so the ClassInfo must not move or die
    // while scripts can call New.
    lua_pushlightuserdata(L, &cls);
    lua_pushcclosure(L, ConstructorChain, 2);
    lua_setfield(L, -3, "New");
  }
  int n = static_cast<int>(lua_objlen(L, -1));
  // The stack is fits, make, class table, list. From an empty list, fits lands at 1 and make at 2;
  // the next pair takes 3 and 4.
  lua_pushvalue(L, -4);
  lua_rawseti(L, -2, n + 1);
  lua_pushvalue(L, -3);
  lua_rawseti(L, -2, n + 2);
  lua_pop(L, 4);
}

}  // namespace detail

Module::Module(lua_State* L) : L_(L), registry_(ClassRegistry::From(L)) {
  if (!registry_) throw std::logic_error("the Lua state has no class registry");
}

StaticBuilder Module::StaticClass(const std::string& name) {
  ClassInfo* existing = registry_->FindByName(name);
  ClassInfo& cls = existing ? *existing : registry_->Declare(nullptr, typeid(void), name);
  // Only a newly declared entry becomes static; extending an existing class leaves its flag alone.
  if (!existing) cls.isStatic = true;
  cls.lastDocumented = -1;
  return StaticBuilder(L_, cls);
}

namespace {
// A function-local static is built on first use, so registrations work whichever file's
// initialisers run first.
std::vector<std::pair<std::string, Binder>>& BinderList() {
  // Filled by static initialisers of the binding files; constant once main() runs.
  static std::vector<std::pair<std::string, Binder>> list;
  return list;
}
}  // namespace

BinderRegistration::BinderRegistration(const char* name, Binder binder) {
  BinderList().emplace_back(name, binder);
}

std::vector<std::pair<std::string, Binder>> RegisteredBinders() {
  // Sorts a copy, leaving the shared list in registration order.
  auto list = BinderList();
  std::sort(list.begin(), list.end(),
            [](const auto& a, const auto& b) { return a.first < b.first; });
  return list;
}

}  // namespace quill::lua
