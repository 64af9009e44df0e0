#include "render/DesktopWindow.h"

#include <optional>

#include "engine/input/Input.h"
#include "engine/runtime/Log.h"
#include "engine/runtime/World.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/TouchScreenKeyboard.h"

namespace quill::render {

namespace {
// The last whole UTF-8 character off the end of a text.
void DropLastCharacter(std::string& text) {
  if (text.empty()) return;
  std::size_t at = text.size() - 1;
  while (at > 0 && (static_cast<unsigned char>(text[at]) & 0xC0) == 0x80) --at;
  text.erase(at);
}
// The game's key for an SDL key: letters, digits and the ASCII keys share their codes.
std::optional<engine::KeyCode> GameKey(SDL_Keycode key) {
  using engine::KeyCode;
  if ((key >= SDLK_a && key <= SDLK_z) || (key >= SDLK_0 && key <= SDLK_9) || key == SDLK_SPACE ||
      key == SDLK_RETURN || key == SDLK_ESCAPE || key == SDLK_BACKSPACE || key == SDLK_TAB ||
      key == SDLK_DELETE)
    return static_cast<KeyCode>(key);
  if (key >= SDLK_F1 && key <= SDLK_F12)
    return static_cast<KeyCode>(static_cast<int>(KeyCode::kF1) + (key - SDLK_F1));
  switch (key) {
    case SDLK_KP_ENTER:
      return KeyCode::kReturn;
    case SDLK_UP:
      return KeyCode::kUpArrow;
    case SDLK_DOWN:
      return KeyCode::kDownArrow;
    case SDLK_LEFT:
      return KeyCode::kLeftArrow;
    case SDLK_RIGHT:
      return KeyCode::kRightArrow;
    case SDLK_LSHIFT:
      return KeyCode::kLeftShift;
    case SDLK_RSHIFT:
      return KeyCode::kRightShift;
    case SDLK_LCTRL:
      return KeyCode::kLeftControl;
    case SDLK_RCTRL:
      return KeyCode::kRightControl;
    case SDLK_LALT:
      return KeyCode::kLeftAlt;
    case SDLK_RALT:
      return KeyCode::kRightAlt;
    default:
      return std::nullopt;
  }
}

}  // namespace

std::unique_ptr<DesktopWindow> DesktopWindow::Open(int width, int height, const std::string& title,
                                                   std::string& error) {
  std::unique_ptr<DesktopWindow> made(new DesktopWindow());
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
    error = std::string("no display to open a window on (") + SDL_GetError() + ")";
    ReleaseSdl();
    return nullptr;
  }
  made->videoStarted_ = true;
  // The renderer draws with OpenGL ES 3.0 into a framebuffer of its own and copies the
  // picture onto the window's, which needs neither depth nor stencil.
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
  SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
  SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 0);
  SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 0);
  made->window_ =
      SDL_CreateWindow(title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width, height,
                       SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI | SDL_WINDOW_OPENGL);
  if (!made->window_) {
    error = std::string("SDL cannot open a window: ") + SDL_GetError();
    return nullptr;
  }
  SDL_StartTextInput();
  return made;
}

DesktopWindow::~DesktopWindow() {
  // Tear-down runs in the reverse order of Open. ReleaseSdl comes last, because while video is
  // still counted as started SDL_WasInit is not zero and SDL_Quit would be skipped.
  if (window_) {
    SDL_StopTextInput();
    SDL_DestroyWindow(window_);
  }
  if (videoStarted_) SDL_QuitSubSystem(SDL_INIT_VIDEO);
  ReleaseSdl();
}

// Starting video also connects SDL to the session bus; that goes only with SDL_Quit, which
// is safe once no subsystem (the audio output's, say) is in use any more.
void DesktopWindow::ReleaseSdl() {
  if (SDL_WasInit(SDL_INIT_EVERYTHING) == 0) SDL_Quit();
}

// Events count in window units and the World in screen pixels. With a window 960 wide and a screen
// 1920 wide, x = 100 becomes 200. A window width of 0 would divide by zero, so x then passes
// unscaled.
float DesktopWindow::ScreenX(int x) const {
  int w = 0, h = 0;
  SDL_GetWindowSize(window_, &w, &h);
  const int screenW = engine::World::Current().screen().width;
  return w > 0 ? static_cast<float>(x) * static_cast<float>(screenW) / static_cast<float>(w)
               : static_cast<float>(x);
}

