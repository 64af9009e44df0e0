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
local create, running, resume, yield, wrap =
  coroutine.create, coroutine.running, coroutine.resume, coroutine.yield, coroutine.wrap
local error, traceback, setmetatable, type, pcall, select, unpack, tonumber =
  error, debug.traceback, setmetatable, type, pcall, select, unpack, tonumber
local report, describe, withTraceback = internal.report, internal.describe, internal.withTraceback
local xpcall = xpcall
-- Stopped coroutines; `stops` counts the marks, so that passes skip the lookup until the
-- first one.
local stopped, stops = setmetatable({}, { __mode = "k" }), 0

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

-- Waits of the frame and of the end of the frame, each in the order they began. Wait i of
-- the frame takes slots 2i-1 and 2i of an array: the coroutine, then a mark that is the
-- frame it is due in (a wait of frames: a positive number) or minus one more than the
-- frame it began in, less a half for real time (a wait of time, due at dues[i] by its
-- clock: ending no earlier than the next frame). A wait of the end of the frame is its
-- coroutine. Every wait every pass reads is so two slots, or one, next to the next wait's.
-- New waits go to an inbox, which a pass first moves after the waits it kept (or swaps
-- with them when it kept none): a wait begun while waits end is due in a later pass, after
-- every wait begun before it.
local SLACK = 1e-9  -- frame times such as 1/60 do not sum exactly: due up to rounding is due
local frames, dues, frameCount = {}, {}, 0
local frameInbox, inboxDues, frameInboxCount = {}, {}, 0
local ends, endCount, endInbox, endInboxCount = {}, 0, {}, 0
local framePass, endPass = false, false
-- The coroutine a pass or coroutine.start resumed, while it runs, with the frame and game
-- time its waits begin at: a wait then needs neither coroutine.running nor the host (C
-- calls, which the JIT does not compile). Nil where that is not known, as for coroutines
-- that scripts resume themselves (coroutine.resume and wrapped functions clear it).
local current, currentFrame, currentTime = nil, 0, 0
-- While a pass runs, waits of other coroutines begin at its frame and time too.
local ticking, passFrame, passTime = false, 0, 0
-- Counts the times the waits were forgotten: a pass that sees it change (the host was
-- turned off and on by a coroutine it resumed) stops, its arrays being gone.
local generation = 0

local function forgetAll()
  for i = 1, 2 * frameCount do frames[i] = nil end
  for i = 1, 2 * frameInboxCount do frameInbox[i] = nil end
  for i = 1, endCount do ends[i] = nil end
  for i = 1, endInboxCount do endInbox[i] = nil end
  frameCount, frameInboxCount, endCount, endInboxCount = 0, 0, 0, 0
  generation = generation + 1
end

-- The host's frame and clocks, or nil while it refuses waits (its component is off).
local function ask()
  local schedule = internal.schedule
  if not schedule then return nil end
  local frame, time, realtime, fresh = schedule()
  if frame ~= nil and fresh then forgetAll() end
  return frame, time, realtime
end

local NOT_HERE = " waits only inside a coroutine (see coroutine.start)"

-- The coroutine that may wait, where `current` does not say. Errors name the line that
-- called the wait: `level` counts the functions up to it from here, which is why none of
-- the calls on the way is a tail call.
local function caller(name, co, level)
  local me = running()
  if me == nil then error(name .. NOT_HERE, level) end
  if co ~= nil and co ~= me then error(name .. " can only make its own coroutine wait", level) end
  if not internal.schedule then
    error("frame-stepped waits are not available in this state", level)
  end
  return me
end

-- A yield fails at once where a host function called the script that waits (on the main
-- thread, or below a C call inside the coroutine); the wait it recorded is taken back.
local function cannotWait(name, err, level)
  if running() == nil then error(name .. NOT_HERE, level) end
  error(name .. " cannot wait here: " .. describe(err):gsub("^[^:]*:%d+: ", ""), level)
end

local function takeBackFrameWait(n, name, err)
  frameInbox[2 * n - 1] = nil
  frameInboxCount = n - 1
  cannotWait(name, err, 4)
end

