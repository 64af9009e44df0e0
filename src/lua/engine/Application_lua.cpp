// Application, the running client: its frame rate, version and folders, and quitting.
// Scripts find their own files through the folders without knowing the working folder:
// dataPath (the app package), streamingAssetsPath (its streaming assets),
// persistentDataPath (the per-user data folder).
#include "engine/runtime/World.h"
#include "lua/Bind.h"

namespace quill::lua {

QUILL_LUA_BINDINGS(Engine) {
  m.StaticClass("Application")
      .Doc("the running client")
      .Property(
          "targetFrameRate", [] { return engine::World::Current().application().targetFrameRate; },
          [](int fps) { engine::World::Current().application().targetFrameRate = fps; })
      .Doc("the frame rate the client aims for (-1: as fast as the platform allows)")
      .Property("persistentDataPath",
                [] { return engine::World::Current().application().persistentDataPath; })
      .Doc("the folder where the client keeps its data between runs")
      .Property("version", [] { return engine::World::Current().application().version; })
      .Doc("the app's version text")
      .Function("Quit", [] { engine::World::Current().RequestQuit(); })
      .Doc("ends the client after this frame")
      .Property("dataPath", [] { return engine::World::Current().application().dataPath; })
      .Doc("the installed app package's folder")
      .Property("streamingAssetsPath",
                [] { return engine::World::Current().application().streamingAssetsPath; })
      .Doc("the app package's streaming assets folder");
}

}  // namespace quill::lua
