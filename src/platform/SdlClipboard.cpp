#include "platform/SdlClipboard.h"

#include <SDL.h>

#include "engine/runtime/Log.h"

namespace quill::platform {

bool SdlClipboard::Available() {
  return SDL_WasInit(SDL_INIT_VIDEO) != 0;
}

void SdlClipboard::SetText(const std::string& text) {
  // SDL takes a C string: a text with an embedded NUL is cut there, as any desktop would.
  if (SDL_SetClipboardText(text.c_str()) != 0) {
    engine::LogError(std::string("Clipboard: cannot set the text: ") + SDL_GetError());
  }
}

std::string SdlClipboard::GetText() {
  char* text = SDL_GetClipboardText();
  if (!text) return "";
  std::string result(text);
  SDL_free(text);
  return result;
}

}  // namespace quill::platform
