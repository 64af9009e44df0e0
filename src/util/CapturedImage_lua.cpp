// CapturedImage as scripts hold it: a picture taken from the screen.
#include "lua/Bind.h"
#include "util/CapturedImage.h"

namespace quill::util {

QUILL_LUA_BINDINGS(GameUtilsFiles) {
  m.Class<CapturedImage>("CapturedImage")
      .Doc("an RGBA picture taken from the screen")
      .Property("width", [](CapturedImage& i) { return i.width; })
      .Doc("width in pixels")
      .Property("height", [](CapturedImage& i) { return i.height; })
      .Doc("height in pixels");
}

}  // namespace quill::util
