#pragma once
// Lua source of an encoder and a decoder for one message type and every message type it
// reaches, which LuaJIT compiles into straight machine code: the encoder reads each field
// with a constant key and writes bytes through the FFI, the decoder reads the bytes through
// the FFI and builds each table with one constructor of constant keys.
//
// The generated code covers the usual case only and gives up on anything else (a value that
// is not an exact in-range integer, an unknown enum name, bytes that are malformed, unknown
// fields of wire types 3 and 4, a message field that arrives twice, 64-bit values beyond
// 2^53, ...): the encoder then returns nil, the decoder nil, and the C codec does the whole
// call over, so results, errors and their messages are always those of the C codec. Types
// with maps or groups, wide types (over 80 fields), types that reach more than 64 types and
// types that reach a type or enum not loaded get no source at all.
//
// The chunk takes (ffi, bit, math.floor, rawget, type, pcall, table.new) and returns the encoder
// (table -> bytes or nil), the decoder (bytes -> table or nil) and a list of every function
// and table of functions it made, for the caller to hide from scripts.
#include "lua/pb/MessageType.h"

#include <string>

namespace quill::lua::pb {

class CodecSource {
 public:
  // Empty when some type the root reaches is not covered.
  static std::string Build(const MessageType& root);
};

}  // namespace quill::lua::pb
