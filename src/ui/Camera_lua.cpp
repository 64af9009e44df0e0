// Cameras as scripts reach them: the settings, the mappings between world, viewport and
// screen, and Camera.main.
#include "engine/components/Camera.h"
#include "lua/Bind.h"

namespace quill::ui {

// Each Doc call describes the entry registered just before it, so an entry and its text have to
// move together. Entries given one accessor, such as aspect, pixelWidth and pixelHeight, register
// no setter. Camera.main runs its getter on each read, so a script sees the camera that is main at
// that moment.
QUILL_LUA_BINDINGS(Camera) {
  using engine::Camera;
  // Two kinds of fraction meet here: SetRect takes fractions of the screen, the viewport methods
  // fractions of the camera's own rectangle. On a screen 1280 pixels wide, SetRect(0.5, 0, 0.5, 1)
  // gives a pixelWidth of 640, and viewport x 0.5 is then screen x 960.
  m.Class<Camera, engine::Behaviour>("Camera")
      .Doc("a view of the scene from its object, mapping world points to the screen and back")
      .StaticProperty("main", [] { return Camera::main(); })
      .Doc("the scene's main camera (the first active one marked main), or nil")
      .Property("orthographic", &Camera::orthographic, &Camera::SetOrthographic)
      .Doc("true for a box-shaped view, false for perspective")
      .Property("orthographicSize", &Camera::orthographicSize, &Camera::SetOrthographicSize)
      .Doc("half the height of an orthographic view, in world units (kept above 0)")
      .Property("fieldOfView", &Camera::fieldOfView, &Camera::SetFieldOfView)
      .Doc("the vertical field of view of a perspective view, in degrees (0.00001..179)")
      .Property("depth", &Camera::depth, &Camera::SetDepth)
      .Doc("the drawing order among cameras (lower first)")
      .Property("cullingMask", &Camera::cullingMask,
                [](Camera& c, std::uint32_t mask) { c.SetCullingMask(mask); })
      .Doc("the bits of the layers the camera draws")
      .Property("backgroundColor", &Camera::backgroundColor, &Camera::SetBackgroundColor)
      .Doc(
          "the colour the camera clears its rectangle to (a fully transparent one clears depth "
          "only)")
      .Property(
          "clearFlags", [](Camera& c) { return static_cast<int>(c.clearFlags()); },
          [](Camera& c, int flags) {
            // The range is tested before the cast because static_cast would turn any int into the
            // enum without complaint. A script that writes 5 gets an error naming the three
            // accepted numbers and the 5, and the camera keeps its setting.
            if (flags < 2 || flags > 4)
              throw std::invalid_argument(
                  "clearFlags is 2 (solid colour), 3 (depth only) or 4 (nothing), not " +
                  std::to_string(flags));
            // This cast and the one in the getter rely on the enumerators having the numbers 2 to
            // 4 that scripts are told of.
            c.SetClearFlags(static_cast<engine::CameraClearFlags>(flags));
          })
      .Doc("what the camera clears before drawing: 2 colour and depth, 3 depth only, 4 nothing")
      .Property("aspect", &Camera::aspect)
      .Doc("the width over the height of the camera's pixel rectangle")
      .Property("pixelWidth", [](Camera& c) { return c.pixelRect().width; })
      .Doc("the width of the camera's rectangle in pixels")
      .Property("pixelHeight", [](Camera& c) { return c.pixelRect().height; })
      .Doc("the height of the camera's rectangle in pixels")
      .Method("SetRect",
              [](Camera& c, float x, float y, float w, float h) {
                // The four floats fill the rectangle by position, so a changed order would still
                // compile.
                c.SetRect({x, y, w, h});
              })
      .Doc("the part of the screen the camera draws to, as fractions (x, y, width, height)")
      .Method("WorldToScreenPoint", &Camera::WorldToScreenPoint)
      .Doc("a world point in screen pixels (lower left origin); z is the distance in front")
      .Method("ScreenToWorldPoint", &Camera::ScreenToWorldPoint)
      .Doc("the world point at screen pixel (x, y), z in front of the camera")
      .Method("WorldToViewportPoint", &Camera::WorldToViewportPoint)
      .Doc("a world point in fractions of the camera's rectangle; z is the distance in front")
      .Method("ViewportToWorldPoint", &Camera::ViewportToWorldPoint)
      .Doc("the world point at viewport (x, y), z in front of the camera")
      .Method("ScreenToViewportPoint", &Camera::ScreenToViewportPoint)
      .Doc("a screen point in fractions of the camera's rectangle")
      .Method("ViewportToScreenPoint", &Camera::ViewportToScreenPoint)
      .Doc("a viewport point in screen pixels");
}

}  // namespace quill::ui
