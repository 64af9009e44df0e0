-- quill.class: the factory of fast-path member wrappers (see FastPath.cpp).
local ffi, hidden, fail, loadstring, setfenv, concat, statusAddress = ...
local cast, typeof, new, ffistring = ffi.cast, ffi.typeof, ffi.new, ffi.string
-- The raw metatable: a __metatable field must not dress another userdata as a host object.
local getmetatable, type, select = debug.getmetatable, type, select
local Out = typeof("struct { double value; const char *text; }[1]")
local Pointer = typeof("const void*")  -- compiled traces pass cdata pointers, not light userdata
local status = cast("const int32_t*", statusAddress)
local direct = { v = "return", n = "return r", b = "return r ~= 0" }
local makers, ctypes = {}, {}

-- The source of a wrapper for one shape: "ns>b" takes a number and a text, returns a bool.
local function source(shape, overloaded)
  local kinds, result = shape:match("^(.-)>(.)$")
  local params, checks, args = {}, {'type(self) == "userdata"', "getmetatable(self) == mt"}, {}
  for i = 1, #kinds do
    local kind, a = kinds:sub(i, i), "a" .. i
    params[i] = a
    if kind == "n" then
      checks[#checks + 1] = "type(" .. a .. ') == "number"'
      args[#args + 1] = a
    elseif kind == "b" then
      checks[#checks + 1] = "type(" .. a .. ') == "boolean"'
      args[#args + 1] = a
    else
      checks[#checks + 1] = "type(" .. a .. ') == "string"'
      args[#args + 1] = a .. ", #" .. a
    end
  end
  -- Varargs, so that a call falling back to the classic closure hands it exactly the values
  -- the script gave (a missing argument reads "no value" there, not nil).
  local head = "function(self, ...)\n" ..
    (#params > 0 and "local " .. concat(params, ", ") .. " = ...\n" or "")
  if overloaded then table.insert(checks, 1, 'select("#", ...) == ' .. #params) end
  local forward = "return classic(self, ...)"
  args = #args > 0 and ", " .. concat(args, ", ") or ""
  local call
  if result == "s" then
    call = "local s = fn(self, cls, target" .. args .. ", out)\n" ..
      "if s == 0 then return ffistring(out[0].text, out[0].value) end\n"
  else
    call = "local r = fn(self, cls, target" .. args .. ")\n" ..
      "if r == r then " .. direct[result] .. " end\n" ..
      "local s = status[0]\n" ..
      (result == "n" and "if s == 0 then return r end\n" or "")
  end
  return "local fn, out, mt, cls, target, classic, fail, ffistring, getmetatable, type, select, status = ...\n" ..
    "return " .. head ..
    "if " .. concat(checks, " and ") .. " then\n" .. call ..
    "if s == 2 then return fail() end\n" ..
    "end\n" .. forward .. "\nend\n"
end

local function maker(shape, overloaded)
  local key = shape .. (overloaded and "*" or "")
  local made = makers[key]
  if not made then
    made = assert(loadstring(source(shape, overloaded), "=quill.class"))
    setfenv(made, {})
    makers[key] = made
  end
  return made
end

local function factory(shape, ctype, entry, target, mt, cls, classic, overloaded)
  local ct = ctypes[ctype]
  if not ct then
    ct = typeof(ctype)
    ctypes[ctype] = ct
  end
  local wrapper = maker(shape, overloaded)(cast(ct, entry), new(Out), mt, cast(Pointer, cls),
                                           cast(Pointer, target), classic,
                                           fail, ffistring, getmetatable, type, select, status)
  hidden[wrapper] = true
  return wrapper
end
hidden[factory] = true
return factory