-- Suspends `co` on a wait of the frame (`mark` and `due` as in the arrays).
local function suspend(name, co, mark, due, level)
  local n = frameInboxCount + 1
  frameInbox[2 * n - 1], frameInbox[2 * n] = co, mark
  if mark < 0 then inboxDues[n] = due end
  frameInboxCount = n
  local ok, err = pcall(yield)
  if not ok then
    frameInbox[2 * n - 1] = nil
    frameInboxCount = n - 1
    cannotWait(name, err, level + 1)
  end
end

-- A wait of frames (`time` nil) or of game time where `current` does not say.
local function waitSlowly(name, co, count, time)
  local me = caller(name, co, 4)
  local frame, now
  if ticking then
    frame, now = passFrame, passTime
  else
    frame, now = ask()
    if frame == nil then return yield() end  -- refused: the coroutine stays suspended
  end
  if time == nil then
    suspend(name, me, frame + count, 0, 4)
  else
    suspend(name, me, -frame - 1, now + time, 4)
  end
end

local function seconds(amount)
  amount = tonumber(amount) or 1
  if amount ~= amount then return 0 end
  return amount
end

-- The common cases are written out in the waits themselves: after the yield the
-- interpreter runs the frames between it and the script until the script's own trace
-- takes over, so the fewer the better.
function coroutine.step(count, co)
  if count ~= nil then
    count = tonumber(count) or 1
    if not (count >= 1) then count = 1 end
  else
    count = 1
  end
  local me = current
  if me == nil or (co ~= nil and co ~= me) then
    waitSlowly("coroutine.step", co, count, nil)
    return
  end
  local n = frameInboxCount + 1
  frameInbox[2 * n - 1], frameInbox[2 * n] = me, currentFrame + count
  frameInboxCount = n
  local ok, err = pcall(yield)
  if not ok then takeBackFrameWait(n, "coroutine.step", err) end
end

function coroutine.wait(amount, co)
  amount = seconds(amount or 0)
  local me = current
  if me == nil or (co ~= nil and co ~= me) then
    waitSlowly("coroutine.wait", co, 0, amount)
    return
  end
  local n = frameInboxCount + 1
  frameInbox[2 * n - 1], frameInbox[2 * n] = me, -currentFrame - 1
  inboxDues[n] = currentTime + amount
  frameInboxCount = n
  local ok, err = pcall(yield)
  if not ok then takeBackFrameWait(n, "coroutine.wait", err) end
end

-- Real time goes on during a pass and between passes: this always asks the host.
function coroutine.waitrealtime(amount, co)
  local name = "coroutine.waitrealtime"
  local me = current
  if me == nil or (co ~= nil and co ~= me) then me = caller(name, co, 3) end
  amount = seconds(amount or 0)
  local frame, _, realtime = ask()
  if frame == nil then return yield() end
  suspend(name, me, -frame - 1.5, realtime + amount, 3)
end

function coroutine.waitforendofframe(co)
  local name = "coroutine.waitforendofframe"
  local me = current
  if me == nil or (co ~= nil and co ~= me) then
    me = caller(name, co, 3)
    if not ticking and ask() == nil then return yield() end
  end
  local n = endInboxCount + 1
  endInbox[n] = me
  endInboxCount = n
  local ok, err = pcall(yield)
  if not ok then
    endInbox[n] = nil
    endInboxCount = n - 1
    cannotWait(name, err, 3)
  end
end

function coroutine.stop(co)
  if co == nil then return end
  if type(co) ~= "thread" then
    error("coroutine.stop expects a coroutine, got " .. type(co), 2)
  end
  stopped[co] = true
  stops = stops + 1
end

-- Scripts resuming coroutines themselves: which one runs next is not known to the waits.
function coroutine.resume(co, ...)
  current = nil
  return resume(co, ...)
end

function coroutine.wrap(f)
  if type(f) ~= "function" then
    error("bad argument #1 to 'wrap' (function expected, got " .. type(f) .. ")", 2)
  end
  local resumeWrapped = wrap(f)
  return function(...)
    current = nil
    return resumeWrapped(...)
  end
end

