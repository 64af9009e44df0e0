#include "lua/BaseScripts.h"

#include <string>

#include "engine/Log.h"
#include "lua/CallGuard.h"
#include "lua/Ref.h"
#include "lua/ScriptError.h"

namespace quill::lua {

namespace {

const char kInternalsKey = 0;

// Each base script receives the internals table as its argument: the host's entry points
// (report, schedule) and the scripts' own (describe, tickFrame, tickEnd) live there, out
// of the scripts' globals.

// event(name): a list of handlers called in the order they were added. A handler added
// while the event fires runs from the next firing on; a handler removed while it fires does
// not run any more. A handler that raises is reported and the others still run.
const char* kEvents = R"lua(
local internal = ...
local setmetatable, getmetatable, type, error, xpcall, pcall, tostring, traceback =
  setmetatable, getmetatable, type, error, xpcall, pcall, tostring, debug.traceback
local report = internal.report

-- Any error value as text: a table, or one whose __tostring raises, must not make the
-- report itself fail.
local function describe(err)
  if type(err) == "string" then return err end
  local ok, text = pcall(tostring, err)
  if ok and type(text) == "string" then return text end
  return "(error object is a " .. type(err) .. " value)"
end
internal.describe = describe

-- In LuaJIT a message handler is not a level of its own: level 1 is where the error
-- happened (the script line, or 'error').
local function withTraceback(err) return traceback(describe(err), 1) end
internal.withTraceback = withTraceback

local Event = {}
Event.__index = Event

-- event.Add(f) instead of event:Add(f) hands the function over as the event.
local function checkSelf(self, method)
  if getmetatable(self) ~= Event then
    error("call " .. method .. " with ':', as in UpdateBeat:" .. method .. "(...), not with '.'", 3)
  end
end

-- Handlers sit in an array in the order they were added, and in an index by function and
-- object, so that Add and Remove take constant time whatever their number. Remove marks
-- the entry and leaves it in the array; the next firing that is not inside another one
-- packs the array (a firing walks it anyway).
local NO_OBJECT = {}

function Event:Add(func, obj)
  checkSelf(self, "Add")
  if type(func) ~= "function" then
    error("Event:Add expects a function, got " .. type(func), 2)
  end
  local byObject = self.index[func]
  if byObject == nil then
    byObject = {}
    self.index[func] = byObject
  end
  local key = obj == nil and NO_OBJECT or obj
  if byObject[key] ~= nil then return end
  local entry = { func = func, obj = obj, removed = false }
  byObject[key] = entry
  local handlers = self.handlers
  handlers[#handlers + 1] = entry
  self.count = self.count + 1
end

function Event:Remove(func, obj)
  checkSelf(self, "Remove")
  local byObject = self.index[func]
  if byObject == nil then return false end
  local key = obj == nil and NO_OBJECT or obj
  local entry = byObject[key]
  if entry == nil then return false end
  entry.removed = true
  byObject[key] = nil
  if next(byObject) == nil then self.index[func] = nil end
  self.count = self.count - 1
  self.holes = true
  return true
end

function Event:Count()
  checkSelf(self, "Count")
  return self.count
end

function Event:Clear()
  checkSelf(self, "Clear")
  local handlers = self.handlers
  for i = 1, #handlers do handlers[i].removed = true end
  self.handlers, self.index, self.count, self.holes = {}, {}, 0, false
end

local function pack(handlers)
  local kept = 0
  for i = 1, #handlers do
    local h = handlers[i]
    if not h.removed then
      kept = kept + 1
      handlers[kept] = h
    end
  end
  for i = #handlers, kept + 1, -1 do handlers[i] = nil end
end

-- A handler called with exactly `count` (0 to 4) fixed arguments, so that the call
-- compiles: forwarding '...' into xpcall keeps LuaJIT in the interpreter.
local function invoke(func, obj, count, a, b, c, d)
  if obj ~= nil then
    if count == 2 then return xpcall(func, withTraceback, obj, a, b) end
    if count == 0 then return xpcall(func, withTraceback, obj) end
    if count == 1 then return xpcall(func, withTraceback, obj, a) end
    if count == 3 then return xpcall(func, withTraceback, obj, a, b, c) end
    return xpcall(func, withTraceback, obj, a, b, c, d)
  end
  if count == 2 then return xpcall(func, withTraceback, a, b) end
  if count == 0 then return xpcall(func, withTraceback) end
  if count == 1 then return xpcall(func, withTraceback, a) end
  if count == 3 then return xpcall(func, withTraceback, a, b, c) end
  return xpcall(func, withTraceback, a, b, c, d)
end

-- One firing. Handlers added during it lie beyond n and run from the next one on.
local function fire(self, count, a, b, c, d)
  if self.holes and self.depth == 0 then
    pack(self.handlers)
    self.holes = false
  end
  local handlers = self.handlers
  local n = #handlers
  self.depth = self.depth + 1
  self.firing = true
  for i = 1, n do
    local h = handlers[i]
    if not h.removed then
      local ok, err = invoke(h.func, h.obj, count, a, b, c, d)
      if not ok then pcall(report, self.name, err) end
    end
  end
  self.depth = self.depth - 1
  self.firing = self.depth > 0
end

local select, unpack = select, unpack

-- More than four arguments: the general form, interpreted.
local function fireMany(self, ...)
  local args, count = { ... }, select("#", ...)
  local handlers = self.handlers
  local n = #handlers
  self.depth = self.depth + 1
  self.firing = true
  for i = 1, n do
    local h = handlers[i]
    if not h.removed then
      local ok, err
      if h.obj ~= nil then
        ok, err = xpcall(h.func, withTraceback, h.obj, unpack(args, 1, count))
      else
        ok, err = xpcall(h.func, withTraceback, unpack(args, 1, count))
      end
      if not ok then pcall(report, self.name, err) end
    end
  end
  self.depth = self.depth - 1
  self.firing = self.depth > 0
end

function Event:__call(...)
  local count = select("#", ...)
  if count > 4 then return fireMany(self, ...) end
  local a, b, c, d = ...
  fire(self, count, a, b, c, d)
end

-- The host fires the beats with (deltaTime, unscaledDeltaTime) through this, which skips
-- the metamethod and the argument count.
function internal.fireBeat(beat, deltaTime, unscaledDeltaTime)
  fire(beat, 2, deltaTime, unscaledDeltaTime)
end

function event(name)
  return setmetatable({ name = name or "event", handlers = {}, index = {}, count = 0,
                        holes = false, depth = 0, firing = false }, Event)
end

UpdateBeat = event("UpdateBeat")
LateUpdateBeat = event("LateUpdateBeat")
FixedUpdateBeat = event("FixedUpdateBeat")
)lua";

// Frame-stepped waits. The waits live here, in arrays in the order they began; the host
// (the script host's component, see ScriptWaits) calls internal.tickFrame once a frame after
// Update and internal.tickEnd once at the end of the frame, and each resumes the coroutines
// whose waits are over, in that order. internal.schedule says whether waits can begin (the
// component is on) and what the frame and the clocks read.
const char* kCoroutines = R"lua(
local internal = ...
local create, running, resume, yield =
  coroutine.create, coroutine.running, coroutine.resume, coroutine.yield
local error, traceback, setmetatable, type, pcall, select, unpack, tonumber =
  error, debug.traceback, setmetatable, type, pcall, select, unpack, tonumber
local report, describe, withTraceback = internal.report, internal.describe, internal.withTraceback
local xpcall = xpcall
local stopped = setmetatable({}, { __mode = "k" })

local function failed(ok, err)
  if not ok then pcall(report, "coroutine", err) end
end

-- The traceback is taken where the error happens, inside the coroutine: taken afterwards
-- from the dead coroutine, LuaJIT gives its failing frame no line number. Up to four
-- arguments are passed as fixed ones, as the events do, so that the JIT compiles the call.
local function body(f, count, a, b, c, d, more)
  if count == 0 then return failed(xpcall(f, withTraceback)) end
  if count == 1 then return failed(xpcall(f, withTraceback, a)) end
  if count == 2 then return failed(xpcall(f, withTraceback, a, b)) end
  if count == 3 then return failed(xpcall(f, withTraceback, a, b, c)) end
  if count == 4 then return failed(xpcall(f, withTraceback, a, b, c, d)) end
  failed(xpcall(f, withTraceback, unpack(more, 1, count)))
end

function coroutine.start(f, ...)
  if type(f) ~= "function" then
    error("coroutine.start expects a function, got " .. type(f), 2)
  end
  local co = create(body)
  local count = select("#", ...)
  local ok, err
  if count <= 4 then
    local a, b, c, d = ...
    ok, err = resume(co, f, count, a, b, c, d)
  else
    ok, err = resume(co, f, count, nil, nil, nil, nil, { ... })
  end
  if not ok then pcall(report, "coroutine", traceback(co, describe(err))) end
  return co
end

-- Waits of the frame (kinds 1 frames, 2 seconds, 3 real seconds) and of the end of the
-- frame, as parallel arrays: the coroutine, the kind, the frame the wait began in and the
-- frame or time it is due. A stopped coroutine's waits are dropped when next passed. Each
-- wait stands alone, as each was a task of its own before: a coroutine that someone else
-- resumes and that waits again has two, and each resumes it when due.
local FRAMES, SECONDS, REALTIME = 1, 2, 3
local SLACK = 1e-9  -- frame times such as 1/60 do not sum exactly: due up to rounding is due
-- While a pass runs, waits of frames and game time begin at the frame and time it was
-- given, without asking the host (real time goes on during a pass, so those still ask).
local ticking, passFrame, passTime = false, 0, 0
local fco, fkind, fbegan, fdue, fcount = {}, {}, {}, {}, 0
local eco, ecount = {}, 0
-- Counts the times the waits were forgotten: a pass that sees it change (the host was
-- turned off and on by a coroutine it resumed) stops, its arrays being gone.
local generation = 0

local function forgetAll()
  for i = 1, fcount do fco[i], fkind[i], fbegan[i], fdue[i] = nil, nil, nil, nil end
  for i = 1, ecount do eco[i] = nil end
  fcount, ecount = 0, 0
  generation = generation + 1
end

-- The coroutine that may wait. Errors name the line that called the wait: level 3 is that
-- line (this function, then the wait, then its caller), which is why none of these calls is
-- a tail call.
local function waiter(name, co)
  local current = running()
  if current == nil then
    error(name .. " waits only inside a coroutine (see coroutine.start)", 3)
  end
  if co ~= nil and co ~= current then
    error(name .. " can only make its own coroutine wait", 3)
  end
  local schedule = internal.schedule
  if not schedule then error("frame-stepped waits are not available in this state", 3) end
  return current, schedule
end

-- Records the wait unless the host refuses it (its component is off): the coroutine then
-- stays suspended.
local function begin(co, schedule, kind, amount)
  local frame, time, realtime
  if ticking and kind ~= REALTIME then
    frame, time = passFrame, passTime
  else
    local fresh
    frame, time, realtime, fresh = schedule()
    if frame == nil then return end
    if fresh then forgetAll() end
  end
  if kind == 0 then
    ecount = ecount + 1
    eco[ecount] = co
    return
  end
  local due
  if kind == FRAMES then
    due = frame + amount
  elseif kind == SECONDS then
    due = time + amount
  else
    due = realtime + amount
  end
  fcount = fcount + 1
  fco[fcount], fkind[fcount], fbegan[fcount], fdue[fcount] = co, kind, frame, due
end

local function seconds(amount)
  amount = tonumber(amount) or 1
  if amount ~= amount then return 0 end
  return amount
end

function coroutine.wait(amount, co)
  local current, schedule = waiter("coroutine.wait", co)
  begin(current, schedule, SECONDS, seconds(amount or 0))
  yield()
end

function coroutine.waitrealtime(amount, co)
  local current, schedule = waiter("coroutine.waitrealtime", co)
  begin(current, schedule, REALTIME, seconds(amount or 0))
  yield()
end

function coroutine.step(frames, co)
  local current, schedule = waiter("coroutine.step", co)
  frames = tonumber(frames or 1) or 1
  if not (frames >= 1) then frames = 1 end
  begin(current, schedule, FRAMES, frames)
  yield()
end

function coroutine.waitforendofframe(co)
  local current, schedule = waiter("coroutine.waitforendofframe", co)
  begin(current, schedule, 0, 0)
  yield()
end

function coroutine.stop(co)
  if co == nil then return end
  if type(co) ~= "thread" then
    error("coroutine.stop expects a coroutine, got " .. type(co), 2)
  end
  stopped[co] = true
end

-- A coroutine that someone else resumed meanwhile may be running or dead by now: resume
-- says so (cheaper than asking its status first), and that is no error of the coroutine.
local DEAD, RUNNING = "cannot resume dead coroutine", "cannot resume running coroutine"

local function resumeWaiter(co)
  local ok, err = resume(co)
  if not ok and err ~= DEAD and err ~= RUNNING then
    pcall(report, "coroutine", traceback(co, describe(err)))
  end
end

-- Waits that begin while a pass resumes coroutines lie beyond n: they are due in a later
-- frame at the earliest. The kept waits move down in place, the later ones after them.
function internal.tickFrame(frame, time, realtime)
  ticking, passFrame, passTime = true, frame, time
  local n, kept, started = fcount, 0, generation
  for i = 1, n do
    local co = fco[i]
    if not stopped[co] then
      local kind, due, ready = fkind[i], fdue[i], false
      if kind == FRAMES then
        ready = frame >= due
      elseif frame > fbegan[i] then
        ready = (kind == SECONDS and time or realtime) + SLACK >= due
      end
      if ready then
        resumeWaiter(co)
        if generation ~= started then
          ticking = false
          return
        end
      else
        kept = kept + 1
        fco[kept], fkind[kept], fbegan[kept], fdue[kept] = co, kind, fbegan[i], due
      end
    end
  end
  local total = fcount
  for i = n + 1, total do
    kept = kept + 1
    fco[kept], fkind[kept], fbegan[kept], fdue[kept] = fco[i], fkind[i], fbegan[i], fdue[i]
  end
  for i = kept + 1, total do fco[i], fkind[i], fbegan[i], fdue[i] = nil, nil, nil, nil end
  fcount = kept
  ticking = false
end

function internal.tickEnd(frame, time)
  ticking, passFrame, passTime = true, frame, time
  local n, started = ecount, generation
  for i = 1, n do
    local co = eco[i]
    if not stopped[co] then
      resumeWaiter(co)
      if generation ~= started then
        ticking = false
        return
      end
    end
  end
  local total, kept = ecount, 0
  for i = n + 1, total do
    kept = kept + 1
    eco[kept] = eco[i]
  end
  for i = kept + 1, total do eco[i] = nil end
  ecount = kept
  ticking = false
end
)lua";

// Any error value as text, without calling into Lua (no metamethods: this may run while
// the state is short of memory or in the middle of an error).
std::string RawText(lua_State* L, int index) {
  if (lua_type(L, index) == LUA_TSTRING || lua_type(L, index) == LUA_TNUMBER) {
    size_t len = 0;
    const char* s = lua_tolstring(L, index, &len);
    return std::string(s, len);
  }
  return std::string("(error object is a ") + luaL_typename(L, index) + " value)";
}

// internal.report(where, message): an error inside a script callback that must not stop
// its siblings (event handlers, coroutines) goes to the log.
int Report(lua_State* L) {
  {
    std::string where = lua_isstring(L, 1) ? RawText(L, 1) : std::string("script");
    std::string line = where + ": " + RawText(L, 2);
    engine::LogError(line);
    NoteUncaughtError(L, line);
  }
  return 0;
}

}  // namespace

