#pragma once
// The format strings of pb.pack, pb.unpack, buffer:pack and slice:unpack: one letter per
// wire value, so scripts can read and write protocol-buffer data without a schema.
//
//   v raw varint        d raw fixed32      q raw fixed64      s length-delimited bytes
//   c bytes as they are (unpack: the count is the next extra argument)
//   b bool   f float   F double
//   i int32  j sint32  u uint32  x fixed32  y sfixed32        (varint/zigzag/fixed)
//   I int64  J sint64  U uint64  X fixed64  Y sfixed64
//   pack only:   ( begins a length-delimited value, ) ends it
//   unpack only: @ gives the position, * moves to the position given by the next extra
//                argument, + moves by the next extra argument
// Spaces are ignored. Positions are 1-based offsets into the whole data, as string.sub's.
#include "lua/pb/Options.h"
#include "lua/pb/WireWriter.h"

#include <lua.hpp>

#include <cstddef>
#include <string_view>

namespace quill::lua::pb {

// A window of data being read: offsets into the whole data, begin <= pos <= end.
struct RawView {
  size_t pos = 0;
  size_t begin = 0;
  size_t end = 0;
};

class RawFormat {
 public:
  // Writes the values at stack slots first.. as the format says; throws CodecError.
  static void Pack(lua_State* L, const Options& options, std::string_view format, int first,
                   WireWriter& out);
  // Pushes the values the format reads from data within view, advancing view.pos; extra
  // arguments are read from stack slots extra..; returns the count pushed; throws CodecError
  // (what was pushed stays on the stack for the caller to drop).
  static int Unpack(lua_State* L, const Options& options, std::string_view format, int extra,
                    std::string_view data, RawView& view);
};

}  // namespace quill::lua::pb
