// AudioClip, a decoded sound.
#include "engine/audio/AudioClip.h"
#include "lua/Bind.h"

namespace quill::lua {

QUILL_LUA_BINDINGS(Engine) {
  using engine::Asset;
  using engine::AudioClip;
  // Asset as the base supplies the name property, so only what is particular to sound is bound
  // here.
  m.Class<AudioClip, Asset>("AudioClip")
      .Doc("a decoded sound")
      .Property("length", [](AudioClip& c) { return c.length(); })
      .Doc("length in seconds");
}

}  // namespace quill::lua
