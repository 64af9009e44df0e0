-- quill.tostring: tostring calling __tostring, not tail-calling it (see CStackLimit.cpp).
local tostring, getmetatable, rawget = tostring, debug.getmetatable, rawget
return function(...)
  local v = ...
  local mt = getmetatable(v)
  local f = mt and rawget(mt, "__tostring")
  if f == nil then return tostring(...) end
  local s = f(v)
  return s
end
