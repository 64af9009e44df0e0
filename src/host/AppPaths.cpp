/*
 * Reads the current World's application facts on each call and returns new strings, so a stored
 * result does not follow later changes.
 */
#include "host/AppPaths.h"

#include "engine/runtime/World.h"

namespace quill::host {

namespace {
const engine::Application& App() {
  return engine::World::Current().application();
}
}  // namespace

std::string AppPaths::AppDataPath() {
  return App().dataPath;
}
std::string AppPaths::StreamingAssetsPath() {
  return App().streamingAssetsPath;
}
std::string AppPaths::PersistentDataPath() {
  return App().persistentDataPath;
}
// Ends in a slash, unlike the other folders composed here, so a name is appended directly.
std::string AppPaths::DataPath() {
  return App().persistentDataPath + "/Downloads/StreamingAssets/";
}
std::string AppPaths::BuiltinResourcesPath() {
  return App().dataPath + "/Resources";
}
std::string AppPaths::BuiltinScriptsPath() {
  return BuiltinResourcesPath() + "/Lua";
}
std::string AppPaths::Version() {
  return App().version;
}

}  // namespace quill::host
