/*
 * Makes an OpenGL ES context through EGL or SDL and lets the same methods serve both, choosing by
 * which handle is set. Either factory creates the context, makes it current and then reads its
 * limits; a failure on the way returns null, and the half-built object's destructor releases what
 * was made. Once `lost_` is set, MakeCurrent and Present refuse and nothing here clears it, so
 * recovery takes a new object.
 */
#include "render/GlContext.h"

#include <epoxy/egl.h>
#include <epoxy/gl.h>

#include <malloc.h>

#include <cstring>

namespace quill::render {

namespace {

// The surfaceless display is the driver's process-wide object, shared by every headless
// context and kept to the end once made: letting it go unloads the driver, which the next
// context would load again (and its leak reports would lose their stacks with it).
EGLDisplay surfaceless = EGL_NO_DISPLAY;

// Matches whole names in a space-separated list. strstr alone would also find a name inside a
// longer one, as "EGL_KHR_image" in "EGL_KHR_image_base"; such a hit is passed over and the search
// goes on behind it.
bool HasExtension(const char* list, const char* name) {
  if (!list) return false;
  const std::size_t n = std::strlen(name);
  for (const char* at = list; (at = std::strstr(at, name)) != nullptr; at += n) {
    // The test for the list's start comes first, so that at[-1] is not read before the string.
    const bool starts = at == list || at[-1] == ' ';
    const bool ends = at[n] == ' ' || at[n] == '\0';
    if (starts && ends) return true;
  }
  return false;
}

bool HasGlExtension(const char* name) {
  GLint count = 0;
  glGetIntegerv(GL_NUM_EXTENSIONS, &count);
  for (GLint i = 0; i < count; ++i) {
    const char* e = reinterpret_cast<const char*>(glGetStringi(GL_EXTENSIONS, GLuint(i)));
    if (e && std::strcmp(e, name) == 0) return true;
  }
  return false;
}

// eglGetError reports on the latest EGL call and clears the code, so this must run before any
// other EGL call is made.
std::string EglError(const char* what) {
  char code[16];
  std::snprintf(code, sizeof code, "0x%04X", static_cast<unsigned>(eglGetError()));
  return std::string(what) + " (EGL error " + code + ")";
}

// Only a display that initialized is remembered; after a failure the next call tries again from
// the start.
EGLDisplay Surfaceless(std::string& error) {
  if (surfaceless != EGL_NO_DISPLAY) return surfaceless;
  // Without a display, EGL lists its client extensions, which say what platforms can be asked for
  // before any display exists.
  const char* client = eglQueryString(EGL_NO_DISPLAY, EGL_EXTENSIONS);
  if (!HasExtension(client, "EGL_MESA_platform_surfaceless")) {
    error = "EGL has no surfaceless platform (Mesa's libegl-mesa0 provides it)";
    return EGL_NO_DISPLAY;
  }
  EGLDisplay display =
      eglGetPlatformDisplayEXT(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
  EGLint major = 0, minor = 0;
  if (display == EGL_NO_DISPLAY || !eglInitialize(display, &major, &minor)) {
    error = EglError("EGL's surfaceless display did not start; is libgl1-mesa-dri installed?");
    return EGL_NO_DISPLAY;
  }
  surfaceless = display;
  return display;
}

// Mesa's software rasterizer allocates and frees several MB for each frame it draws;
// glibc would hand that memory back to the kernel at each free and fault it in again, page
// by page, in the next frame (four times the CPU time of drawing the sample's lobby). It
// keeps up to this much freed heap instead, once a process draws at all.
void KeepFreedHeapForFrames() {
#ifdef M_TRIM_THRESHOLD
  // 32 << 20 is 32 MiB. The setting holds for the whole process, not just for this context.
  mallopt(M_TRIM_THRESHOLD, 32 << 20);
#endif
}

}  // namespace

std::unique_ptr<GlContext> GlContext::Headless(std::string& error) {
  // Owned from the start, so that each early return below also destroys whatever the object holds
  // by then.
  std::unique_ptr<GlContext> context(new GlContext());
  EGLDisplay display = Surfaceless(error);
  if (display == EGL_NO_DISPLAY) return nullptr;
  context->eglDisplay_ = display;
  const char* extensions = eglQueryString(display, EGL_EXTENSIONS);
  // The context is created with no config and made current with no surface, and each of the two
  // needs its own extension.
  if (!HasExtension(extensions, "EGL_KHR_surfaceless_context") ||
      !HasExtension(extensions, "EGL_KHR_no_config_context")) {
    error = "the EGL driver cannot make a context without a surface";
    return nullptr;
  }
  if (!eglBindAPI(EGL_OPENGL_ES_API)) {
    error = EglError("the EGL driver has no OpenGL ES");
    return nullptr;
  }
  // A context that learns of a driver reset when it can; plain otherwise.
  const bool robust = HasExtension(extensions, "EGL_EXT_create_context_robustness");
  const EGLint robustAttributes[] = {EGL_CONTEXT_MAJOR_VERSION,
                                     3,
                                     EGL_CONTEXT_MINOR_VERSION,
                                     0,
                                     EGL_CONTEXT_OPENGL_RESET_NOTIFICATION_STRATEGY_EXT,
                                     EGL_LOSE_CONTEXT_ON_RESET_EXT,
                                     EGL_NONE};
  const EGLint plainAttributes[] = {EGL_CONTEXT_MAJOR_VERSION, 3, EGL_CONTEXT_MINOR_VERSION, 0,
                                    EGL_NONE};
  EGLContext made = EGL_NO_CONTEXT;
  if (robust) made = eglCreateContext(display, EGL_NO_CONFIG_KHR, EGL_NO_CONTEXT, robustAttributes);
  // Also reached when the robust attempt failed, so a driver that refuses those attributes still
  // gets a plain context.
  if (made == EGL_NO_CONTEXT)
    made = eglCreateContext(display, EGL_NO_CONFIG_KHR, EGL_NO_CONTEXT, plainAttributes);
  if (made == EGL_NO_CONTEXT) {
    error = EglError("the EGL driver made no OpenGL ES 3.0 context");
    return nullptr;
  }
  // Stored before MakeCurrent, which reads it, and so that the failures below destroy it.
  context->eglContext_ = made;
  if (!context->MakeCurrent()) {
    error = EglError("the new OpenGL ES context could not be made current");
    return nullptr;
  }
  if (!context->ReadInfo(error)) return nullptr;
  KeepFreedHeapForFrames();
  return context;
}

std::unique_ptr<GlContext> GlContext::ForWindow(SDL_Window* window, std::string& error) {
  std::unique_ptr<GlContext> context(new GlContext());
  context->window_ = window;
  context->sdlContext_ = SDL_GL_CreateContext(window);
  if (!context->sdlContext_) {
    error = std::string("SDL made no OpenGL ES 3.0 context for the window: ") + SDL_GetError();
    return nullptr;
  }
  if (!context->MakeCurrent()) {
    error =
        std::string("the window's OpenGL ES context could not be made current: ") + SDL_GetError();
    return nullptr;
  }
  // The frame rate is the frame loop's business; waiting for the display would halve it
  // on a slow one.
  SDL_GL_SetSwapInterval(0);
  // Reads through GL, so it has to follow MakeCurrent.
  if (!context->ReadInfo(error)) return nullptr;
  KeepFreedHeapForFrames();
  return context;
}

GlContext::~GlContext() {
  Release();
}

// Clears each handle as it goes, so a second call, such as the destructor's after SimulateLoss,
// does nothing. The EGL display is only forgotten, not terminated, because other headless contexts
// share it.
void GlContext::Release() {
  if (sdlContext_) {
    SDL_GL_DeleteContext(static_cast<SDL_GLContext>(sdlContext_));
    sdlContext_ = nullptr;
  }
  if (eglDisplay_) {
    if (eglContext_) {
      // EGL puts off destroying a context that is still current, so it is unbound first. Another
      // context that is current here is left alone.
      if (eglGetCurrentContext() == eglContext_)
        eglMakeCurrent(eglDisplay_, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
      eglDestroyContext(eglDisplay_, eglContext_);
      eglContext_ = nullptr;
    }
    eglDisplay_ = nullptr;
  }
}

// Needs the context current. Fails on desktop GL or on a version below 3.0, and fills `info_` only
// after that check.
bool GlContext::ReadInfo(std::string& error) {
  // The version is ten times the major number plus the minor: 3.2 is 32, which the message splits
  // again into 32 / 10 and 32 % 10.
  const int version = epoxy_gl_version();
  if (epoxy_is_desktop_gl() || version < 30) {
    error = "the driver gave OpenGL" + std::string(epoxy_is_desktop_gl() ? " " : " ES ") +
            std::to_string(version / 10) + "." + std::to_string(version % 10) +
            ", not OpenGL ES 3.0 or later";
    return false;
  }
  auto text = [](GLenum name) {
    const auto* s = reinterpret_cast<const char*>(glGetString(name));
    return std::string(s ? s : "");
  };
  info_.version = text(GL_VERSION);
  info_.renderer = text(GL_RENDERER);
  glGetIntegerv(GL_MAX_TEXTURE_SIZE, &info_.maxTextureSide);
  glGetIntegerv(GL_MAX_RENDERBUFFER_SIZE, &info_.maxRenderbufferSide);
  // GL writes two values for this query, width then height, so it needs an array.
  GLint dims[2] = {0, 0};
  glGetIntegerv(GL_MAX_VIEWPORT_DIMS, dims);
  info_.maxViewportWidth = dims[0];
  info_.maxViewportHeight = dims[1];
  glGetIntegerv(GL_UNIFORM_BUFFER_OFFSET_ALIGNMENT, &info_.uniformBufferAlignment);
  if (info_.uniformBufferAlignment <= 0) info_.uniformBufferAlignment = 256;
  info_.timerQueries = HasGlExtension("GL_EXT_disjoint_timer_query");
  // OpenGL ES 3.2 has the reset query in its core, so no extension is needed from there on.
  // CheckLost picks its entry point in the same order, and the two must agree.
  info_.resetStatus =
      version >= 32 || HasGlExtension("GL_KHR_robustness") || HasGlExtension("GL_EXT_robustness");
  return true;
}

// A lost context is refused before any driver call, as its handles may be gone. On the EGL side a
// context already current is not bound again.
bool GlContext::MakeCurrent() {
  if (lost_) return false;
  if (sdlContext_) return SDL_GL_MakeCurrent(window_, static_cast<SDL_GLContext>(sdlContext_)) == 0;
  if (!eglContext_) return false;
  if (eglGetCurrentContext() == eglContext_) return true;
  return eglMakeCurrent(eglDisplay_, EGL_NO_SURFACE, EGL_NO_SURFACE, eglContext_) == EGL_TRUE;
}

void GlContext::DrawableSize(int& width, int& height) const {
  width = height = 0;
  if (window_) SDL_GL_GetDrawableSize(window_, &width, &height);
}

void GlContext::Present() {
  if (window_ && !lost_) SDL_GL_SwapWindow(window_);
}

// Asks the driver only while the context is not known to be lost, and needs it current. The answer
// is kept in `lost_` because a driver may report no error again once its reset is over. Where
// resets are not reported, this stays false unless SimulateLoss was called.
bool GlContext::CheckLost() {
  if (lost_) return true;
  if (info_.resetStatus) {
    GLenum status = GL_NO_ERROR;
    if (epoxy_gl_version() >= 32)
      status = glGetGraphicsResetStatus();
    else if (epoxy_has_gl_extension("GL_KHR_robustness"))
      status = glGetGraphicsResetStatusKHR();
    else
      status = glGetGraphicsResetStatusEXT();
    lost_ = status != GL_NO_ERROR;
  }
  return lost_;
}

// `window_` stays set, so windowed and DrawableSize answer as before, while Present does nothing.
void GlContext::SimulateLoss() {
  Release();
  lost_ = true;
}

}  // namespace quill::render
