#pragma once
// The binding layer's own Lua, kept as .lua files beside the code that runs them and
// compiled in as text by the build (quill_embed_lua, cmake/Helpers.cmake), which checks
// each with LuaJIT's parser first. Each file's first line is a comment in place of the
// empty line the text once began with, so the chunks' line numbers are what they were.

#include <string_view>

namespace quill::lua {

struct EmbeddedLua {
  static const std::string_view BaseEvents;       // BaseEvents.lua, the chunk quill.events
  static const std::string_view BaseCoroutines;   // BaseCoroutines.lua, quill.coroutine
  static const std::string_view ClassIndex;       // ClassIndex.lua, quill.class
  static const std::string_view FastPathFactory;  // FastPathFactory.lua, quill.class
  static const std::string_view ToString;         // ToString.lua, quill.tostring
};

}  // namespace quill::lua
