/*
 * Gives a Lua state its events and its frame-stepped coroutine waits. RunBaseScripts compiles two
 * embedded Lua chunks and runs them in turn with one internals table, kept in the state's
 * registry, through which C++ and Lua find each other's functions. An error in a handler or a
 * started coroutine passes through withTraceback to ErrorRaised while the failing frames still
 * exist, and the finished text then goes to Report, so that the siblings carry on. After the run
 * the same table holds fireBeat, tickFrame and tickEnd, with which the host drives each frame.
 */
#include "lua/BaseScripts.h"

#include <string>

#include "engine/runtime/Log.h"
#include "lua/CallGuard.h"
#include "lua/MemberHint.h"
#include "lua/Ref.h"
#include "lua/ScriptError.h"

namespace quill::lua {

namespace {

// Only the address of this byte matters: it is the registry key of the internals table, and no
// other object in the process can have the same address. The value is not read. One key serves any
// number of Lua states, since each state has a registry of its own.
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
-- Set while the runner's frame limit is on: names each handler before it runs.
local trackEntry = internal.trackEntry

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
local errorRaised = internal.errorRaised
local function withTraceback(err)
  return traceback(describe(errorRaised(err)), 1)
end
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
      if trackEntry then trackEntry(h.func) end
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
      if trackEntry then trackEntry(h.func) end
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
// component is on) and what the frame and the clocks read; waits begun by coroutines that
// a pass or coroutine.start resumed need not ask it. coroutine.resume and coroutine.wrap
// are wrapped so that the waits know when scripts resume coroutines themselves.
const char* kCoroutines = R"lua(
local internal = ...
local create, running, resume, yield, wrap =
  coroutine.create, coroutine.running, coroutine.resume, coroutine.yield, coroutine.wrap
local error, traceback, setmetatable, type, pcall, select, unpack, tonumber =
  error, debug.traceback, setmetatable, type, pcall, select, unpack, tonumber
local report, describe, withTraceback = internal.report, internal.describe, internal.withTraceback
local trackEntry = internal.trackEntry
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

-- Waits of the frame and of the end of the frame, each in the order they began. A wait of
-- the frame is the coroutine and a mark in two slots of an array: minus the frame it is due
-- in (a wait of frames), or the game time it is due at (never negative); a wait of real
-- time takes a third slot, REAL its mark then the real time it is due at. A wait of time
-- ends no earlier than the frame after the one it began in. A wait of the end of the frame
-- is its coroutine. So a pass reads a wait in one place, next to the next one.
-- Slots given up hold false, not nil: a table whose integer keys thin out may lose its
-- array part at the next rehash, and stores past it go to the hash part.
-- New waits go to an inbox, which a pass first moves after the waits it kept (or swaps
-- with them when it kept none): a wait begun while waits end is due in a later pass, after
-- every wait begun before it. The inbox notes where the waits of the latest frame begin
-- (those begun outside a pass: the frame's own pass must not end them, if they are waits
-- of time).
local REAL = -0.5  -- no frame mark: the frame a wait is due in is at least 1
local SLACK = 1e-9  -- frame times such as 1/60 do not sum exactly: due up to rounding is due
local frames, frameTop = {}, 0  -- the slots in use
local frameInbox, frameInboxTop, inboxFrame, inboxFrameFrom = {}, 0, -1, 1
local ends, endCount, endInbox, endInboxCount = {}, 0, {}, 0
local framePass, endPass = false, false
-- While a pass runs: the frame and game time waits begin at.
local ticking, passFrame, passTime = false, 0, 0
-- The coroutine a pass or coroutine.start resumed, while it runs, with the frame and game
-- time its waits begin at: a wait then needs neither coroutine.running nor the host (C
-- calls, which the JIT does not compile). Nil where that is not known, as for coroutines
-- that scripts resume themselves (coroutine.resume and wrapped functions clear it).
local current, currentFrame, currentTime = nil, 0, 0
-- Such a wait is recorded, then the coroutine yields in a tail call, so that the script's
-- trace goes on across the yield. The yield fails at once where a host function called the
-- script that waits (on the main thread, or below a C call inside the coroutine): the
-- record stays `tentative` (n: the frame inbox's slot n, -n: the end inbox's) until the
-- pass or coroutine.start that resumed the coroutine gets control back. A tentative
-- record that scripts find (the next wait, coroutine.start or resume) is one whose yield
-- failed, and gives way to VOID, a dead coroutine, which passes skip as any dead one.
local tentative = 0
local VOID = create(function() end)
resume(VOID)
-- Counts the times the waits were forgotten: a pass that sees it change (the host was
-- turned off and on by a coroutine it resumed) stops, its arrays being gone.
local generation = 0

local function forgetAll()
  for i = 1, frameTop do frames[i] = false end
  for i = 1, frameInboxTop do frameInbox[i] = false end
  for i = 1, endCount do ends[i] = false end
  for i = 1, endInboxCount do endInbox[i] = false end
  frameTop, frameInboxTop, endCount, endInboxCount, tentative = 0, 0, 0, 0, 0
  inboxFrame = -1
  generation = generation + 1
end

local function voidTentative()
  if tentative > 0 then
    frameInbox[tentative] = VOID
  else
    endInbox[-tentative] = VOID
  end
  tentative = 0
end

-- The host's frame and clocks, or nil while it refuses waits (its component is off).
local function ask()
  local schedule = internal.schedule
  if not schedule then return nil end
  local frame, time, realtime, fresh = schedule()
  if frame ~= nil and fresh then forgetAll() end
  return frame, time, realtime
end

-- Waits about to begin outside a pass, in `frame`.
local function beginningIn(frame)
  if frame ~= inboxFrame then inboxFrame, inboxFrameFrom = frame, frameInboxTop + 1 end
end

local FRAMES, SECONDS, REALTIME, FRAME_END = 1, 2, 3, 4
local NOT_HERE = " waits only inside a coroutine (see coroutine.start)"

-- A wait where `current` does not say which coroutine runs: asks coroutine.running, and
-- the yield is protected. Errors name the line that called the wait: level 3 is that line
-- (this function, then the wait, then its caller), which is why no call on the way is a
-- tail call.
local function waitHere(name, co, kind, amount)
  local me = running()
  if me == nil then error(name .. NOT_HERE, 3) end
  if co ~= nil and co ~= me then error(name .. " can only make its own coroutine wait", 3) end
  if not internal.schedule then error("frame-stepped waits are not available in this state", 3) end
  local frame, time, realtime
  if ticking and kind ~= REALTIME then
    frame, time = passFrame, passTime
  else
    frame, time, realtime = ask()
    if frame == nil then return yield() end  -- refused: the coroutine stays suspended
    if not ticking then beginningIn(frame) end
  end
  if tentative ~= 0 then voidTentative() end
  local n
  if kind == FRAME_END then
    n = endInboxCount + 1
    endInbox[n] = me
    endInboxCount = n
  else
    n = frameInboxTop + 1
    if kind == FRAMES then
      frameInbox[n], frameInbox[n + 1] = me, -(frame + amount)
      frameInboxTop = n + 1
    elseif kind == SECONDS then
      frameInbox[n], frameInbox[n + 1] = me, time + amount
      frameInboxTop = n + 1
    else
      frameInbox[n], frameInbox[n + 1], frameInbox[n + 2] = me, REAL, realtime + amount
      frameInboxTop = n + 2
    end
  end
  local ok, err = pcall(yield)
  if not ok then
    if kind == FRAME_END then
      endInbox[n] = VOID
    else
      frameInbox[n] = VOID
    end
    error(name .. " cannot wait here: " .. describe(err):gsub("^[^:]*:%d+: ", ""), 3)
  end
end

-- Seconds to wait: a negative amount waits as long as none.
local function seconds(amount)
  amount = tonumber(amount) or 1
  if not (amount > 0) then return 0 end
  return amount
end

function coroutine.step(count, co)
  if count ~= nil then
    count = tonumber(count) or 1
    if not (count >= 1) then count = 1 end
  else
    count = 1
  end
  local me = current
  if me == nil or (co ~= nil and co ~= me) then
    waitHere("coroutine.step", co, FRAMES, count)
    return
  end
  if tentative ~= 0 then voidTentative() end
  local n = frameInboxTop + 1
  frameInbox[n], frameInbox[n + 1] = me, -(currentFrame + count)
  frameInboxTop, tentative = n + 1, n
  return yield()
end

function coroutine.wait(amount, co)
  amount = seconds(amount or 0)
  local me = current
  if me == nil or (co ~= nil and co ~= me) then
    waitHere("coroutine.wait", co, SECONDS, amount)
    return
  end
  if tentative ~= 0 then voidTentative() end
  local n = frameInboxTop + 1
  frameInbox[n], frameInbox[n + 1] = me, currentTime + amount
  frameInboxTop, tentative = n + 1, n
  return yield()
end

-- Real time goes on during a pass and between passes: this always asks the host.
function coroutine.waitrealtime(amount, co)
  amount = seconds(amount or 0)
  local me = current
  if me == nil or (co ~= nil and co ~= me) then
    waitHere("coroutine.waitrealtime", co, REALTIME, amount)
    return
  end
  local frame, _, realtime = ask()
  if frame == nil then return yield() end
  if tentative ~= 0 then voidTentative() end
  local n = frameInboxTop + 1
  frameInbox[n], frameInbox[n + 1], frameInbox[n + 2] = me, REAL, realtime + amount
  frameInboxTop, tentative = n + 2, n
  return yield()
end

function coroutine.waitforendofframe(co)
  local me = current
  if me == nil or (co ~= nil and co ~= me) then
    waitHere("coroutine.waitforendofframe", co, FRAME_END, 0)
    return
  end
  if tentative ~= 0 then voidTentative() end
  local n = endInboxCount + 1
  endInbox[n] = me
  endInboxCount, tentative = n, -n
  return yield()
end

function coroutine.stop(co)
  if co == nil then return end
  if type(co) ~= "thread" then
    error("coroutine.stop expects a coroutine, got " .. type(co), 2)
  end
  stopped[co] = true
  stops = stops + 1
end

-- Scripts resuming coroutines themselves: which one runs is not known to the waits.
function coroutine.resume(co, ...)
  if tentative ~= 0 then voidTentative() end
  current = nil
  return resume(co, ...)
end

function coroutine.wrap(f)
  if type(f) ~= "function" then
    error("bad argument #1 to 'wrap' (function expected, got " .. type(f) .. ")", 2)
  end
  local resumeWrapped = wrap(f)
  return function(...)
    if tentative ~= 0 then voidTentative() end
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
  if tentative ~= 0 then voidTentative() end
  local co = create(body)
  local outer, outerFrame, outerTime = current, currentFrame, currentTime
  if ticking then
    current, currentFrame, currentTime = co, passFrame, passTime
  else
    local frame, time = ask()
    if frame == nil then
      current = nil  -- its waits ask again, and are refused or raise
    else
      beginningIn(frame)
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
  current, currentFrame, currentTime, tentative = outer, outerFrame, outerTime, 0
  if not ok then resumeFailed(co, err) end
  return co
end

-- Moves the inbox after the kept waits; returns the first slot of the waits begun outside
-- a pass in `frame` (past the end if none).
local function takeFrameInbox(frame)
  local n, base = frameInboxTop, frameTop
  local from = inboxFrame == frame and base + inboxFrameFrom or base + n + 1
  inboxFrame = -1
  if n == 0 then return from end
  if base == 0 then
    frames, frameInbox = frameInbox, frames
  else
    for i = 1, n do
      frames[base + i] = frameInbox[i]
      frameInbox[i] = false
    end
  end
  frameTop, frameInboxTop = base + n, 0
  return from
end

local function takeEndInbox()
  local n = endInboxCount
  if n == 0 then return end
  if endCount == 0 then
    ends, endInbox = endInbox, ends
  else
    for i = 1, n do
      ends[endCount + i] = endInbox[i]
      endInbox[i] = false
    end
  end
  endCount, endInboxCount = endCount + n, 0
end

local function beginPass(frame, time)
  ticking, passFrame, passTime = true, frame, time
  currentFrame, currentTime = frame, time
end

-- Kept waits move down in place; `kept` counts their slots.
function internal.tickFrame(frame, time, realtime)
  if framePass then return end
  framePass = true
  local fresh = takeFrameInbox(frame)
  beginPass(frame, time)
  local list, top, at, kept, started = frames, frameTop, 1, 0, generation
  time, realtime = time + SLACK, realtime + SLACK
  while at <= top do
    local co, mark = list[at], list[at + 1]
    local size, ready = 2, false
    if mark < 0 then
      if mark ~= REAL then
        ready = frame >= -mark
      else
        size = 3
        ready = at < fresh and realtime >= list[at + 2]
      end
    else
      ready = at < fresh and time >= mark
    end
    if stops ~= 0 and stopped[co] then
      list[at] = false
    elseif ready then
      list[at] = false
      current = co
      if trackEntry then trackEntry(co) end
      local ok, err = resume(co)
      tentative = 0
      if not ok then
        current = nil
        resumeFailed(co, err)
      end
      if generation ~= started then
        current, ticking, framePass = nil, false, false
        return
      end
    else
      if kept + 1 ~= at then
        list[kept + 1], list[kept + 2] = co, mark
        if size == 3 then list[kept + 3] = list[at + 2] end
        if at > kept + size then list[at] = false end
      end
      kept = kept + size
    end
    at = at + size
  end
  frameTop = kept
  current, ticking, framePass = nil, false, false
end

function internal.tickEnd(frame, time)
  if endPass then return end
  endPass = true
  takeEndInbox()
  beginPass(frame, time)
  local list, n, started = ends, endCount, generation
  for i = 1, n do
    local co = list[i]
    list[i] = false
    if stops == 0 or not stopped[co] then
      current = co
      if trackEntry then trackEntry(co) end
      local ok, err = resume(co)
      tentative = 0
      if not ok then
        current = nil
        resumeFailed(co, err)
      end
      if generation ~= started then
        current, ticking, endPass = nil, false, false
        return
      end
    end
  end
  endCount = 0
  current, ticking, endPass = nil, false, false
end
)lua";

// Any error value as text, without calling into Lua (no metamethods: this may run while
// the state is short of memory or in the middle of an error).
std::string RawText(lua_State* L, int index) {
  // Numbers are let in beside strings because Lua turns them into text without a metamethod. The
  // conversion replaces the number in its stack slot by the string, so a caller must not count on
  // the slot still holding a number afterwards. Here the slots are Report's own arguments, which
  // nothing reads as numbers later.
  if (lua_type(L, index) == LUA_TSTRING || lua_type(L, index) == LUA_TNUMBER) {
    size_t len = 0;
    const char* s = lua_tolstring(L, index, &len);
    // The length is passed along so that a message with a zero byte in it is kept whole. The copy
    // also frees the result from the stack slot: the pointer from Lua holds only while the string
    // is still referenced there.
    return std::string(s, len);
  }
  // A table gives "(error object is a table value)", the same wording as describe in the event
  // script. An index past the top of the stack is no trouble either, as its type name is "no
  // value".
  return std::string("(error object is a ") + luaL_typename(L, index) + " value)";
}

// internal.report(where, message): an error inside a script callback that must not stop
// its siblings (event handlers, coroutines) goes to the log.
int Report(lua_State* L) {
  {
    // The name comes from the script side and need not be text: event({}) makes an event whose
    // name is a table, and its errors are then filed under "script". The test accepts numbers too,
    // which RawText can turn into text.
    std::string where = lua_isstring(L, 1) ? RawText(L, 1) : std::string("script");
    // For a handler of UpdateBeat that fails with "main.lua:5: boom" the line begins "UpdateBeat:
    // main.lua:5: boom", and the traceback that withTraceback appended follows on further lines.
    // Coroutine errors come in with "coroutine" as the name instead.
    std::string line = where + ": " + RawText(L, 2);
    engine::LogError(line);
    // Handed the same text that went to the log, name and traceback included, so both places tell
    // of the error in the same words.
    NoteUncaughtError(L, line);
  }
  // No results go back to Lua. The scripts call this function through pcall and drop what that
  // returns, so a failure while reporting does not end the firing or the pass either.
  return 0;
}

// internal.errorRaised(err): a handler's error, where it was raised (a debugger breaks);
// returns it, with a "did you mean" for a call of a missing host member.
int ErrorRaised(lua_State* L) {
  // This has to happen here and not in Report. The function runs inside the message handler of
  // xpcall, where the frames that failed are still on the stack; by the time Report is called
  // xpcall has returned and they are gone. It also comes before the stack is trimmed, so the call
  // sees the arguments as they were passed.
  NoteErrorRaised(L);
  // Leaves exactly one slot: further arguments are dropped, and a call without any gets nil. Both
  // returns below can therefore hand back the top of the stack as the one result.
  lua_settop(L, 1);
  // The exact type is asked for because lua_isstring would also accept a number. An error(42) or
  // an error table goes back unchanged, and describe turns it into text afterwards in
  // withTraceback, under pcall, since a __tostring of the script may raise.
  if (lua_type(L, 1) != LUA_TSTRING) return 1;
  {
    const std::string hinted = WithMemberHint(L, lua_tostring(L, 1));
    // Lua makes its own copy of the text, so the C++ string may end with this block. The new
    // string lies above the original error and is what the return below hands over; withTraceback
    // then passes it through describe and adds the traceback.
    lua_pushlstring(L, hinted.data(), hinted.size());
  }
  return 1;
}

}  // namespace

