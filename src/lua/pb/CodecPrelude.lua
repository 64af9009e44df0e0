-- The head of every generated codec chunk (see CodecSource.h and EmbeddedPbLua.h).
local ffi, bit, floor, rawget, type, pcall, tnew = ...
local band, bor, bxor, rshift, lshift, arshift, tobit = bit.band, bit.bor, bit.bxor, bit.rshift,
  bit.lshift, bit.arshift, bit.tobit
local cast, copy, fstring = ffi.cast, ffi.copy, ffi.string
local newbuf = ffi.typeof("uint8_t[?]")
pcall(ffi.cdef, "void *memmove(void *, const void *, size_t);")
local memmove = ffi.C.memmove
local i32p, cu8p = ffi.typeof("int32_t*"), ffi.typeof("const uint8_t*")
-- Floats and doubles pass through an aligned union: the bytes may sit at any address, and
-- some ARM cores fault on unaligned floating-point loads and stores.
local bits = ffi.new([[union { float f; double d; int32_t i; uint32_t u; int32_t w[2]; uint32_t v[2]; }]])
local cu32p, ci32p = ffi.typeof("const uint32_t*"), ffi.typeof("const int32_t*")

local nan = 0 / 0
local buf, cap = newbuf(4096), 4096

local function grow(p, n)
  local size = cap
  while size < p + n do size = size * 2 end
  local bigger = newbuf(size)
  copy(bigger, buf, p)
  buf, cap = bigger, size
end

-- A varint of 0 <= v < 2^32.
local function wu32(p, v)
  if v < 128 then buf[p] = v return p + 1 end
  buf[p] = bor(band(v, 127), 128) v = rshift(v, 7)
  if v < 128 then buf[p + 1] = v return p + 2 end
  buf[p + 1] = bor(band(v, 127), 128) v = rshift(v, 7)
  if v < 128 then buf[p + 2] = v return p + 3 end
  buf[p + 2] = bor(band(v, 127), 128) v = rshift(v, 7)
  if v < 128 then buf[p + 3] = v return p + 4 end
  buf[p + 3] = bor(band(v, 127), 128)
  buf[p + 4] = rshift(v, 7)
  return p + 5
end

-- A varint of the 64 bits lo (0 <= lo < 2^32) and hi (a 32-bit pattern, not 0).
local function w64(p, lo, hi)
  buf[p] = bor(band(lo, 127), 128)
  buf[p + 1] = bor(band(rshift(lo, 7), 127), 128)
  buf[p + 2] = bor(band(rshift(lo, 14), 127), 128)
  buf[p + 3] = bor(band(rshift(lo, 21), 127), 128)
  local x = bor(rshift(lo, 28), lshift(band(hi, 7), 4))
  hi = rshift(hi, 3)
  if hi == 0 then buf[p + 4] = x return p + 5 end
  buf[p + 4] = bor(x, 128)
  if hi < 128 then buf[p + 5] = hi return p + 6 end
  buf[p + 5] = bor(band(hi, 127), 128) hi = rshift(hi, 7)
  if hi < 128 then buf[p + 6] = hi return p + 7 end
  buf[p + 6] = bor(band(hi, 127), 128) hi = rshift(hi, 7)
  if hi < 128 then buf[p + 7] = hi return p + 8 end
  buf[p + 7] = bor(band(hi, 127), 128) hi = rshift(hi, 7)
  if hi < 128 then buf[p + 8] = hi return p + 9 end
  buf[p + 8] = bor(band(hi, 127), 128)
  buf[p + 9] = rshift(hi, 7)
  return p + 10
end

-- A varint of an integral -2^63 <= v < 2^64, negative ones as their 64-bit two's complement.
local function wint(p, v)
  if v >= 0 and v < 4294967296 then return wu32(p, v) end
  local hi = floor(v / 4294967296)
  return w64(p, v - hi * 4294967296, tobit(hi))
end

-- Eight bytes of an integral -2^63 <= v < 2^64.
local function wfixed64(p, v)
  local hi = floor(v / 4294967296)
  local q = cast(i32p, buf + p)
  q[0] = tobit(v - hi * 4294967296)
  q[1] = tobit(hi)
  return p + 8
end

-- Puts the length of the bytes from at + 1 to q before them (one byte was kept for it).
local function fixlen(at, q)
  local n = q - at - 1
  if n < 128 then buf[at] = n return q end
  local k = n < 16384 and 1 or n < 2097152 and 2 or n < 268435456 and 3 or 4
  if q + k > cap then grow(q, k) end
  memmove(buf + at + 1 + k, buf + at + 1, n)
  wu32(at, n)
  return q + k
end

