#include "lua/Ref.h"

#include "lua/CallGuard.h"
#include "lua/MemberHint.h"
#include "lua/ScriptError.h"

namespace quill::lua {

namespace {
int TakeSlot(lua_State* L, int index) {
  lua_pushvalue(L, index);
  return luaL_ref(L, LUA_REGISTRYINDEX);
}
}  // namespace

Ref::Ref(lua_State* L, int index) {
  StateCore* core = StateCore::From(L);
  if (!core || lua_isnoneornil(L, index)) return;
  core_ = core->shared_from_this();
  ref_ = TakeSlot(L, index);
  ++core_->liveRefs;
}

Ref::Ref(const Ref& other) : core_(other.core_) {
  if (core_ && core_->Open() && other.ref_ != LUA_NOREF && other.ref_ != LUA_REFNIL) {
    lua_State* L = core_->L;
    lua_rawgeti(L, LUA_REGISTRYINDEX, other.ref_);
    ref_ = luaL_ref(L, LUA_REGISTRYINDEX);
    ++core_->liveRefs;
  } else {
    core_.reset();
  }
}

Ref::Ref(Ref&& other) noexcept : core_(std::move(other.core_)), ref_(other.ref_) {
  other.ref_ = LUA_NOREF;
}

Ref& Ref::operator=(const Ref& other) {
  if (this != &other) {
    Ref copy(other);
    *this = std::move(copy);
  }
  return *this;
}

Ref& Ref::operator=(Ref&& other) noexcept {
  if (this != &other) {
    Reset();
    core_ = std::move(other.core_);
    ref_ = other.ref_;
    other.ref_ = LUA_NOREF;
  }
  return *this;
}

Ref::~Ref() {
  Reset();
}

void Ref::Reset() noexcept {
  if (core_ && core_->Open() && ref_ != LUA_NOREF && ref_ != LUA_REFNIL) {
    luaL_unref(core_->L, LUA_REGISTRYINDEX, ref_);
    --core_->liveRefs;
  }
  core_.reset();
  ref_ = LUA_NOREF;
}

bool Ref::Valid() const noexcept {
  return core_ && core_->Open() && ref_ != LUA_NOREF && ref_ != LUA_REFNIL;
}

void Ref::Push(lua_State* L) const {
  if (Valid()) {
    lua_rawgeti(L, LUA_REGISTRYINDEX, ref_);
  } else {
    lua_pushnil(L);
  }
}

int Ref::Type() const {
  if (!Valid()) return LUA_TNIL;
  lua_State* L = core_->L;
  lua_rawgeti(L, LUA_REGISTRYINDEX, ref_);
  int type = lua_type(L, -1);
  lua_pop(L, 1);
  return type;
}

lua_State* Ref::State() const noexcept {
  return core_ && core_->Open() ? core_->L : nullptr;
}

bool operator==(const Ref& a, const Ref& b) {
  lua_State* L = a.State();
  if (!L || L != b.State()) return !a.Valid() && !b.Valid();
  a.Push(L);
  b.Push(L);
  bool same = lua_rawequal(L, -1, -2) != 0;
  lua_pop(L, 2);
  return same;
}

std::string Value::ToString() const {
  lua_State* L = State();
  if (!L) return "nil";
  lua_getglobal(L, "tostring");
  Push(L);
  ProtectedCall(L, 1, 1);
  size_t len = 0;
  const char* s = lua_tolstring(L, -1, &len);
  std::string text = s ? std::string(s, len) : std::string();
  lua_pop(L, 1);
  return text;
}

namespace {
int AddTraceback(lua_State* L) {
  NoteErrorRaised(L);
  if (lua_type(L, 1) == LUA_TSTRING) {
    const std::string hinted = WithMemberHint(L, lua_tostring(L, 1));
    lua_pushlstring(L, hinted.data(), hinted.size());
    lua_replace(L, 1);
  }
  const char* message = lua_tostring(L, 1);
  if (!message) {
    // A non-string error value: show what it is rather than losing it.
    if (luaL_callmeta(L, 1, "__tostring") && lua_isstring(L, -1)) {
      message = lua_tostring(L, -1);
    } else {
      message = lua_pushfstring(L, "(error object is a %s value)", luaL_typename(L, 1));
    }
  }
  luaL_traceback(L, L, message, 1);
  return 1;
}

// Pushes a C function kept in the registry under its own address: pushing a C function
// anew allocates a closure each time, and these run on every host-to-script call.
void PushCached(lua_State* L, lua_CFunction f) {
  lua_pushlightuserdata(L, reinterpret_cast<void*>(f));
  lua_rawget(L, LUA_REGISTRYINDEX);
  if (lua_isnil(L, -1)) {
    lua_pop(L, 1);
    lua_pushcfunction(L, f);
    lua_pushlightuserdata(L, reinterpret_cast<void*>(f));
    lua_pushvalue(L, -2);
    lua_rawset(L, LUA_REGISTRYINDEX);
  }
}

void PushTracebackFromSlot(lua_State* L, StateCore& core) {
  if (core.tracebackSlot > 0) {
    lua_rawgeti(L, LUA_REGISTRYINDEX, core.tracebackSlot);
    return;
  }
  PushCached(L, AddTraceback);
  lua_pushvalue(L, -1);
  core.tracebackSlot = luaL_ref(L, LUA_REGISTRYINDEX);
}

// t[name](...) for CallField: stack is t, name, args...; a missing or non-function value
// is skipped.
int CallFieldThunk(lua_State* L) {
  int nargs = lua_gettop(L) - 2;
  lua_pushvalue(L, 2);
  lua_gettable(L, 1);
  if (!lua_isfunction(L, -1)) return 0;
  lua_replace(L, 2);
  lua_remove(L, 1);
  lua_call(L, nargs, 0);
  return 0;
}

[[noreturn]] void ThrowPoppedError(lua_State* L, const HostCallScope& scope) {
  size_t len = 0;
  const char* s = lua_tolstring(L, -1, &len);
  std::string message = s ? std::string(s, len) : std::string("unknown Lua error");
  lua_pop(L, 1);
  // A nested call's error goes back into the script that called the host, which may catch
  // it; only the outermost call's error has surely left the scripts.
  if (scope.Outermost()) NoteUncaughtError(L, message);
  throw ScriptError(message);
}
}  // namespace

// Stack after PrepareCallField: table, handler, function; or, for a lookup that may run
// metamethods: table, handler, CallFieldThunk, table, name. The table stays below the
// handler so that nothing has to be moved: this runs on every notification the host
// sends to a script table, and each API call counts.
int PrepareCallField(lua_State* L, const Ref& table, std::string_view name) {
  const int base = lua_gettop(L) + 1;
  table.Push(L);
  PushTracebackFromSlot(L, *table.Core());
  lua_pushlstring(L, name.data(), name.size());
  lua_rawget(L, base);  // a raw read cannot raise
  const int type = lua_type(L, -1);
  if (type == LUA_TFUNCTION) return 0;
  // Only a miss on a table with a metatable (inherited methods) needs the protected lookup.
  if (type != LUA_TNIL || !lua_getmetatable(L, base)) {
    lua_settop(L, base - 1);
    return kNothingToCall;
  }
  lua_settop(L, base + 1);  // table, handler
  PushCached(L, CallFieldThunk);
  lua_pushvalue(L, base);
  lua_pushlstring(L, name.data(), name.size());
  return 2;
}

void FinishCallField(lua_State* L, int base, int nargs) {
  HostCallScope scope(L);
  if (scope.Refused()) {
    lua_settop(L, base - 1);
    HostCallScope::ThrowTooDeep();
  }
  if (scope.Outermost()) NoteScriptEntry(L, base + 2);
  const int status = lua_pcall(L, nargs, 0, base + 1);
  if (status != 0) {
    lua_replace(L, base);  // the message, in place of the table
    lua_settop(L, base);
    ThrowPoppedError(L, scope);
  }
  lua_settop(L, base - 1);
}

void ProtectedCall(lua_State* L, int nargs, int nresults) {
  int base = lua_gettop(L) - nargs;  // the function's slot
  HostCallScope scope(L);
  if (scope.Refused()) {
    lua_settop(L, base - 1);
    HostCallScope::ThrowTooDeep();
  }
  if (scope.Outermost()) NoteScriptEntry(L, base);
  PushCached(L, AddTraceback);
  lua_insert(L, base);
  int status = lua_pcall(L, nargs, nresults, base);
  lua_remove(L, base);
  if (status != 0) ThrowPoppedError(L, scope);
}

std::vector<Value> Function::CallWith(const std::vector<Value>& args) const {
  lua_State* L = State();
  if (!L) throw StateClosedError();
  int top = lua_gettop(L);
  Push(L);
  for (const Value& v : args) v.Push(L);
  ProtectedCall(L, static_cast<int>(args.size()), LUA_MULTRET);
  int count = lua_gettop(L) - top;
  std::vector<Value> results;
  results.reserve(count);
  for (int i = 1; i <= count; ++i) results.emplace_back(L, top + i);
  lua_settop(L, top);
  return results;
}

namespace {
// t[k] with metamethods, in protected mode: script tables often inherit through __index,
// and an __index that raises must not take the host down.
int IndexThunk(lua_State* L) {
  lua_gettable(L, 1);
  return 1;
}

void PushField(lua_State* L, const Ref& table, const std::string& key) {
  lua_pushcfunction(L, IndexThunk);
  table.Push(L);
  lua_pushlstring(L, key.data(), key.size());
  ProtectedCall(L, 2, 1);
}
}  // namespace

Value Table::Get(const std::string& key) const {
  lua_State* L = State();
  if (!L) return Value();
  PushField(L, *this, key);
  Value v(L, -1);
  lua_pop(L, 1);
  return v;
}

Function Table::GetFunction(const std::string& key) const {
  lua_State* L = State();
  if (!L) return Function();
  PushField(L, *this, key);
  Function f = lua_isfunction(L, -1) ? Function(L, -1) : Function();
  lua_pop(L, 1);
  return f;
}

}  // namespace quill::lua
