#pragma once
// For binding files: scripts pass a scene object or any of its components where an
// operation takes "an object or transform", so each such operation is bound in both forms:
//   .Function("SetPos", ForObject(&LuaExtensions::SetPos), ForComponent(&LuaExtensions::SetPos))

#include "engine/scene/Component.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Object.h"

namespace quill::util {

template <class R, class... A>
auto ForObject(R (*f)(engine::Object*, A...)) {
  return [f](engine::GameObject* o, A... a) -> R { return f(o, a...); };
}
template <class R, class... A>
auto ForComponent(R (*f)(engine::Object*, A...)) {
  return [f](engine::Component* c, A... a) -> R { return f(c, a...); };
}

}  // namespace quill::util
