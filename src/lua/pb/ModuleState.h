#pragma once
// Everything the pb module keeps for one Lua state: the loaded types, the options and the
// encoder's reusable buffer. It lives in a full userdata (freed by its __gc), never in a
// process global, so disposing a state and building a fresh one starts from nothing.
//
// Lua-side companions, in the userdata's environment table:
//   [1] the name table (interned field and enum value names, see NameTable)
//   [2] the defaults cache: type name -> metatable used by "use_default_metatable"
//   [3] the int64 cdata maker, loaded on first use
#include "lua/pb/Options.h"
#include "lua/pb/TypeRegistry.h"
#include "lua/pb/WireWriter.h"

#include <lua.hpp>

namespace quill::lua::pb {

class ModuleState {
 public:
  enum EnvSlot { Names = 1, DefaultsCache = 2, CdataMaker = 3 };

  // Finds the state's instance, creating it on first use; pushes nothing.
  static ModuleState& Ensure(lua_State* L);
  // Pushes the userdata of the instance (after ensure).
  static void PushHandle(lua_State* L);
  // The instance behind the first upvalue of a module function.
  static ModuleState& FromUpvalue(lua_State* L) {
    return *static_cast<ModuleState*>(lua_touserdata(L, lua_upvalueindex(1)));
  }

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

  TypeRegistry registry_;
  Options options_;
  WireWriter writer_;
  bool writerInUse_ = false;
  int activeCalls_ = 0;
  int syncedNames_ = 0;
};

}  // namespace quill::lua::pb
