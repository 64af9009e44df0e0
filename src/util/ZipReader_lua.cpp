// ZipInputStream (base::ZipReader) as scripts hold it: an archive opened for stepwise
// extraction (GameUtils.GetZipInputStream, UnZipNextEntry).
#include "base/ZipReader.h"
#include "lua/Bind.h"

namespace quill::util {

QUILL_LUA_BINDINGS(GameUtilsFiles) {
  m.Class<base::ZipReader>("ZipInputStream")
      .Doc("an archive opened for stepwise extraction (from GetZipInputStream)");
}

}  // namespace quill::util
