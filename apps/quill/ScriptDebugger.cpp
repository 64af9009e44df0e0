/*
 * Connects a Debug Adapter Protocol client to the running Lua scripts. Poll reads the channel and
 * passes requests to Handle, which sets breakpoints and flags or answers questions about the
 * stack; the line hook reads those flags in OnLine and calls Stop when one applies. Stop runs its
 * own Poll loop inside the hook, so Handle can be entered with a script suspended below it on the
 * call stack, and it returns once Resume or Detach has set resume_. The stopped_ pointer marks
 * that state: the inspection methods read the Lua stack through it, and the hooks stay quiet while
 * it is set.
 */
#include "ScriptDebugger.h"

// Debian's lua5.1 lua.hpp may come first on the include path, without luajit.h.
extern "C" {
#include <luajit.h>
}

#include <algorithm>
#include <cstdio>
#include <filesystem>

#include "engine/runtime/Log.h"
#include "engine/runtime/World.h"
#include "host/LuaManager.h"
#include "lua/CallGuard.h"
#include "lua/State.h"

namespace quill::app {

using nlohmann::json;

namespace {
// The one debugger of the process: a Lua hook has no user data of its own.
ScriptDebugger* activeDebugger = nullptr;

// Variable references: the scopes of a frame, then the tables handed out while stopped.
constexpr int kScopeKinds = 3;  // locals, upvalues, globals
// Far above the scope references, so a number alone tells which kind it is: frame 1 uses 1 to 3,
// frame 2 uses 4 to 6, and the first 333333 frames stay below this.
constexpr int kFirstTableRef = 1000000;
constexpr std::size_t kMaxShownText = 400;
constexpr std::size_t kMaxChildren = 1000;

// Counts C functions as well as Lua ones. Each coroutine has its own stack, so two depths compare
// only within the same lua_State.
int Depth(lua_State* L) {
  lua_Debug ar;
  int depth = 0;
  while (lua_getstack(L, depth, &ar)) ++depth;
  return depth;
}

// tostring in protected mode: a __tostring that raises must not break the debugger.
int ToText(lua_State* L) {
  lua_getglobal(L, "tostring");
  lua_pushvalue(L, 1);
  lua_call(L, 1, 1);
  return 1;
}

std::string Shown(std::string text) {
  if (text.size() > kMaxShownText) text = text.substr(0, kMaxShownText) + "...";
  return text;
}
}  // namespace

// Listening comes first because it can throw: the destructor does not run for a half-built object,
// so nothing may be registered before it succeeds.
ScriptDebugger::ScriptDebugger(engine::World& world, std::uint16_t port) : world_(world) {
  channel_.Listen(port);
  engine::LogInfo("Debugger: listening on 127.0.0.1:" + std::to_string(channel_.port()) +
                  " (Debug Adapter Protocol)");
  activeDebugger = this;
  lua::SetErrorObserver(&ScriptDebugger::ErrorRaised);
  hook_ =
      world.loop().AddHook(engine::FramePhase::FrameStart, "ScriptDebugger", [this] { Poll(0); });
  host::LuaManager::Instance()->AddStateObserver(this);
}

ScriptDebugger::~ScriptDebugger() {
  // The manager may be gone already at shutdown, so it is looked up without creating one.
  if (host::LuaManager* manager = host::LuaManager::InstanceIfExists())
    manager->RemoveStateObserver(this);
  Detach();
  lua::SetErrorObserver(nullptr);
  world_.loop().RemoveHook(hook_);
  activeDebugger = nullptr;
}

void ScriptDebugger::WaitForClient(std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  engine::LogInfo("Debugger: waiting for a client to attach");
  // Poll handles the requests that set configured_, and waits in short slices so that a quit or
  // the deadline is noticed soon.
  while (!configured_ && std::chrono::steady_clock::now() < deadline && !world_.quitRequested())
    Poll(50);
  if (!configured_) engine::LogInfo("Debugger: no client configured in time; running on");
}

void ScriptDebugger::StateStarted(lua::State& state) {
  main_ = state.L();
  // A client can attach before a script state exists; Attach then notes only the flag, and the
  // hook is installed here.
  if (attached_) Attach();
}

void ScriptDebugger::StateClosing(lua::State& state) {
  if (main_ != state.L()) return;
  lua::SetDebugHook(main_, nullptr, 0);
  main_ = nullptr;
  // Coroutines die with their state, and a later one could reuse the address, so no step may
  // outlive it.
  stepThread_ = nullptr;
  step_ = Step::None;
}

void ScriptDebugger::Attach() {
  attached_ = true;
  if (!main_) return;
  // Compiled code runs no hooks: interpreted, every line is seen.
  luaJIT_setmode(main_, 0, LUAJIT_MODE_ENGINE | LUAJIT_MODE_OFF);
  // Turning the compiler off stops new traces only; those already compiled would go on running
  // without hooks until flushed.
  luaJIT_setmode(main_, 0, LUAJIT_MODE_ENGINE | LUAJIT_MODE_FLUSH);
  lua::SetDebugHook(main_, &ScriptDebugger::Hook, LUA_MASKLINE);
}

// Reached from a disconnect request, a dropped connection and the destructor, so it can run twice
// for one client; the saved flag keeps the second run from touching the Lua state again. Setting
// resume_ releases a script waiting in Stop.
void ScriptDebugger::Detach() {
  const bool was = attached_;
  attached_ = false;
  configured_ = false;
  breakpoints_.clear();
  breakLines_.clear();
  breakOnError_ = false;
  pauseRequested_ = false;
  step_ = Step::None;
  resume_ = true;
  if (main_ && was) {
    lua::SetDebugHook(main_, nullptr, 0);
    luaJIT_setmode(main_, 0, LUAJIT_MODE_ENGINE | LUAJIT_MODE_ON);
  }
}

void ScriptDebugger::Poll(int timeoutMs) {
  const bool before = channel_.connected();
  std::vector<json> messages = channel_.Poll(timeoutMs);
  // Attaching comes before the messages are handled, and detaching after, so requests that arrive
  // together with a connect or a drop are still served in the right state.
  if (!before && channel_.connected()) Attach();
  for (const json& message : messages) {
    if (message.value("type", "") == "request") Handle(message);
  }
  if (before && !channel_.connected()) {
    engine::LogInfo("Debugger: detached; the scripts run on");
    Detach();
  }
}

void ScriptDebugger::Respond(const json& request, json body, bool success,
                             const std::string& message) {
  // Responses and events share one counter for seq, while request_seq echoes the client's own
  // number so that it can pair the answer with its request.
  json response = {{"seq", seq_++},
                   {"type", "response"},
                   {"request_seq", request.value("seq", 0)},
                   {"command", request.value("command", "")},
                   {"success", success},
                   {"body", std::move(body)}};
  if (!message.empty()) response["message"] = message;
  channel_.Send(response);
}

void ScriptDebugger::Event(const std::string& name, json body) {
  channel_.Send({{"seq", seq_++}, {"type", "event"}, {"event", name}, {"body", std::move(body)}});
}

void ScriptDebugger::Handle(const json& request) {
  const std::string command = request.value("command", "");
  const json arguments = request.value("arguments", json::object());
  if (command == "initialize") {
    Respond(
        request,
        {{"supportsConfigurationDoneRequest", true},
         {"supportsConditionalBreakpoints", true},
         {"supportsEvaluateForHovers", true},
         {"exceptionBreakpointFilters",
          json::array({{{"filter", "error"}, {"label", "Script errors"}, {"default", false}}})}});
    // The client takes this event as the sign to send its breakpoints and then configurationDone,
    // which is what WaitForClient waits for.
    Event("initialized");
  } else if (command == "attach" || command == "launch") {
    Respond(request);
  } else if (command == "setBreakpoints") {
    SetBreakpoints(request);
  } else if (command == "setExceptionBreakpoints") {
    const json filters = arguments.value("filters", json::array());
    breakOnError_ = std::find(filters.begin(), filters.end(), "error") != filters.end();
    Respond(request);
  } else if (command == "configurationDone") {
    configured_ = true;
    Respond(request);
  } else if (command == "threads") {
    // Coroutines are not listed apart: whichever one stops is reported as thread 1, the id the
    // events use too.
    Respond(request, {{"threads", json::array({{{"id", 1}, {"name", "main"}}})}});
  } else if (command == "pause") {
    // Nothing stops yet; the next script line that runs sees the flag in OnLine.
    pauseRequested_ = true;
    Respond(request);
  } else if (command == "continue") {
    // Answered before Resume, so the response goes out ahead of the continued event.
    Respond(request, {{"allThreadsContinued", true}});
    Resume(Step::None);
  } else if (command == "next" || command == "stepIn" || command == "stepOut") {
    Respond(request);
    Resume(command == "next" ? Step::Over : command == "stepIn" ? Step::In : Step::Out);
  } else if (command == "stackTrace") {
    if (!stopped_) return Respond(request, {}, false, "not stopped");
    json frames = StackTrace();
    const std::size_t total = frames.size();
    Respond(request, {{"stackFrames", std::move(frames)}, {"totalFrames", total}});
  } else if (command == "scopes") {
    if (!stopped_) return Respond(request, {}, false, "not stopped");
    Respond(request, {{"scopes", Scopes(arguments.value("frameId", 1))}});
  } else if (command == "variables") {
    if (!stopped_) return Respond(request, {}, false, "not stopped");
    Respond(request, {{"variables", Variables(arguments.value("variablesReference", 0))}});
  } else if (command == "evaluate") {
    if (!stopped_) return Respond(request, {}, false, "evaluation needs a stopped script");
    bool ok = false;
    json result = Evaluate(arguments.value("expression", ""), arguments.value("frameId", 1), ok);
    // On failure Evaluate puts the error text in "value", and it becomes the message of the
    // response.
    if (!ok) return Respond(request, {}, false, result.value("value", "error"));
    Respond(request, {{"result", result["value"]},
                      {"type", result["type"]},
                      {"variablesReference", result["variablesReference"]}});
  } else if (command == "disconnect" || command == "terminate") {
    Respond(request);
    Detach();
  } else {
    Respond(request, {}, false, "unsupported request \"" + command + "\"");
  }
}

void ScriptDebugger::SetBreakpoints(const json& request) {
  const json arguments = request.value("arguments", json::object());
  const std::string path = arguments.value("source", json::object()).value("path", "");
  std::vector<Breakpoint> list;
  json verified = json::array();
  for (const json& b : arguments.value("breakpoints", json::array())) {
    Breakpoint bp{b.value("line", 0), b.value("condition", "")};
    if (bp.line <= 0) continue;
    list.push_back(bp);
    verified.push_back({{"verified", true}, {"line", bp.line}});
  }
  // The path is cleaned as text, without looking at the disk, and NormalPath does the same to the
  // script's name, so "a/./b/../c.lua" and "a/c.lua" meet as one key.
  const std::string key = std::filesystem::path(path).lexically_normal().string();
  if (list.empty())
    breakpoints_.erase(key);
  else
    breakpoints_[key] = std::move(list);
  breakLines_.clear();
  for (const auto& [file, points] : breakpoints_)
    for (const Breakpoint& bp : points) {
      if (breakLines_.size() <= static_cast<std::size_t>(bp.line)) breakLines_.resize(bp.line + 1);
      breakLines_[bp.line] = true;
    }
  Respond(request, {{"breakpoints", verified}});
}

void ScriptDebugger::Hook(lua_State* L, lua_Debug* ar) {
  if (activeDebugger && ar->event == LUA_HOOKLINE) activeDebugger->OnLine(L, ar);
}

void ScriptDebugger::ErrorRaised(lua_State* L) {
  ScriptDebugger* self = activeDebugger;
  // An error raised by an evaluation while stopped must not start a second stop inside the first.
  if (!self || !self->attached_ || !self->breakOnError_ || self->stopped_) return;
  // The error value is expected at index 1; a value that is neither a string nor a number gives
  // null and gets the general text.
  const char* message = lua_tostring(L, 1);
  self->Stop(L, "exception", message ? message : "a script error");
}

void ScriptDebugger::OnLine(lua_State* L, lua_Debug* ar) {
  if (stopped_) return;  // an evaluation while stopped
  if (pauseRequested_) {
    pauseRequested_ = false;
    return Stop(L, "pause");
  }
  // A step that is not finished yet falls through to the breakpoint test, so a breakpoint inside a
  // function being stepped over still stops.
  switch (step_) {
    case Step::In:
      return Stop(L, "step");
    case Step::Over:
      // Stepping over from depth 5 lets the lines of a called function at depth 6 pass and stops
      // at 5 or less. Stepping out from 5 needs 4 or less. A line in another coroutine ends either
      // step, as its depth cannot be compared.
      if (L != stepThread_ || Depth(L) <= stepDepth_) return Stop(L, "step");
      break;
    case Step::Out:
      if (L != stepThread_ || Depth(L) < stepDepth_) return Stop(L, "step");
      break;
    case Step::None:
      break;
  }
  if (AtBreakpoint(L, ar)) Stop(L, "breakpoint");
}

std::string ScriptDebugger::NormalPath(const std::string& source) {
  // The same few sources come up again and again from the hook, so the result is kept. Chunks not
  // loaded from a file lack the "@" and are stored with an empty path, which matches no
  // breakpoint.
  auto it = normalPaths_.find(source);
  if (it != normalPaths_.end()) return it->second;
  std::string path;
  if (!source.empty() && source[0] == '@')
    path = std::filesystem::path(source.substr(1)).lexically_normal().string();
  return normalPaths_.emplace(source, path).first->second;
}

bool ScriptDebugger::AtBreakpoint(lua_State* L, lua_Debug* ar) {
  const int line = ar->currentline;
  // This runs for each script line while a client is attached, so the cheap lookup by line number
  // comes before any query to Lua or string work.
  if (line <= 0 || static_cast<std::size_t>(line) >= breakLines_.size() || !breakLines_[line])
    return false;
  if (!lua_getinfo(L, "S", ar)) return false;
  const std::string path = NormalPath(ar->source);
  if (path.empty()) return false;
  // The character before the matched ending must be a slash: "UIHello.lua" matches
  // "app/UI/UIHello.lua" but not "app/UI/MyUIHello.lua".
  for (const auto& [file, points] : breakpoints_) {
    // A path the client gives relative ("UI/UIHello.lua") names the file it ends.
    const bool same =
        file == path || (path.size() > file.size() &&
                         path.compare(path.size() - file.size(), file.size(), file) == 0 &&
                         path[path.size() - file.size() - 1] == '/');
    if (!same) continue;
    for (const Breakpoint& bp : points) {
      if (bp.line != line) continue;
      if (bp.condition.empty()) return true;
      // It also makes OnLine and ErrorRaised return at once, so script functions called by the
      // condition cannot stop in turn.
      stopped_ = L;  // evaluation reads the frame the way a stopped debugger does
      bool ok = false;
      json result = Evaluate(bp.condition, 1, ok);
      stopped_ = nullptr;
      // A condition that yields a table leaves a registry reference behind, which no client has
      // been told of, so it is released at once.
      for (int ref : tableRefs_) luaL_unref(L, LUA_REGISTRYINDEX, ref);
      tableRefs_.clear();
      // The test is on the displayed text. Strings are shown in quotes, so the string "false"
      // counts as true, and so does 0, as in Lua. A condition that fails to evaluate stops as
      // well.
      const std::string value = result.value("value", "");
      if (!ok || (value != "nil" && value != "false")) return true;
    }
  }
  return false;
}

void ScriptDebugger::Stop(lua_State* L, const std::string& reason, const std::string& text) {
  stopped_ = L;
  // Cleared before the event is sent and the loop begins; a value left over from the last stop
  // would let the script run on at once.
  resume_ = false;
  step_ = Step::None;
  json body = {{"reason", reason}, {"threadId", 1}, {"allThreadsStopped", true}};
  if (!text.empty()) body["text"] = text;
  Event("stopped", body);
  // The frame waits here; a client that goes away, or a quit, lets it go on.
  while (!resume_ && channel_.connected() && !world_.quitRequested()) Poll(100);
  // Table references live for one stop. After this the numbering starts again at kFirstTableRef,
  // so a number from an earlier stop must not be reused.
  for (int ref : tableRefs_) luaL_unref(L, LUA_REGISTRYINDEX, ref);
  tableRefs_.clear();
  stopped_ = nullptr;
}

void ScriptDebugger::Resume(Step step) {
  if (!stopped_) return;
  step_ = step;
  stepThread_ = stopped_;
  // Measured while the script is still suspended, so it is the depth of the line the step starts
  // from. The loop in Stop ends after the current Poll returns.
  stepDepth_ = Depth(stopped_);
  resume_ = true;
  Event("continued", {{"threadId", 1}, {"allThreadsContinued", true}});
}

json ScriptDebugger::StackTrace() const {
  json frames = json::array();
  lua_Debug ar;
  for (int level = 0; lua_getstack(stopped_, level, &ar); ++level) {
    // C frames are left out but still use up a level: with Lua, C and Lua on the stack the ids are
    // 1 and 3. The id must stay level + 1, because Variables and Evaluate turn it back into a
    // level.
    if (!lua_getinfo(stopped_, "Snl", &ar) || ar.what[0] == 'C') continue;
    std::string name = ar.name ? ar.name : "";
    if (name.empty())
      name = ar.what[0] == 'm' ? "main chunk"
                               : std::string("function at ") + ar.short_src + ":" +
                                     std::to_string(ar.linedefined);
    json frame = {{"id", level + 1}, {"name", name}, {"line", ar.currentline}, {"column", 1}};
    if (ar.source[0] == '@') {
      const std::filesystem::path path = std::filesystem::path(ar.source + 1).lexically_normal();
      frame["source"] = {{"name", path.filename().string()}, {"path", path.string()}};
    } else {
      frame["source"] = {{"name", ar.short_src}};
      frame["presentationHint"] = "subtle";
    }
    frames.push_back(std::move(frame));
  }
  return frames;
}

json ScriptDebugger::Scopes(int frameId) const {
  // Frame 2 gets 4, 5 and 6. Variables undoes this: for 5, (5 - 1) / 3 gives level 1 and (5 - 1) %
  // 3 gives kind 1, the upvalues.
  const int base = 1 + (frameId - 1) * kScopeKinds;
  return json::array(
      {{{"name", "Locals"}, {"variablesReference", base}, {"expensive", false}},
       {{"name", "Upvalues"}, {"variablesReference", base + 1}, {"expensive", false}},
       {{"name", "Globals"}, {"variablesReference", base + 2}, {"expensive", true}}});
}

json ScriptDebugger::Variables(int reference) {
  lua_State* L = stopped_;
  json list = json::array();
  // The suspended script owns this stack, so each way out must leave it at the height found here.
  const int top = lua_gettop(L);
  if (reference >= kFirstTableRef) {
    const std::size_t index = static_cast<std::size_t>(reference - kFirstTableRef);
    if (index >= tableRefs_.size()) return list;
    lua_rawgeti(L, LUA_REGISTRYINDEX, tableRefs_[index]);
    std::vector<std::pair<std::string, int>> keys;
    lua_pushnil(L);
    while (lua_next(L, -2) && list.size() < kMaxChildren) {
      std::string key;
      if (lua_type(L, -2) == LUA_TSTRING) {
        key = lua_tostring(L, -2);
      } else {
        // Converted on a copy, because lua_tostring changes a number in place and a changed key
        // would confuse lua_next. The key 3 shows as "[3]"; a boolean key has no such text and
        // shows as "[?]".
        lua_pushvalue(L, -2);
        key = "[" + std::string(lua_tostring(L, -1) ? lua_tostring(L, -1) : "?") + "]";
        lua_pop(L, 1);
      }
      list.push_back(Describe(L, key));  // pops the value
    }
    // If the limit ended the loop, a key and its value are still on the stack and go together with
    // the table.
    lua_settop(L, top);
    return list;
  }
  if (reference <= 0) return list;
  const int level = (reference - 1) / kScopeKinds;
  const int kind = (reference - 1) % kScopeKinds;
  lua_Debug ar;
  if (kind == 2) {
    // The limit applies before the sort, so with more globals than that, the ones shown are
    // whichever the traversal met first.
    std::vector<json> globals;
    lua_pushnil(L);
    while (lua_next(L, LUA_GLOBALSINDEX) && globals.size() < kMaxChildren) {
      if (lua_type(L, -2) != LUA_TSTRING) {
        lua_pop(L, 1);
        continue;
      }
      const std::string key = lua_tostring(L, -2);
      globals.push_back(Describe(L, key));
    }
    lua_settop(L, top);
    std::sort(globals.begin(), globals.end(),
              [](const json& a, const json& b) { return a["name"] < b["name"]; });
    for (json& g : globals) list.push_back(std::move(g));
    return list;
  }
  if (!lua_getstack(L, level, &ar)) return list;
  if (kind == 0) {
    for (int i = 1;; ++i) {
      const char* name = lua_getlocal(L, &ar, i);
      if (!name) break;
      if (name[0] == '(') {  // the VM's temporaries
        lua_pop(L, 1);
        continue;
      }
      list.push_back(Describe(L, name));
    }
  } else {
    // Pushes the frame's function, which must stay on top for lua_getupvalue; Describe pops each
    // value and so restores that.
    lua_getinfo(L, "f", &ar);
    for (int i = 1;; ++i) {
      const char* name = lua_getupvalue(L, -1, i);
      if (!name) break;
      list.push_back(Describe(L, *name ? name : "?"));
    }
  }
  lua_settop(L, top);
  return list;
}

json ScriptDebugger::Describe(lua_State* L, const std::string& name) {
  json variable = {{"name", name}, {"variablesReference", 0}};
  const int type = lua_type(L, -1);
  variable["type"] = lua_typename(L, type);
  std::string value;
  switch (type) {
    case LUA_TNIL:
      value = "nil";
      break;
    case LUA_TBOOLEAN:
      value = lua_toboolean(L, -1) ? "true" : "false";
      break;
    case LUA_TNUMBER:
    case LUA_TSTRING: {
      // Works on a copy, since the conversion would turn a number into a string in place; the
      // length keeps zero bytes inside a string.
      lua_pushvalue(L, -1);
      size_t length = 0;
      const char* text = lua_tolstring(L, -1, &length);
      value = std::string(text, length);
      lua_pop(L, 1);
      // The quotes tell the string "12" from the number 12.
      if (type == LUA_TSTRING) value = "\"" + value + "\"";
      break;
    }
    case LUA_TTABLE: {
      char text[64];
      std::snprintf(text, sizeof text, "table: %p", lua_topointer(L, -1));
      value = text;
      // The registry reference keeps the table alive until the stop ends. Its fields are read when
      // the client asks for them, so a table that contains itself does not recurse here.
      lua_pushvalue(L, -1);
      tableRefs_.push_back(luaL_ref(L, LUA_REGISTRYINDEX));
      variable["variablesReference"] = kFirstTableRef + static_cast<int>(tableRefs_.size()) - 1;
      break;
    }
    case LUA_TFUNCTION: {
      lua_Debug ar;
      // lua_getinfo with ">" pops the function it describes, and the pop at the end still needs
      // the original.
      lua_pushvalue(L, -1);
      lua_getinfo(L, ">S", &ar);
      value = ar.what[0] == 'C' ? std::string("C function")
                                : std::string("function at ") + ar.short_src + ":" +
                                      std::to_string(ar.linedefined);
      break;
    }
    default: {
      // Userdata, threads and the like go through the script's tostring under lua_pcall; if that
      // fails or gives no text, the type name stands in.
      lua_pushcfunction(L, ToText);
      lua_pushvalue(L, -2);
      if (lua_pcall(L, 1, 1, 0) == 0 && lua_isstring(L, -1))
        value = lua_tostring(L, -1);
      else
        value = lua_typename(L, type);
      lua_pop(L, 1);
      break;
    }
  }
  lua_pop(L, 1);
  variable["value"] = Shown(value);
  return variable;
}

// The variables are copied, so an evaluated "x = 5" sets a field of this table and leaves the
// script's own x alone. Changes to the fields of a table reached through it are real.
void ScriptDebugger::PushFrameEnvironment(lua_State* L, int level) const {
  lua_newtable(L);
  const int env = lua_gettop(L);
  lua_Debug ar;
  if (lua_getstack(L, level, &ar)) {
    lua_getinfo(L, "f", &ar);
    // Upvalues go in first, so a local of the same name written by the later loop replaces them.
    for (int i = 1;; ++i) {
      const char* name = lua_getupvalue(L, -1, i);
      if (!name) break;
      if (*name)
        lua_setfield(L, env, name);
      else
        lua_pop(L, 1);
    }
    lua_pop(L, 1);
    for (int i = 1;; ++i) {
      const char* name = lua_getlocal(L, &ar, i);
      if (!name) break;
      if (name[0] != '(')
        lua_setfield(L, env, name);  // a later local of the same name wins, as in scope
      else
        lua_pop(L, 1);
    }
  }
  // Names not found in the frame are looked up in the globals through this metatable.
  lua_newtable(L);
  lua_pushvalue(L, LUA_GLOBALSINDEX);
  lua_setfield(L, -2, "__index");
  lua_setmetatable(L, env);
}

json ScriptDebugger::Evaluate(const std::string& expression, int frameId, bool& ok) {
  lua_State* L = stopped_;
  const int top = lua_gettop(L);
  ok = false;
  std::string code = "return " + expression;
  // Tried as an expression first, so "x + 1" yields its value; "t.a = 5" does not compile after
  // "return" and is loaded again as a statement.
  if (luaL_loadbuffer(L, code.data(), code.size(), "=evaluate") != 0) {
    lua_pop(L, 1);
    if (luaL_loadbuffer(L, expression.data(), expression.size(), "=evaluate") != 0) {
      json result = {{"value", lua_tostring(L, -1) ? lua_tostring(L, -1) : "does not compile"}};
      lua_settop(L, top);
      return result;
    }
  }
  // Frame ids start at 1 and stack levels at 0. The loaded chunk is not running yet, so it does
  // not shift the levels.
  PushFrameEnvironment(L, frameId - 1);
  lua_setfenv(L, -2);
  // Asks for exactly one result, so a statement that returns nothing is described as nil.
  if (lua_pcall(L, 0, 1, 0) != 0) {
    json result = {{"value", lua_tostring(L, -1) ? lua_tostring(L, -1) : "error"}};
    lua_settop(L, top);
    return result;
  }
  ok = true;
  json result = Describe(L, expression);
  lua_settop(L, top);
  return result;
}

}  // namespace quill::app
