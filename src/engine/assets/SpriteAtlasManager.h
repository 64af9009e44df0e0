#pragma once
// The engine's requests for sprite atlases that are not loaded: whoever needs an atlas by
// tag (a UI image naming a sprite of a tagged atlas) calls RequestAtlas; the registered
// handlers get the tag and a callback through which one of them hands the atlas back.
// Atlases handed back are remembered by tag until their asset is gone.

#include <functional>
#include <map>
#include <string>
#include <string_view>

#include "engine/assets/SpriteAtlas.h"
#include "engine/runtime/Singletion.h"
#include "engine/scene/Object.h"

namespace quill::engine {

class SpriteAtlasManager : public Singletion<SpriteAtlasManager> {
 public:
  using Callback = std::function<void(SpriteAtlas*)>;
  using Handler = std::function<void(const std::string& tag, const Callback& callback)>;

  int AddAtlasRequestedHandler(Handler handler);
  void RemoveAtlasRequestedHandler(int id);
  std::size_t handlerCount() const noexcept { return handlers_.size(); }

  // The atlas of that tag: a remembered one, else whatever the handlers hand back (the
  // first atlas handed back wins), else nullptr.
  SpriteAtlas* RequestAtlas(const std::string& tag);
  SpriteAtlas* FindRegistered(std::string_view tag) const;

 private:
  std::map<int, Handler> handlers_;
  int nextId_ = 1;
  std::map<std::string, Handle<SpriteAtlas>, std::less<>> registered_;
};

}  // namespace quill::engine
