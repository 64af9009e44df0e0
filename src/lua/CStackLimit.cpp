#include "lua/CStackLimit.h"

#include <pthread.h>

#include <algorithm>
#include <cstdint>
#include <stdexcept>
#include <string>

#include "lua/EmbeddedLua.h"
#include "lua/pb/StackGuard.h"

namespace quill::lua {

namespace {

struct ThreadStack {
  const char* low = nullptr;  // the lowest address: the stack grows down towards it
  std::size_t reserve = 0;
};

// The bounds of this thread's stack do not change while it runs.
const ThreadStack& ThisThreadStack() {
  thread_local const ThreadStack stack = [] {
    ThreadStack s;
    pthread_attr_t attr;
    if (pthread_getattr_np(pthread_self(), &attr) != 0) return s;
    void* address = nullptr;
    std::size_t size = 0;
    if (pthread_attr_getstack(&attr, &address, &size) == 0 && address) {
      s.low = static_cast<const char*>(address);
      // Enough for a level of the deepest library call, the error and its traceback.
      s.reserve = std::min<std::size_t>(std::size_t{1} << 20, size / 4);
    }
    pthread_attr_destroy(&attr);
    return s;
  }();
  return stack;
}

bool CStackLow() {
  const ThreadStack& stack = ThisThreadStack();
  return stack.low && CStackLeft() < stack.reserve;
}

int RaiseCStackOverflow(lua_State* L) {
  return luaL_error(L,
                    "C stack overflow (library calls that call back into scripts, or "
                    "coroutines resuming coroutines, nest too deeply)");
}

// The library function kept as the last upvalue, after its own `Upvalues` (print keeps
// one), so that it runs in this frame as if called directly.
template <int Upvalues>
int Checked(lua_State* L) {
  if (CStackLow()) return RaiseCStackOverflow(L);
  const auto original =
      reinterpret_cast<lua_CFunction>(lua_touserdata(L, lua_upvalueindex(Upvalues + 1)));
  return original(L);
}

// --- coroutines: LuaJIT's resume is built into its interpreter, so it is written here
// again around lua_resume, with LuaJIT's messages.

enum class CoStatus { Suspended, Running, Dead };

CoStatus StatusOf(lua_State* L, lua_State* co) {
  if (co == L) return CoStatus::Running;
  const int status = lua_status(co);
  if (status == LUA_YIELD) return CoStatus::Suspended;
  if (status != 0) return CoStatus::Dead;  // it ended in an error
  lua_Debug ar;
  if (lua_getstack(co, 0, &ar)) return CoStatus::Running;  // it resumed the one running now
  return lua_gettop(co) > 0 ? CoStatus::Suspended : CoStatus::Dead;
}

// Resumes co with the `args` values on top of L. On success the values co yielded or
// returned replace them and the count is returned; on failure the error value does and -1
// is returned.
int ResumeWith(lua_State* L, lua_State* co, int args) {
  if (CStackLow()) return RaiseCStackOverflow(L);
  const CoStatus status = StatusOf(L, co);
  if (status != CoStatus::Suspended) {
    lua_pop(L, args);
    lua_pushstring(L, status == CoStatus::Dead ? "cannot resume dead coroutine"
                                               : "cannot resume running coroutine");
    return -1;
  }
  if (!lua_checkstack(co, args)) return luaL_error(L, "too many arguments to resume");
  lua_xmove(L, co, args);
  const int result = lua_resume(co, args);
  if (result == 0 || result == LUA_YIELD) {
    const int results = lua_gettop(co);
    if (!lua_checkstack(L, results + 1)) return luaL_error(L, "too many results to resume");
    lua_xmove(co, L, results);
    return results;
  }
  lua_xmove(co, L, 1);  // the error; the rest stays for a traceback of the coroutine
  return -1;
}

// coroutine.resume (co, ...)
int Resume(lua_State* L) {
  lua_State* co = lua_tothread(L, 1);
  luaL_argcheck(L, co != nullptr, 1, "coroutine expected");
  const int results = ResumeWith(L, co, lua_gettop(L) - 1);
  if (results < 0) {
    lua_pushboolean(L, 0);
    lua_insert(L, -2);
    return 2;
  }
  lua_pushboolean(L, 1);
  lua_insert(L, -(results + 1));
  return results + 1;
}

// The function coroutine.wrap returns; upvalue 1: its coroutine.
int ResumeWrapped(lua_State* L) {
  const int results = ResumeWith(L, lua_tothread(L, lua_upvalueindex(1)), lua_gettop(L));
  if (results < 0) return lua_error(L);
  return results;
}

// coroutine.wrap (f)
int Wrap(lua_State* L) {
  luaL_checktype(L, 1, LUA_TFUNCTION);
  lua_State* co = lua_newthread(L);
  lua_pushvalue(L, 1);
  lua_xmove(L, co, 1);
  lua_pushcclosure(L, ResumeWrapped, 1);
  return 1;
}

void SetFunction(lua_State* L, const char* table, const char* name, lua_CFunction f) {
  lua_getglobal(L, table);
  if (lua_istable(L, -1)) {
    lua_pushcfunction(L, f);
    lua_setfield(L, -2, name);
  }
  lua_pop(L, 1);
}

}  // namespace

std::size_t CStackLeft() {
  const ThreadStack& stack = ThisThreadStack();
  const char* here = static_cast<const char*>(__builtin_frame_address(0));
  if (!stack.low) return SIZE_MAX;
  return here > stack.low ? static_cast<std::size_t>(here - stack.low) : 0;
}

void LimitRecursionOf(lua_State* L, int table, const char* name) {
  pb::StackGuard guard(L);
  if (table < 0 && table > LUA_REGISTRYINDEX) table = lua_gettop(L) + table + 1;
  lua_getfield(L, table, name);
  const int function = lua_gettop(L);
  const lua_CFunction original = lua_tocfunction(L, function);
  if (!original) {
    const bool absent = lua_isnil(L, function);
    lua_pop(L, 1);
    if (absent) return;
    throw std::logic_error(std::string(name) +
                           " is not a C function: its recursion cannot be "
                           "limited");
  }
  int upvalues = 0;
  while (lua_getupvalue(L, function, upvalues + 1)) ++upvalues;
  if (upvalues > 1) throw std::logic_error(std::string(name) + " has more upvalues than kept");
  lua_pushlightuserdata(L, reinterpret_cast<void*>(original));
  lua_pushcclosure(L, upvalues == 0 ? Checked<0> : Checked<1>, upvalues + 1);
  lua_getfenv(L, function);  // a library function may read its environment (require does)
  lua_setfenv(L, -2);
  lua_setfield(L, table, name);
  lua_pop(L, 1);
}

void LimitLibraryRecursion(lua_State* L) {
  pb::StackGuard guard(L);
  struct Entry {
    const char* table;
    const char* name;
  };
  for (const Entry& e : {Entry{"string", "gsub"}, Entry{"string", "format"}, Entry{"table", "sort"},
                         Entry{"_G", "print"}, Entry{"_G", "load"}, Entry{"_G", "dofile"}}) {
    lua_getglobal(L, e.table);
    if (lua_istable(L, -1)) LimitRecursionOf(L, -1, e.name);
    lua_pop(L, 1);
  }
  SetFunction(L, "coroutine", "resume", Resume);
  SetFunction(L, "coroutine", "wrap", Wrap);
  // tostring (v) (ToString.lua): a __tostring metamethod is called, not tail-called;
  // anything else goes to the library's tostring as before (a tail call, so compiled code
  // keeps its speed).
  if (luaL_loadbuffer(L, EmbeddedLua::ToString.data(), EmbeddedLua::ToString.size(),
                      "=quill.tostring") != 0 ||
      lua_pcall(L, 0, 1, 0) != 0)
    throw std::logic_error(lua_tostring(L, -1));
  lua_setglobal(L, "tostring");
}

}  // namespace quill::lua
