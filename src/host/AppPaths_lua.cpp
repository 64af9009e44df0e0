// The client's folders as scripts read them, so that a script finds its own files without
// knowing the working folder: Application.dataPath (the app package),
// Application.streamingAssetsPath (its streaming assets), Application.persistentDataPath
// (bound with the engine's facts) and ResourceMgr.DataPath (the resource data folder).
#include "host/AppPaths.h"
#include "lua/Bind.h"

namespace quill::host {

QUILL_LUA_BINDINGS(AppPaths) {
  m.StaticClass("Application")
      .Property("dataPath", [] { return AppPaths::AppDataPath(); })
      .Doc("the installed app package's folder")
      .Property("streamingAssetsPath", [] { return AppPaths::StreamingAssetsPath(); })
      .Doc("the app package's streaming assets folder");
  m.StaticClass("ResourceMgr")
      .Doc("the resource manager")
      .Property("DataPath", [] { return AppPaths::DataPath(); })
      .Doc("the resource data folder, where the hot update puts scripts and bundles");
}

}  // namespace quill::host