-- A coroutine that someone else resumed meanwhile may be running or dead by now: resume
-- says so (cheaper than asking its status first), and that is no error of the coroutine.
local DEAD, RUNNING = "cannot resume dead coroutine", "cannot resume running coroutine"

local function resumeFailed(co, err)
  if err ~= DEAD and err ~= RUNNING then
    pcall(report, "coroutine", traceback(co, describe(err)))
  end
end

function coroutine.start(f, ...)
  if type(f) ~= "function" then
    error("coroutine.start expects a function, got " .. type(f), 2)
  end
  local co = create(body)
  local outer, outerFrame, outerTime = current, currentFrame, currentTime
  if ticking then
    current, currentFrame, currentTime = co, passFrame, passTime
  else
    local frame, time = ask()
    if frame == nil then
      current = nil  -- its waits ask again, and are refused or raise
    else
      current, currentFrame, currentTime = co, frame, time
    end
  end
  local count = select("#", ...)
  local ok, err
  if count <= 4 then
    local a, b, c, d = ...
    ok, err = resume(co, f, count, a, b, c, d)
  else
    ok, err = resume(co, f, count, nil, nil, nil, nil, { ... })
  end
  current, currentFrame, currentTime = outer, outerFrame, outerTime
  if not ok then resumeFailed(co, err) end
  return co
end

local function takeFrameInbox()
  local n = frameInboxCount
  if n == 0 then return end
  if frameCount == 0 then
    frames, frameInbox, dues, inboxDues = frameInbox, frames, inboxDues, dues
  else
    local base = frameCount
    for i = 1, n do
      local mark = frameInbox[2 * i]
      frames[2 * (base + i) - 1], frames[2 * (base + i)] = frameInbox[2 * i - 1], mark
      if mark < 0 then dues[base + i] = inboxDues[i] end
      frameInbox[2 * i - 1] = nil
    end
  end
  frameCount, frameInboxCount = frameCount + n, 0
end

local function takeEndInbox()
  local n = endInboxCount
  if n == 0 then return end
  if endCount == 0 then
    ends, endInbox = endInbox, ends
  else
    for i = 1, n do
      ends[endCount + i] = endInbox[i]
      endInbox[i] = nil
    end
  end
  endCount, endInboxCount = endCount + n, 0
end

local function beginPass(frame, time)
  ticking, passFrame, passTime = true, frame, time
  currentFrame, currentTime = frame, time
end

local function endPassOf()
  current, ticking = nil, false
end

function internal.tickFrame(frame, time, realtime)
  if framePass then return end
  framePass = true
  takeFrameInbox()
  beginPass(frame, time)
  local list, due, n, kept, started = frames, dues, frameCount, 0, generation
  for i = 1, n do
    local at = 2 * i - 1
    local co, mark = list[at], list[at + 1]
    if stops == 0 or not stopped[co] then
      local ready
      if mark > 0 then
        ready = frame >= mark
      else
        local after = -mark - 1  -- the frame it began in, plus a half for real time
        ready = frame > after and (after % 1 == 0 and time or realtime) + SLACK >= due[i]
      end
      if ready then
        list[at] = nil
        current = co
        local ok, err = resume(co)
        current = nil
        if not ok then resumeFailed(co, err) end
        if generation ~= started then
          endPassOf()
          framePass = false
          return
        end
      else
        kept = kept + 1
        if kept ~= i then
          list[2 * kept - 1], list[2 * kept] = co, mark
          if mark < 0 then due[kept] = due[i] end
          list[at] = nil
        end
      end
    else
      list[at] = nil
    end
  end
  frameCount = kept
  endPassOf()
  framePass = false
end

function internal.tickEnd(frame, time)
  if endPass then return end
  endPass = true
  takeEndInbox()
  beginPass(frame, time)
  local list, n, started = ends, endCount, generation
  for i = 1, n do
    local co = list[i]
    list[i] = nil
    if stops == 0 or not stopped[co] then
      current = co
      local ok, err = resume(co)
      current = nil
      if not ok then resumeFailed(co, err) end
      if generation ~= started then
        endPassOf()
        endPass = false
        return
      end
    end
  end
  endCount = 0
  endPassOf()
  endPass = false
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
