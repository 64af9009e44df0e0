#pragma once
// A component that reacts to a pointer click on its object. Whatever routes pointer input
// (the UI's hit test) calls OnPointerClick on every enabled component of the clicked object
// that implements this, in component order.

namespace quill::engine {

class GameObject;

class PointerClickHandler {
 public:
  virtual void OnPointerClick() = 0;

  // Every handler of the object, in component order; returns how many ran.
  static int DispatchClick(GameObject& object);

 protected:
  ~PointerClickHandler() = default;
};

}  // namespace quill::engine