const std::vector<BaseScript>& BaseScripts() {
  static const std::vector<BaseScript> scripts = {{"quill.events", kEvents},
                                                  {"quill.coroutine", kCoroutines}};
  return scripts;
}

void PushScriptInternals(lua_State* L) {
  lua_pushlightuserdata(L, const_cast<char*>(&kInternalsKey));
  lua_rawget(L, LUA_REGISTRYINDEX);
  if (lua_istable(L, -1)) return;
  lua_pop(L, 1);
  lua_newtable(L);
  lua_pushcfunction(L, Report);
  lua_setfield(L, -2, "report");
  lua_pushlightuserdata(L, const_cast<char*>(&kInternalsKey));
  lua_pushvalue(L, -2);
  lua_rawset(L, LUA_REGISTRYINDEX);
}

void RunBaseScripts(lua_State* L) {
  for (const BaseScript& script : BaseScripts()) {
    const std::string chunk = std::string("=") + script.name;
    if (luaL_loadbuffer(L, script.code, std::char_traits<char>::length(script.code),
                        chunk.c_str()) != 0) {
      std::string message = lua_tostring(L, -1);
      lua_pop(L, 1);
      throw ScriptError(message);
    }
    PushScriptInternals(L);
    ProtectedCall(L, 1, 0);
  }
}

}  // namespace quill::lua
