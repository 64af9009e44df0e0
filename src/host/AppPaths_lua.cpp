// The client's folders as scripts read them, so that a script finds its own files without
// knowing the working folder: Application.dataPath (the app package),
// Application.streamingAssetsPath (its streaming assets), Application.persistentDataPath
// (bound with the engine's facts) and ResourceMgr.DataPath (the resource data folder).
#include "host/AppPaths.h"
#include "lua/Bind.h"

namespace quill {

QUILL_LUA_BINDINGS(AppPaths) {
  m.StaticClass("Application")
      .Property("dataPath", [] { return AppPaths::AppDataPath(); })
      .Property("streamingAssetsPath", [] { return AppPaths::StreamingAssetsPath(); });
  m.StaticClass("ResourceMgr").Property("DataPath", [] { return AppPaths::DataPath(); });
}

}  // namespace quill
