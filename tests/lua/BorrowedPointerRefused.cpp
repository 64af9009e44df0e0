// Must not compile: a plain pointer to a type not marked as outliving every Lua state.
// The test around it builds this file and expects the binding layer's refusal.
#include "lua/Bind.h"

namespace {

struct Session {
  int id = 0;
};

Session g_session;

QUILL_LUA_BINDINGS(TestBorrowedRefused) {
  m.Class<Session>("Session").StaticProperty("Current", [] { return &g_session; });
}

}  // namespace
