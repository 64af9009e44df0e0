// The object pool as scripts reach it.
#include "lua/Bind.h"
#include "resources/PooledObject.h"
#include "resources/SceneObjectPool.h"

namespace quill {

QUILL_LUA_BINDINGS(SceneObjectPool) {
  using P = SceneObjectPool;
  m.StaticClass("SceneObjectPool")
      .Function("NewPool", &P::NewPool)
      .Function("ResetMaxCount", &P::ResetMaxCount)
      .Function("AliveCount", &P::AliveCount)
      .Function("HasPool", &P::HasPool)
      .Function("PoolObjCount", &P::PoolObjCount)
      .Function("Dequeue", lua::WithDefaults([](const std::string& sign,
                                                float time) { return P::Dequeue(sign, time); },
                                             0.0f))
      .Function("Enqueue", [](engine::GameObject* go) { P::Enqueue(go); })
      .Function("ClearCache", &P::ClearCache)
      .Function("ClearAll", &P::ClearAll);
}

}  // namespace quill
