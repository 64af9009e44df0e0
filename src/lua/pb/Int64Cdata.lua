-- pb.int64: makes the int64_t and uint64_t cdata of int64_as_cdata (see LuaValues.cpp).
local ffi = require 'ffi'
local i64, u64 = ffi.typeof('int64_t'), ffi.typeof('uint64_t')
return function(hi, lo, unsigned)
  return (unsigned and u64 or i64)(hi) * 4294967296 + lo
end
