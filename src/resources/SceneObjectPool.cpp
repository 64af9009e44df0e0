/*
 * Hands out copies of a template object by pool name and takes them back for reuse. A static call
 * looks its pool up in the one map of the client's instance; PoolData then reuses a cached object
 * or copies the template, stamping a new copy with the pool's name so that its return finds the
 * way back. The alive count goes up with each object handed out and down with each return, and
 * together with the cache size it decides whether a returned object is kept.
 */
#include "resources/SceneObjectPool.h"

#include "engine/runtime/Log.h"
#include "engine/templates/Instantiate.h"
#include "resources/PooledObject.h"

namespace quill::resources {

// Reuses the object that has waited longest and copies the template only when the cache runs out.
PooledObject* PoolData::Dequeue() {
  PooledObject* obj = nullptr;
  // Cached objects destroyed by others meanwhile are skipped.
  while (!obj && !m_cache.empty()) {
    obj = m_cache.front().Get();
    m_cache.pop_front();
  }
  if (!obj) {
    engine::GameObject* source = m_forCopy.Get();
    if (!source) {
      engine::LogError("Pool \"" + m_sign + "\": its template is gone; nothing to copy");
      return nullptr;
    }
    engine::GameObject* copy = engine::Instantiate(*source, nullptr);
    if (!copy) return nullptr;
    obj = copy->GetComponent<PooledObject>();
    if (!obj) obj = copy->AddComponent<PooledObject>();
    obj->PoolSign = m_sign;
  }
  obj->SetDequeue();
  ++m_ObjAlive;
  return obj;
}

void PoolData::Enqueue(PooledObject* obj) {
  // The returning object is still counted in m_ObjAlive here. With a maximum of 2, three out and
  // none cached, 2 < 3 destroys this one; the next return finds 2 < 2 false and is cached.
  if (m_maxCount < m_ObjAlive + static_cast<int>(m_cache.size())) {
    engine::Destroy(obj->gameObject());
  } else {
    obj->gameObject()->SetActive(false);
    m_cache.emplace_back(obj);
  }
  --m_ObjAlive;
}

void PoolData::Destroy() {
  for (const auto& cached : m_cache) {
    if (PooledObject* obj = cached.Get()) engine::Destroy(obj->gameObject());
  }
  m_cache.clear();
  if (engine::GameObject* source = m_forCopy.Get(); source && m_destroySource)
    engine::Destroy(source);
  m_forCopy.Reset();
}

PoolData* SceneObjectPool::Find(const std::string& sign) {
  auto& pools = Instance().m_poolCache;
  auto it = pools.find(sign);
  return it == pools.end() ? nullptr : &it->second;
}

void SceneObjectPool::NewPool(const std::string& sign, engine::GameObject* forCopy, int maxCount,
                              bool destroyCopyObj) {
  if (!forCopy) {
    engine::LogError("Pool error no object:" + sign);
    return;
  }
  auto& pools = Instance().m_poolCache;
  // emplace leaves an existing key as it is, so the old entry has to go first.
  pools.erase(sign);
  pools.emplace(sign, PoolData(sign, forCopy, maxCount, destroyCopyObj));
}

void SceneObjectPool::ResetMaxCount(const std::string& sign, int maxCount) {
  if (PoolData* pool = Find(sign)) pool->ResetMaxCount(maxCount);
}

int SceneObjectPool::AliveCount(const std::string& sign) {
  PoolData* pool = Find(sign);
  return pool ? pool->AliveCount() : 0;
}

bool SceneObjectPool::HasPool(const std::string& sign) {
  return Find(sign) != nullptr;
}

int SceneObjectPool::PoolObjCount(const std::string& sign) {
  PoolData* pool = Find(sign);
  return pool ? pool->ObjTotalCount() : 0;
}

engine::GameObject* SceneObjectPool::Dequeue(const std::string& sign, float recoveryTime) {
  PoolData* pool = Find(sign);
  if (!pool) return nullptr;
  PooledObject* obj = pool->Dequeue();
  if (!obj) return nullptr;
  if (recoveryTime > 0) obj->DoRecovery(recoveryTime);
  return obj->gameObject();
}

void SceneObjectPool::Enqueue(engine::GameObject* go) {
  if (!go) return;
  if (PooledObject* obj = go->GetComponent<PooledObject>()) {
    obj->DoRecovery(0);
  } else {
    engine::Destroy(go);
  }
}

void SceneObjectPool::Enqueue(PooledObject* obj) {
  if (!obj || !obj->gameObject()) return;
  if (PoolData* pool = Find(obj->PoolSign)) {
    pool->Enqueue(obj);
  } else {
    engine::Destroy(obj->gameObject());
  }
}

void SceneObjectPool::ClearCache(const std::string& sign) {
  auto& pools = Instance().m_poolCache;
  auto it = pools.find(sign);
  if (it == pools.end()) return;
  // Objects still handed out are not touched; if no pool has their name when they come back, they
  // are destroyed.
  it->second.Destroy();
  pools.erase(it);
}

void SceneObjectPool::ClearAll() {
  auto& pools = Instance().m_poolCache;
  for (auto& [sign, pool] : pools) pool.Destroy();
  pools.clear();
}

}  // namespace quill::resources