-- The rest of a varint after its first byte x (>= 128): its low 32 bits as an int32 pattern.
local function rrest(s, p, e, x)
  if p >= e then return nil end
  if s[p] < 128 then return x, p + 1 end
  if p + 1 >= e then return nil end
  if s[p + 1] < 128 then return x, p + 2 end
  if p + 2 >= e then return nil end
  if s[p + 2] < 128 then return x, p + 3 end
  if p + 3 >= e then return nil end
  if s[p + 3] < 128 then return x, p + 4 end
  if p + 4 >= e or s[p + 4] > 1 then return nil end
  return x, p + 5
end

local function rv32(s, p, e, x)
  if p >= e then return nil end
  local b = s[p]
  x = bor(band(x, 127), lshift(band(b, 127), 7))
  if b < 128 then return x, p + 1 end
  if p + 1 >= e then return nil end
  b = s[p + 1] x = bor(x, lshift(band(b, 127), 14))
  if b < 128 then return x, p + 2 end
  if p + 2 >= e then return nil end
  b = s[p + 2] x = bor(x, lshift(band(b, 127), 21))
  if b < 128 then return x, p + 3 end
  if p + 3 >= e then return nil end
  b = s[p + 3] x = bor(x, lshift(b, 28))
  if b < 128 then return x, p + 4 end
  return rrest(s, p + 4, e, x)
end

-- A length prefix after its first byte x (>= 128): below 2^31, five bytes at most. The
-- fifth byte carries bits 28 and up, which rv32 shifts in 32 bits: above 7 it is refused
-- (as the C codec refuses such a length) instead of wrapping to a small one.
local function rlen(s, p, e, x)
  local n, q = rv32(s, p, e, x)
  if n == nil or n < 0 or q > p + 4 or (q == p + 4 and s[p + 3] > 7) then return nil end
  return n, q
end

-- A whole varint after its first byte x (>= 128): lo (0 <= lo < 2^32), hi (int32 pattern), p.
local function rv64(s, p, e, x)
  local lo, q = rv32(s, p, e, x)
  if lo == nil then return nil end
  if q <= p + 3 then return lo, 0, q end  -- four bytes or fewer: 28 bits
  if lo < 0 then lo = lo + 4294967296 end
  local hi = band(rshift(s[p + 3], 4), 7)
  if q > p + 4 then hi = bor(hi, lshift(band(s[p + 4], 127), 3)) end
  if q > p + 5 then hi = bor(hi, lshift(band(s[p + 5], 127), 10)) end
  if q > p + 6 then hi = bor(hi, lshift(band(s[p + 6], 127), 17)) end
  if q > p + 7 then hi = bor(hi, lshift(band(s[p + 7], 127), 24)) end
  if q > p + 8 then hi = bor(hi, lshift(s[p + 8], 31)) end
  return lo, hi, q
end

-- 64-bit values as numbers when within 2^53 (nil otherwise: the C codec makes the text form).
local function s64(lo, hi)
  if (hi >= -2097152 and hi < 2097152) or (hi == 2097152 and lo == 0) then
    return hi * 4294967296 + lo
  end
  return nil
end
local function u64(lo, hi)
  if hi >= 0 and (hi < 2097152 or (hi == 2097152 and lo == 0)) then return hi * 4294967296 + lo end
  return nil
end
local function z64(lo, hi)
  local odd = band(lo, 1)
  local h = rshift(hi, 1)
  local l = bor(rshift(lo, 1), lshift(band(hi, 1), 31))
  if l < 0 then l = l + 4294967296 end
  if h < 2097152 then
    local u = h * 4294967296 + l
    if odd == 1 then return -u - 1 end
    return u
  end
  if h == 2097152 and l == 0 and odd == 0 then return 9007199254740992 end
  return nil
end

-- Skips an unknown field's value of wire type w; nil when it is malformed.
local function skip(s, p, e, w)
  if w == 0 then
    for k = 0, 9 do
      if p + k >= e then return nil end
      if s[p + k] < 128 then return p + k + 1 end
    end
    return nil
  elseif w == 1 then
    if p + 8 > e then return nil end
    return p + 8
  elseif w == 5 then
    if p + 4 > e then return nil end
    return p + 4
  elseif w == 2 then
    if p >= e then return nil end
    local n = s[p]
    p = p + 1
    if n >= 128 then n, p = rlen(s, p, e, n) if n == nil then return nil end end
    if n > e - p then return nil end
    return p + n
  end
  return nil
end

-- A tag of two bytes or more after its first byte x; nil when it is not a valid tag.
local function rtag(s, p, e, x)
  local lo, hi, q = rv64(s, p, e, x)
  if lo == nil or hi ~= 0 or lo < 8 then return nil end
  return lo, q
end

local E, D, EN, NE, KN = {}, {}, {}, {}, {}
