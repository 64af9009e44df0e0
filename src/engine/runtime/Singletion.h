#pragma once
// A plain singleton owned by the current World: made on first Instance(), destroyed
// with the World (in reverse order of making), so each test gets fresh ones.
//   class ResourceMgr : public engine::Singletion<ResourceMgr> { ... };
//   ResourceMgr::Instance().Load(...);

#include "engine/runtime/World.h"

namespace quill::engine {

template <class T>
class Singletion {
 public:
  static T& Instance() { return World::Current().services().Get<T>(); }
  // Without making it.
  static T* InstanceIfMade() { return World::Current().services().Find<T>(); }

 protected:
  Singletion() = default;
  ~Singletion() = default;
};

}  // namespace quill::engine
