-- quill.class: indexing host objects and class tables (see ClassRegistry.cpp).
local rawget, error, tostring, type, pairs, lower = rawget, error, tostring, type, pairs, string.lower
-- "did you mean" for a key that differs from a settable member only in case
local function hint(key, ...)
  if type(key) ~= "string" then return "" end
  local wanted = lower(key)
  for i = 1, select("#", ...) do
    for k in pairs((select(i, ...))) do
      if type(k) == "string" and lower(k) == wanted then return " (did you mean '" .. k .. "'?)" end
    end
  end
  return ""
end
local function refuse(name, key, kind, ...)
  local why = kind and " (it is " .. kind .. ")" or hint(key, ...)
  error(name .. " has no settable member '" .. tostring(key) .. "'" .. why, 3)
end
return function(name, methods, getters, setters, sgetters, ssetters)
  local function index(obj, key)
    local m = rawget(methods, key)
    if m ~= nil then return m end
    local g = getters[key]
    if g ~= nil then return g(obj) end
    return nil
  end
  -- Not a tail call: a setter's refusal names the property, read from this frame.
  local function newindex(obj, key, value)
    local s = setters[key]
    if s ~= nil then
      s(obj, value)
      return
    end
    refuse(name, key, getters[key] ~= nil and "read-only" or
                      rawget(methods, key) ~= nil and "a method" or nil, setters)
  end
  local function sindex(t, key)
    local g = sgetters[key]
    if g ~= nil then return g() end
    return nil
  end
  -- The global class table is an empty guard in front of `methods`, so every write from a
  -- script comes here: static setters run, anything else is refused rather than hiding a
  -- host member for the rest of the state's life.
  local function snewindex(t, key, value)
    local s = ssetters[key]
    if s ~= nil then
      s(value)
      return
    end
    refuse(name, key, sgetters[key] ~= nil and "read-only" or
                      rawget(methods, key) ~= nil and "a function" or nil, ssetters)
  end
  return index, newindex, sindex, snewindex
end
