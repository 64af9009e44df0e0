// The script-side surface that `quill api` lists is the one a game's scripts meet: every
// entry exists in the script host's state, and every global there is listed or a class.
#include <set>
#include <sstream>

#include "HostFixture.h"
#include "host/LuaManager.h"
#include "lua/ClassRegistry.h"
#include "lua/ScriptSurface.h"

namespace quill::testing {
namespace {

// Compares the documented script surface with a live Lua state in both directions, so neither can
// change without the other. Listed entries are turned into Lua expressions and evaluated; globals
// and modules found in the state are looked up in sets of listed names. Names cross from Lua to
// C++ as one string joined by spaces and are split again with a stream, which relies on names
// having no spaces. The last test walks the class registry for empty descriptions.
class ScriptSurfaceTest : public HostFixture {
 protected:
  ScriptSurfaceTest() { host::LuaManager::Instance()->InitStart(); }
  lua::State& State() { return *host::LuaManager::Instance()->GetLuaState(); }
  // The expression is pasted into Lua source, so a dotted name works as it stands. If the table
  // before the dot is missing, the chunk raises instead of returning "nil".
  std::string TypeOf(const std::string& expression) {
    return State().DoString("return type(" + expression + ")")[0].As<std::string>();
  }
};

TEST_F(ScriptSurfaceTest, EveryListedEntryExists) {
  for (const lua::ScriptGlobal& entry : lua::ScriptSurface()) {
    SCOPED_TRACE(entry.name);
    EXPECT_FALSE(entry.doc.empty());
    // Modules are loaded through require because they need not be globals.
    if (entry.group == "modules") {
      EXPECT_EQ(TypeOf("require('" + entry.name + "')"), "table");
    } else if (entry.name.starts_with("Event:")) {
      // substr(6) drops the six characters of "Event:", so "Event:Add" is looked up as the field
      // Add of a fresh event.
      EXPECT_EQ(TypeOf("event('probe')." + entry.name.substr(6)), "function");
    } else if (entry.name == "Event(...)") {
      // This entry describes calling an event. That is no field to look up, so the __call function
      // of its metatable is checked instead.
      EXPECT_EQ(TypeOf("getmetatable(event('probe')).__call"), "function");
    } else {
      // Other entries may be functions, tables or plain values, so existing is all that is asked
      // of them.
      EXPECT_NE(TypeOf(entry.name), "nil");
    }
  }
}

TEST_F(ScriptSurfaceTest, EveryGlobalIsListedAClassOrPartOfLua) {
  const std::set<std::string> lua51 = {
      "_G",       "_VERSION", "assert",     "collectgarbage", "coroutine",    "debug",    "dofile",
      "error",    "gcinfo",   "getfenv",    "getmetatable",   "io",           "ipairs",   "jit",
      "load",     "loadfile", "loadstring", "math",           "module",       "newproxy", "next",
      "os",       "package",  "pairs",      "pcall",          "print",        "rawequal", "rawget",
      "rawset",   "require",  "select",     "setfenv",        "setmetatable", "string",   "table",
      "tonumber", "tostring", "type",       "unpack",         "xpcall",       "bit",      "rawlen"};
  // The names Lua itself brings, the listed entries and the registered classes together form the
  // permitted set. A new global must join one of these groups or the test names it.
  std::set<std::string> known(lua51);
  for (const lua::ScriptGlobal& entry : lua::ScriptSurface()) known.insert(entry.name);
  for (const lua::ClassInfo* cls : State().Classes().Classes()) known.insert(cls->name);
  const auto globals =
      State()
          .DoString(
              "local names = {} for k in pairs(_G) do names[#names + 1] = tostring(k) end "
              "table.sort(names) return table.concat(names, ' ')")[0]
          .As<std::string>();
  std::istringstream words(globals);
  for (std::string name; words >> name;) {
    EXPECT_TRUE(known.contains(name))
        << "the global " << name << " is neither listed by `quill api` nor a class";
  }
}

// The module names a state offers through require, whatever the host added.
std::string RequirableModules(lua_State* L) {
  const char* list =
      "local names = {} "
      "for k in pairs(package.preload) do names[#names + 1] = tostring(k) end "
      "for k in pairs(package.loaded) do names[#names + 1] = tostring(k) end "
      "return table.concat(names, ' ')";
  if (luaL_dostring(L, list) != 0) return {};
  // The text is copied before the pop, because the pointer from lua_tostring is good only while
  // the value stays on the Lua stack.
  std::string names = lua_tostring(L, -1);
  lua_pop(L, 1);
  return names;
}

TEST_F(ScriptSurfaceTest, EveryModuleTheHostAddsIsListed) {
  std::set<std::string> listed;
  // A state with nothing but the standard libraries serves as the baseline, so the test needs no
  // fixed list of LuaJIT's modules. A module present in both preload and loaded appears twice in
  // the string, and the set absorbs it.
  lua_State* plain = luaL_newstate();  // LuaJIT's own libraries and preloads
  luaL_openlibs(plain);
  std::istringstream own(RequirableModules(plain));
  for (std::string name; own >> name;) listed.insert(name);
  lua_close(plain);
  for (const lua::ScriptGlobal& entry : lua::ScriptSurface())
    if (entry.group == "modules") listed.insert(entry.name);
  // Whatever the host's state offers beyond the baseline must have an entry in the "modules"
  // group.
  std::istringstream offered(RequirableModules(State().L()));
  for (std::string name; offered >> name;)
    EXPECT_TRUE(listed.contains(name)) << "the module " << name << " is not listed by `quill api`";
}

// Enum values are described by their enum's line.
TEST_F(ScriptSurfaceTest, EveryClassAndMemberHasItsLine) {
  for (const lua::ClassInfo* cls : State().Classes().Classes()) {
    EXPECT_FALSE(cls->doc.empty()) << cls->name << " has no .Doc line";
    // The enum's own line has been checked by now; only its members are passed over.
    if (cls->isEnum) continue;
    // A member may have several call forms. forms and docs run in parallel, so docs needs an entry
    // at each index of forms.
    for (const lua::MemberDoc& member : cls->members)
      for (std::size_t i = 0; i < member.forms.size(); ++i)
        EXPECT_FALSE(member.docs[i].empty())
            << cls->name << "." << member.name << member.forms[i] << " has no .Doc line";
  }
}

}  // namespace
}  // namespace quill::testing
