#pragma once
// The pb module's own Lua, kept as .lua files beside the code that runs them and compiled in
// as text by the build (quill_embed_lua, cmake/Helpers.cmake), which checks each with
// LuaJIT's parser first.

#include <string_view>

namespace quill::lua::pb {

struct EmbeddedPbLua {
  // The Lua helpers at the head of every generated codec chunk (see CodecSource.h). They
  // read and write wire values through LuaJIT's FFI with no loops on the usual paths, so
  // compiled traces stay straight. Every reader checks the end of its input; anything
  // unusual gives nil (decode) or -1 (encode), and the C codec then does the whole call over.
  static const std::string_view CodecPrelude;
  // What every generated codec takes from the state (the chunk pb.codec), nil without the FFI.
  static const std::string_view CodecPieces;
  // The maker of int64_as_cdata's values (the chunk pb.int64).
  static const std::string_view Int64Cdata;
};

}  // namespace quill::lua::pb
