// TextAsset, a text or binary file of a bundle.
#include "engine/assets/TextAsset.h"
#include "lua/Bind.h"

namespace quill::lua {

QUILL_LUA_BINDINGS(Engine) {
  using engine::Asset;
  using engine::TextAsset;
  m.Class<TextAsset, Asset>("TextAsset")
      .Doc("a text or binary file")
      .Property("text", [](TextAsset& t) { return t.text(); })
      .Doc("the file's content");
}

}  // namespace quill::lua
