-- pb.codec: what the generated codecs take from the state; nil without the FFI.
local ok, ffi = pcall(require, 'ffi')
if not ok or type(ffi) ~= 'table' then return nil end
local made, tnew = pcall(require, 'table.new')
if not made then tnew = function() return {} end end
local jit = require 'jit'
return ffi, require 'bit', math.floor, rawget, type, pcall, tnew, jit.status
