#pragma once
// Pools of reusable scene objects, each named by a key and copied from one template.
// Objects come out with Dequeue (inactive when they come from the cache: the caller
// activates them) and go back with Enqueue or a delayed return; returned objects are
// deactivated and kept, up to the pool's maximum counted before the return, and
// destroyed beyond it. One set of pools per client.

#include <deque>
#include <map>
#include <string>

#include "engine/runtime/Singletion.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Object.h"

namespace quill::resources {

class PooledObject;

class PoolData {
 public:
  PoolData(std::string sign, engine::GameObject* forCopy, int maxCount, bool destroySource)
      : m_sign(std::move(sign)),
        m_forCopy(forCopy),
        m_maxCount(maxCount),
        m_destroySource(destroySource) {}

  int AliveCount() const noexcept { return m_ObjAlive; }
  int ObjTotalCount() const noexcept { return static_cast<int>(m_cache.size()) + m_ObjAlive; }

  PooledObject* Dequeue();
  void Enqueue(PooledObject* obj);
  void ResetMaxCount(int maxCount) { m_maxCount = maxCount; }
  void Destroy();

 private:
  std::string m_sign;
  engine::Handle<engine::GameObject> m_forCopy;
  std::deque<engine::Handle<PooledObject>> m_cache;
  int m_ObjAlive = 0;
  int m_maxCount;
  bool m_destroySource;
};

class SceneObjectPool : public engine::Singletion<SceneObjectPool> {
 public:
  static void NewPool(const std::string& sign, engine::GameObject* forCopy, int maxCount,
                      bool destroyCopyObj);
  static void ResetMaxCount(const std::string& sign, int maxCount);
  static int AliveCount(const std::string& sign);
  static bool HasPool(const std::string& sign);
  static int PoolObjCount(const std::string& sign);
  static engine::GameObject* Dequeue(const std::string& sign, float recoveryTime = 0);
  static void Enqueue(engine::GameObject* go);
  static void ClearCache(const std::string& sign);
  static void ClearAll();

 private:
  friend class PooledObject;
  static void Enqueue(PooledObject* obj);
  static PoolData* Find(const std::string& sign);

  std::map<std::string, PoolData> m_poolCache;
};

}  // namespace quill::resources