// The order of the list is the order of the run, and it matters. The event script stores describe
// and withTraceback in the internals table, and the coroutine script copies both into locals as it
// starts. Run the other way round, those locals would stay nil, and a coroutine started later
// would have no message handler for its errors. A script added here may use what the earlier ones
// left in the table or in the globals.
const std::vector<BaseScript>& BaseScripts() {
  // The coroutine script stores a wait as a coroutine and a mark. A step(2) begun in frame 10 gets
  // the mark -12: tickFrame(11) keeps it and tickFrame(12) resumes it. A wait(0.5) begun at game
  // time 3.0 gets the mark 3.5 and ends in the first later frame whose time reaches that. A
  // wait(0) begun in frame 10 before that frame's pass is already due by the clock, but lies at or
  // beyond the `fresh` slot, so it ends in frame 11.
  static const std::vector<BaseScript> scripts = {{"quill.events", kEvents},
                                                  {"quill.coroutine", kCoroutines}};
  // In the event script, a handler that removes a later one during a firing only marks its entry:
  // the loop skips marked entries, and the array keeps its positions. Packing waits for a firing
  // at depth 0, because an inner firing that packed would move entries under the outer loop, which
  // goes by index, and make it miss some.
  return scripts;
}

// Leaves the internals table on top of the stack, whichever way it returns, and the caller has to
// pop it or use it up. The first call in a state creates the table with the two C++ functions;
// later calls find the same table, so fields that the scripts or the host have added stay. At its
// deepest it needs three free stack slots: the table, the key and a second reference to the table.
void PushScriptInternals(lua_State* L) {
  // The key is pushed and the raw get replaces it with the value found, so the stack grows by one
  // in all. Raw access keeps metamethods out of it. The const_cast is there because Lua takes a
  // plain void pointer; nothing writes through it.
  lua_pushlightuserdata(L, const_cast<char*>(&kInternalsKey));
  lua_rawget(L, LUA_REGISTRYINDEX);
  if (lua_istable(L, -1)) return;
  // Takes away the nil that an unknown key gave. Left in place, it would stay below the new table,
  // and the first call would leave one value more than the later ones.
  lua_pop(L, 1);
  lua_newtable(L);
  // The functions go in before any script gets the table, because the event script copies report
  // and errorRaised into locals when it starts. Replacing these fields after the run would change
  // nothing for its handlers.
  lua_pushcfunction(L, Report);
  lua_setfield(L, -2, "report");
  lua_pushcfunction(L, ErrorRaised);
  lua_setfield(L, -2, "errorRaised");
  lua_pushlightuserdata(L, const_cast<char*>(&kInternalsKey));
  // With the key now on top, index -2 is the table. The raw set takes the key and this second
  // reference off the stack, and the first reference remains as the result.
  lua_pushvalue(L, -2);
  lua_rawset(L, LUA_REGISTRYINDEX);
}