float DesktopWindow::ScreenY(int y) const {
  int w = 0, h = 0;
  SDL_GetWindowSize(window_, &w, &h);
  const int screenH = engine::World::Current().screen().height;
  const float scaled =
      h > 0 ? static_cast<float>(y) * static_cast<float>(screenH) / static_cast<float>(h)
            : static_cast<float>(y);
  // Rows run from 0 to screenH - 1 and the axis is flipped. With a window 540 high and a screen
  // 1080 high, y = 0 gives 1079 and y = 539 gives 1079 - 1078 = 1.
  return static_cast<float>(screenH - 1) - scaled;
}

void DesktopWindow::PumpEvents() {
  SDL_Event event;
  while (SDL_PollEvent(&event)) Handle(event);
}

void DesktopWindow::Handle(const SDL_Event& event) {
  engine::World& world = engine::World::Current();
  switch (event.type) {
    case SDL_QUIT:
      world.log().Info("Window closed by the user; quitting");
      world.RequestQuit();
      break;
    case SDL_WINDOWEVENT:
      if (event.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) Resized();
      if (event.window.event == SDL_WINDOWEVENT_FOCUS_GAINED) world.SetFocus(true);
      if (event.window.event == SDL_WINDOWEVENT_FOCUS_LOST) {
        world.SetFocus(false);
        // Keys let go in another window would otherwise stay held.
        engine::Input::Instance().ReleaseAll();
      }
      break;
    case SDL_MOUSEBUTTONDOWN:
      if (event.button.button != SDL_BUTTON_LEFT) break;
      ++handled_;
      engine::ui::EventSystem::Instance().PointerDown(
          {ScreenX(event.button.x), ScreenY(event.button.y)});
      break;
    case SDL_MOUSEBUTTONUP:
      if (event.button.button != SDL_BUTTON_LEFT) break;
      ++handled_;
      engine::ui::EventSystem::Instance().PointerUp(
          {ScreenX(event.button.x), ScreenY(event.button.y)});
      break;
    case SDL_MOUSEMOTION:
      ++handled_;
      engine::ui::EventSystem::Instance().PointerMove(
          {ScreenX(event.motion.x), ScreenY(event.motion.y)});
      break;
    case SDL_TEXTINPUT:
      if (auto keyboard = engine::ui::TouchScreenKeyboard::Current()) {
        ++handled_;
        keyboard->Type(event.text.text);
      }
      break;
    case SDL_KEYUP:
      if (auto key = GameKey(event.key.keysym.sym)) engine::Input::Instance().ReleaseKey(*key);
      break;
    case SDL_KEYDOWN:
      if (auto key = GameKey(event.key.keysym.sym); key && !event.key.repeat)
        engine::Input::Instance().PressKey(*key);
      if (auto keyboard = engine::ui::TouchScreenKeyboard::Current()) {
        ++handled_;
        const SDL_Keycode key = event.key.keysym.sym;
        if (key == SDLK_BACKSPACE) {
          std::string text = keyboard->text();
          DropLastCharacter(text);
          keyboard->SetText(text);
        } else if (key == SDLK_RETURN || key == SDLK_KP_ENTER) {
          keyboard->Finish();
        } else if (key == SDLK_ESCAPE) {
          keyboard->Cancel();
        }
      }
      break;
    default:
      break;
  }
}

// The screen is the window's drawing surface: its pixels (which a scaled desktop makes
// more than the window's size) become the World's screen size, the root canvases fit it
// again and the World tells whoever listens for resizes (the window manager measures the
// screen anew).
void DesktopWindow::Resized() {
  engine::World& world = engine::World::Current();
  int w = 0, h = 0;
  SDL_GetWindowSizeInPixels(window_, &w, &h);
  if (w <= 0 || h <= 0) return;
  if (w == world.screen().width && h == world.screen().height) return;
  world.SetScreenSize(w, h);
  for (engine::ui::Canvas* canvas : world.scene().FindObjectsOfType<engine::ui::Canvas>(true))
    canvas->FitToScreen();
  world.ReportScreenResized();
  world.log().Info("Screen resized to " + std::to_string(w) + " x " + std::to_string(h));
}

}  // namespace quill::render
