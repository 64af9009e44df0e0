#pragma once
// Everything the pb module keeps for one Lua state: the loaded types, the options and the
// encoder's reusable buffer. A full userdata of that state owns it (deleting it in its __gc),
// never a process global, so disposing a state and building a fresh one starts from nothing.
//
// While a state closes, Lua runs every finalizer whatever still refers to the object, so a
// script's finalizer may call a pb function after the module's own __gc has run. Every
// entry point therefore goes through Entry<>, which raises a clear error once the state is
// gone, and a __gc that arrives during a pb call (a finalizer run by that call's allocations)
// leaves the deletion to the call's end.
//
// Lua-side companions, in the userdata's environment table:
//   [1] the name table (interned field and enum value names, see NameTable)
//   [2] the defaults cache: type name -> metatable used by "use_default_metatable"
//   [3] the int64 cdata maker, loaded on first use
//   [4] the holder of the FFI pieces of the generated codecs, and [5] those codecs by type
//       (see GeneratedCodecs)
#include "lua/pb/Options.h"
#include "lua/pb/TypeRegistry.h"
#include "lua/pb/WireWriter.h"

#include <lua.hpp>

namespace quill::lua::pb {

class ModuleState {
 public:
  enum EnvSlot { Names = 1, DefaultsCache = 2, CdataMaker = 3, CodecPieces = 4, Codecs = 5 };

  // What the userdata holds.
  struct Handle {
    ModuleState* state;
    bool closed;
  };

  // Finds the state's instance, creating it on first use; pushes nothing. Raises once the
  // instance has been collected.
  static ModuleState& Ensure(lua_State* L);
  // Pushes the userdata of the instance (after ensure).
  static void PushHandle(lua_State* L);
  // Pushes a module function: a closure over the instance's userdata and the name table.
  static void PushFunction(lua_State* L, lua_CFunction function);
  // Leaves the registry metatable `name` on the stack, making it on first use: `collect`
  // as __gc, `length` (through PushFunction) as __len, `describe` as __tostring, and
  // `methods` (through PushFunction) as the __index table.
  static void PushObjectMetatable(lua_State* L, const char* name, lua_CFunction collect,
                                  lua_CFunction length, lua_CFunction describe,
                                  const luaL_Reg* methods);
  // The instance behind the first upvalue of a module function (inside Entry<>).
  static ModuleState& FromUpvalue(lua_State* L) {
    return *static_cast<Handle*>(lua_touserdata(L, lua_upvalueindex(1)))->state;
  }

  // Marks a module function's run; raises if the instance is already gone.
  class Use {
   public:
    explicit Use(lua_State* L);
    ~Use();
    Use(const Use&) = delete;
    // Deletes the instance of a collected handle once no module function runs any more.
    static void ReleaseIfIdle(Handle& handle);
    Use& operator=(const Use&) = delete;

   private:
    Handle* handle_;
  };

  TypeRegistry& Registry() { return registry_; }
  Options& CodecOptions() { return options_; }

  // Copies names interned since the last call into the Lua name table (upvalue 2).
  void SyncNames(lua_State* L);
  // Drops cached defaults tables after the types changed.
  void ForgetDefaults(lua_State* L);
  // Pushes the environment slot of the instance whose userdata is upvalue 1.
  static void PushEnvSlot(lua_State* L, EnvSlot slot);

  // Counts encode and decode calls in progress: the type registry must not change under them.
  bool Busy() const { return activeCalls_ > 0; }
  class Activity {
   public:
    explicit Activity(ModuleState& state) : state_(state) { ++state_.activeCalls_; }
    ~Activity() { --state_.activeCalls_; }
    Activity(const Activity&) = delete;
    Activity& operator=(const Activity&) = delete;

   private:
    ModuleState& state_;
  };

  // Whether the generated codecs may run: off while one runs (they share one buffer a
  // chunk), and off for tests that compare them with the C codec.
  bool GeneratedAllowed() const { return generatedEnabled_ && !generatedRunning_; }
  void SetGeneratedEnabled(bool enabled) { generatedEnabled_ = enabled; }
  class GeneratedRun {
   public:
    explicit GeneratedRun(ModuleState& state) : state_(state) { state_.generatedRunning_ = true; }
    ~GeneratedRun() { state_.generatedRunning_ = false; }
    GeneratedRun(const GeneratedRun&) = delete;
    GeneratedRun& operator=(const GeneratedRun&) = delete;

   private:
    ModuleState& state_;
  };

  // Whether LuaJIT's compiler was on when last asked: asking costs as much as a small
  // message, so it is asked every kCompilerCheckCalls calls (see GeneratedCodecs).
  bool CompilerOn() const { return compilerOn_; }
  bool CompilerCheckDue() {
    if (--compilerCheckIn_ > 0) return false;
    compilerCheckIn_ = kCompilerCheckCalls;
    return true;
  }
  void SetCompilerOn(bool on) { compilerOn_ = on; }

  // The shared writer if no encode is using it, else null (a nested encode from a
  // metamethod then uses a writer of its own).
  WireWriter* TakeWriter() {
    if (writerInUse_) return nullptr;
    writerInUse_ = true;
    writer_.Clear();
    return &writer_;
  }
  void ReturnWriter(WireWriter* writer) {
    if (writer != &writer_) return;
    writer_.ShrinkTo(kKeptWriterBytes);
    writerInUse_ = false;
  }

 private:
  static constexpr size_t kKeptWriterBytes = 1 << 20;
  static constexpr int kCompilerCheckCalls = 64;

  TypeRegistry registry_;
  Options options_;
  WireWriter writer_;
  bool writerInUse_ = false;
  bool generatedEnabled_ = true;
  bool generatedRunning_ = false;
  bool compilerOn_ = false;
  int compilerCheckIn_ = 0;
  int activeCalls_ = 0;
  int syncedNames_ = 0;
  int uses_ = 0;  // module functions running, see Use
};

// A module function made safe to call at any time, see the comment at the top.
template <lua_CFunction Function>
int Entry(lua_State* L) {
  const ModuleState::Use use(L);
  return Function(L);
}

}  // namespace quill::lua::pb
