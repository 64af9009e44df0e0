#pragma once
// One Lua state of the binding layer: LuaJIT with its standard libraries, the exposed host
// classes, the script loader and the base scripts (events, script waits, helpers).

#include <lua.hpp>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "lua/Ref.h"
#include "lua/ScriptLoader.h"
#include "lua/StateCore.h"

namespace quill::lua {

class ClassRegistry;

class State {
 public:
  // Creates the state with the standard libraries and an empty class registry; `require`
  // reads scripts through `loader` only (no package.path, no C modules from disk).
  explicit State(std::shared_ptr<ScriptLoader> loader);
  ~State();
  State(const State&) = delete;
  State& operator=(const State&) = delete;

  // Disposes the state. Every reference into it turns inert. Safe to call twice.
  void Close();
  bool IsOpen() const { return core_ && core_->Open(); }
  lua_State* L() const;  // throws StateClosedError when closed
  const std::shared_ptr<StateCore>& Core() const { return core_; }
  ScriptLoader& Loader() const { return *loader_; }

  // Calls a luaopen_ function, leaving the module's table on the stack.
  void OpenModule(lua_CFunction open, const char* name);
  // Makes `require(name)` find `open` again after package.loaded[name] is cleared.
  void Preload(const char* name, lua_CFunction open);

  // Runs every binder (the engine's classes of src/lua/engine and src/ui/engine first, then
  // each registered binding file) and resolves inheritance. `only` limits the others to the
  // binder groups of these ids (tests); the engine's classes are always bound.
  void BindAll(const std::vector<std::string>& only = {});
  ClassRegistry& Classes() const { return *classes_; }

  void AddSearchPath(const std::string& dir) { loader_->AddSearchPath(dir); }
  // Runs the binding layer's base scripts; scripts may run after this.
  void Start();
  bool Started() const { return started_; }

  // Runs a script file and returns its results. Throws ScriptError when the file is
  // missing, does not compile or raises.
  std::vector<Value> DoFile(const std::string& name);
  // Runs a chunk of source text.
  std::vector<Value> DoString(const std::string& code, const std::string& chunkName = "=chunk");
  // require(name), once per state; returns the module's value.
  Value Require(const std::string& name);
  // The function under a global name, "Table.func" reaching into a global table; empty
  // when there is none.
  Function GetFunction(const std::string& name);
  // A full garbage collection.
  void Collect();
  // Lua memory in use, in bytes.
  std::size_t MemoryBytes() const;

 private:
  void InstallSearcher();
  std::vector<Value> RunLoaded(int top);

  std::shared_ptr<StateCore> core_;
  std::shared_ptr<ScriptLoader> loader_;
  std::unique_ptr<ClassRegistry> classes_;
  bool started_ = false;
};

}  // namespace quill::lua
