// The object pool as scripts reach it.
#include "lua/Bind.h"
#include "resources/PooledObject.h"
#include "resources/SceneObjectPool.h"

namespace quill::resources {

// The entries lead straight to the static pool functions, so scripts and host code of one client
// share the same pools and counts.
QUILL_LUA_BINDINGS(SceneObjectPool) {
  using P = SceneObjectPool;
  // Enqueue is overloaded, and a bare &P::Enqueue would not say which one is meant, so a lambda
  // picks the game object version. Dequeue is wrapped because a function pointer carries no
  // default arguments: WithDefaults supplies the 0.0f again, so a script's Dequeue("x") runs as
  // Dequeue("x", 0), which starts no delayed return.
  m.StaticClass("SceneObjectPool")
      .Doc("pools of reusable scene objects by name")
      .Function("NewPool", &P::NewPool)
      .Doc("makes (or replaces) a pool of copies of the template, keeping at most maxCount")
      .Function("ResetMaxCount", &P::ResetMaxCount)
      .Doc("changes a pool's limit for later returns")
      .Function("AliveCount", &P::AliveCount)
      .Doc("objects handed out from the pool (0 for a missing pool)")
      .Function("HasPool", &P::HasPool)
      .Doc("whether a pool of that name exists")
      .Function("PoolObjCount", &P::PoolObjCount)
      .Doc("objects handed out plus cached (0 for a missing pool)")
      .Function("Dequeue", lua::WithDefaults([](const std::string& sign,
                                                float time) { return P::Dequeue(sign, time); },
                                             0.0f))
      .Doc(
          "an object from the pool (cached ones come out inactive), returned by itself after "
          "recoveryTime game seconds when above 0")
      .Function("Enqueue", [](engine::GameObject* go) { P::Enqueue(go); })
      .Doc("returns an object to its pool (one from no pool is destroyed)")
      .Function("ClearCache", &P::ClearCache)
      .Doc("destroys the pool's cached objects (and its template if asked) and forgets the pool")
      .Function("ClearAll", &P::ClearAll)
      .Doc("does ClearCache for every pool");
}

}  // namespace quill::resources
