/*
 * Finds an atlas by tag: RequestAtlas answers from registered_ while the remembered asset lives,
 * else offers the tag to the handlers in ascending id order until one hands back a live atlas.
 */
#include "engine/assets/SpriteAtlasManager.h"

#include "engine/runtime/Log.h"

namespace quill::engine {

int SpriteAtlasManager::AddAtlasRequestedHandler(Handler handler) {
  int id = nextId_++;
  handlers_[id] = std::move(handler);
  return id;
}

void SpriteAtlasManager::RemoveAtlasRequestedHandler(int id) {
  handlers_.erase(id);
}

SpriteAtlas* SpriteAtlasManager::FindRegistered(std::string_view tag) const {
  auto it = registered_.find(tag);
  return it == registered_.end() ? nullptr : it->second.Get();
}

SpriteAtlas* SpriteAtlasManager::RequestAtlas(const std::string& tag) {
  if (SpriteAtlas* known = FindRegistered(tag)) return known;
  Handle<SpriteAtlas> answer;
  Callback callback = [&answer](SpriteAtlas* atlas) {
    // Later calls are ignored while the first atlas handed back is alive.
    if (atlas && !answer.Alive()) answer = Handle<SpriteAtlas>(atlas);
  };
  // A copy: a handler may add or remove handlers.
  std::map<int, Handler> handlers = handlers_;
  for (const auto& [id, handler] : handlers) {
    if (answer.Alive()) break;
    try {
      handler(tag, callback);
    } catch (const std::exception& e) {
      LogError("Sprite atlas request for \"" + tag + "\" failed: " + e.what());
    }
  }
  if (SpriteAtlas* atlas = answer.Get()) {
    // Overwrites a dead handle left under this tag. A request nobody answers stores nothing, so
    // the next one asks the handlers again.
    registered_[tag] = answer;
    return atlas;
  }
  return nullptr;
}

}  // namespace quill::engine
