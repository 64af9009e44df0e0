-- quill.events: event(name) and the frame events (see BaseScripts.cpp).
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
