/*
 * Returns a handed-out object to SceneObjectPool, at once or after a wait. m_isDequeue guards the
 * return, so a second one does nothing. A delay asked for while the object is inactive is
 * remembered in m_needRecovery and started by OnEnable.
 */
#include "resources/PooledObject.h"

#include <cmath>

#include "engine/scene/ComponentRegistry.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Transform.h"
#include "resources/SceneObjectPool.h"

namespace quill::resources {

QUILL_REGISTER_COMPONENT(PooledObject);

PooledObject* PooledObject::Init(const std::string& sign) {
  PoolSign = sign;
  return this;
}

void PooledObject::DoRecovery(float time) {
  if (!m_isDequeue) return;
  if (m_cor) {
    StopTask(m_cor);
    m_cor = {};
  }
  // Written as a negation so that NaN also returns at once, like zero, negative and infinite
  // times.
  if (!(time > 0) || !std::isfinite(time)) {
    _Recovery();
    return;
  }
  m_delayRecoveryTime = time;
  if (isActiveAndEnabled()) {
    m_cor = StartTask(DelayRecovery());
  } else {
    m_needRecovery = true;
  }
}

engine::Task PooledObject::DelayRecovery() {
  co_await engine::WaitForSeconds(m_delayRecoveryTime);
  // Cleared before _Recovery, so an OnDisable during the return finds no task to stop.
  m_cor = {};
  _Recovery();
}

void PooledObject::_Recovery() {
  if (!m_isDequeue) return;
  m_needRecovery = false;
  m_isDequeue = false;
  transform()->SetParent(nullptr);
  SceneObjectPool::Enqueue(this);
}

void PooledObject::OnEnable() {
  if (m_needRecovery && m_isDequeue && m_delayRecoveryTime > 0) {
    m_needRecovery = false;
    m_cor = StartTask(DelayRecovery());
  }
}

void PooledObject::OnDisable() {
  if (m_cor) {
    StopTask(m_cor);
    m_cor = {};
  }
}

}  // namespace quill::resources
