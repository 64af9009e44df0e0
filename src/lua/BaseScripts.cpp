#include "lua/BaseScripts.h"

namespace quill::lua {

namespace {

// event(name): a list of handlers called in the order they were added. A handler added
// while the event fires runs from the next firing on; a handler removed while it fires does
// not run any more. A handler that raises is reported and the others still run.
const char* kEvents = R"lua(
local setmetatable, type, error, xpcall, traceback = setmetatable, type, error, xpcall, debug.traceback
local report = __quill_report

local Event = {}
Event.__index = Event

local function copy(list)
  local out = {}
  for i = 1, #list do out[i] = list[i] end
  return out
end

function Event:Add(func, obj)
  if type(func) ~= "function" then error("Event:Add expects a function", 2) end
  local handlers = self.handlers
  for i = 1, #handlers do
    local h = handlers[i]
    if h.func == func and h.obj == obj then return end
  end
  if self.firing then handlers = copy(handlers); self.handlers = handlers end
  handlers[#handlers + 1] = { func = func, obj = obj }
end

function Event:Remove(func, obj)
  local handlers = self.handlers
  for i = 1, #handlers do
    local h = handlers[i]
    if h.func == func and h.obj == obj then
      h.removed = true
      if self.firing then handlers = copy(handlers); self.handlers = handlers end
      table.remove(handlers, i)
      return true
    end
  end
  return false
end

function Event:Count() return #self.handlers end

function Event:Clear()
  for _, h in ipairs(self.handlers) do h.removed = true end
  self.handlers = {}
end

function Event:__call(...)
  local handlers, wasFiring = self.handlers, self.firing
  self.firing = true
  for i = 1, #handlers do
    local h = handlers[i]
    if not h.removed then
      local ok, err
      if h.obj ~= nil then
        ok, err = xpcall(h.func, traceback, h.obj, ...)
      else
        ok, err = xpcall(h.func, traceback, ...)
      end
      if not ok then report(self.name, err) end
    end
  end
  self.firing = wasFiring
end

function event(name)
  return setmetatable({ name = name or "event", handlers = {}, firing = false }, Event)
end

UpdateBeat = event("UpdateBeat")
LateUpdateBeat = event("LateUpdateBeat")
FixedUpdateBeat = event("FixedUpdateBeat")
)lua";

// Frame-stepped waits. The host's scheduler (on the script host's component) resumes a
// waiting coroutine through __quill_resume when its wait is over.
const char* kCoroutines = R"lua(
local create, running, resume, yield, status = coroutine.create, coroutine.running, coroutine.resume, coroutine.yield, coroutine.status
local error, traceback, setmetatable = error, debug.traceback, setmetatable
local report = __quill_report
local stopped = setmetatable({}, { __mode = "k" })

local function run(co, ...)
  local ok, err = resume(co, ...)
  if not ok then report("coroutine", traceback(co, err)) end
end

function coroutine.start(f, ...)
  local co = create(f)
  run(co, ...)
  return co
end

local function waitFor(kind, amount, co)
  local current = running()
  if current == nil or (co ~= nil and co ~= current) then
    error("a coroutine can only wait from inside itself", 3)
  end
  if not __quill_schedule then error("frame-stepped waits are not available in this state", 3) end
  __quill_schedule(current, kind, amount)
  return yield()
end

function coroutine.wait(seconds, co) return waitFor("seconds", seconds or 0, co) end
function coroutine.waitrealtime(seconds, co) return waitFor("realtime", seconds or 0, co) end
function coroutine.step(frames, co) return waitFor("frames", frames or 1, co) end
function coroutine.waitforendofframe(co) return waitFor("endofframe", 0, co) end

function coroutine.stop(co)
  if co == nil then return end
  stopped[co] = true
  if __quill_unschedule then __quill_unschedule(co) end
end

function __quill_resume(co)
  if stopped[co] or status(co) ~= "suspended" then return end
  run(co)
end
)lua";

}  // namespace

const std::vector<BaseScript>& BaseScripts() {
  static const std::vector<BaseScript> scripts = {{"quill.events", kEvents},
                                                  {"quill.coroutine", kCoroutines}};
  return scripts;
}

}  // namespace quill::lua
