/*
 * Builds a fixed table of documentation rows and hands out the same const reference on every call.
 * The rows are plain text: nothing here defines a global or opens a module, so a row has to be
 * kept in step by hand with the code that provides the name. Rows of one group stand together, in
 * the order events, coroutines, helpers, modules.
 */
#include "lua/ScriptSurface.h"

namespace quill::lua {

const std::vector<ScriptGlobal>& ScriptSurface() {
  // Built on the first call and kept until the program ends, so callers may hold the reference.
  // Each row fills ScriptGlobal by position (group, name, form, doc); all four are strings, so two
  // swapped texts would still compile. The form stays empty for values and modules, and also for
  // "Event(...)", whose name already shows the call. Names with a colon, such as "Event:Add", are
  // methods of an event value and cannot be looked up as a global path.
  static const std::vector<ScriptGlobal> surface = {
      {"events", "event", "(name) -> Event",
       "a new list of handlers, called in the order they were added"},
      {"events", "Event:Add", "(func, obj)",
       "adds a handler (once; with obj it is called as func(obj, ...)); note the colon"},
      {"events", "Event:Remove", "(func, obj) -> bool", "removes a handler; false when absent"},
      {"events", "Event:Count", "() -> int", "the number of handlers"},
      {"events", "Event:Clear", "()", "removes every handler"},
      {"events", "Event(...)", "",
       "calls every handler; one that raises is logged and the others still run"},
      {"events", "UpdateBeat", "",
       "an event fired every frame in the Update phase, with (deltaTime, unscaledDeltaTime)"},
      {"events", "LateUpdateBeat", "",
       "an event fired every frame in the LateUpdate phase, with the same arguments"},
      {"events", "FixedUpdateBeat", "",
       "an event fired on every fixed time step, with the same arguments"},
      {"coroutines", "coroutine.start", "(f, ...) -> thread",
       "runs f as a coroutine now; errors inside it are logged with their traceback"},
      {"coroutines", "coroutine.wait", "(seconds)",
       "inside a coroutine: resumes it after this much scaled game time"},
      {"coroutines", "coroutine.waitrealtime", "(seconds)",
       "inside a coroutine: resumes it after this much wall-clock time"},
      {"coroutines", "coroutine.step", "(frames)",
       "inside a coroutine: resumes it after this many frames (default 1)"},
      {"coroutines", "coroutine.waitforendofframe", "()",
       "inside a coroutine: resumes it at the end of this frame"},
      {"coroutines", "coroutine.stop", "(co)", "a waiting coroutine is never resumed again"},
      {"helpers", "IsNil", "(value) -> bool",
       "true for nil and for a host object that has been destroyed"},
      {"modules", "pb", "", "protocol buffers: load descriptor sets, encode and decode messages"},
      {"modules", "pb.slice", "", "a view of raw protobuf wire data that reads it field by field"},
      {"modules", "pb.buffer", "", "a builder of raw protobuf wire data"},
      {"modules", "protoc", "",
       "compiles .proto text at run time into pb (protoc:load, protoc.new)"},
      {"modules", "lpeg", "", "LPeg pattern matching"},
      {"modules", "bit", "", "LuaJIT's bit operations"},
      {"modules", "socket.core", "", "LuaSocket's core (TCP, UDP, DNS, time)"},
      {"modules", "mime.core", "", "LuaSocket's MIME codecs (base64, quoted-printable)"},
      {"modules", "cjson", "", "JSON encoding and decoding"},
      {"modules", "cjson.safe", "", "cjson that returns nil and a message instead of raising"},
  };
  return surface;
}

}  // namespace quill::lua