// Meant to run once in a state. A second run would make new, empty UpdateBeat, LateUpdateBeat and
// FixedUpdateBeat events, dropping the handlers added so far, and would replace tickFrame and
// tickEnd with ones that do not know the pending waits. It would also wrap the already wrapped
// coroutine.resume again. When a script fails to compile, those before it have already run and
// their globals stay.
void RunBaseScripts(lua_State* L) {
  for (const BaseScript& script : BaseScripts()) {
    // The leading "=" tells Lua to show the name as it stands, so messages and tracebacks read
    // "quill.events:12:" instead of quoting the beginning of the source text.
    const std::string chunk = std::string("=") + script.name;
    // This only compiles: success leaves the chunk as a function on the stack, and failure leaves
    // the message in its place. The length is counted up to the closing zero of the literal, so
    // the Lua text itself must not contain a zero byte.
    if (luaL_loadbuffer(L, script.code, std::char_traits<char>::length(script.code),
                        chunk.c_str()) != 0) {
      // Copied before the pop, since Lua may collect the string once nothing on the stack refers
      // to it. After the pop the stack is as high as before the load, and only then is the
      // exception thrown.
      std::string message = lua_tostring(L, -1);
      lua_pop(L, 1);
      throw ScriptError(message);
    }
    // The table goes on top of the compiled chunk, as a Lua call expects the function below its
    // arguments, and the chunk reads it as `...`. Both scripts copy trackEntry into a local at
    // this point, so it has to be in the table before the run to have any effect. The schedule
    // field is looked up when a wait needs it, so it can be set or replaced later.
    PushScriptInternals(L);
    // One argument and no results: what the scripts provide stays behind in the globals and in the
    // internals table, not on the stack.
    ProtectedCall(L, 1, 0);
  }
}

}  // namespace quill::lua
