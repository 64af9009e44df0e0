#pragma once
// The component every pooled object carries: the pool it belongs to, whether it is handed
// out, and the delayed return (scaled game time) that Dequeue may ask for.

#include <string>

#include "engine/frame/Task.h"
#include "engine/scene/Behaviour.h"

namespace quill::resources {

class PooledObject : public engine::Behaviour {
  QUILL_COMPONENT(PooledObject)

  std::string PoolSign;

  PooledObject* Init(const std::string& sign);
  void SetDequeue() { m_isDequeue = true; }
  bool isDequeue() const noexcept { return m_isDequeue; }
  bool needRecovery() const noexcept { return m_needRecovery; }
  // Returns the object now (0) or after `time` seconds; nothing for an object in its pool.
  void DoRecovery(float time);

  void OnEnable() override;
  void OnDisable() override;

 private:
  engine::Task DelayRecovery();
  void _Recovery();

  float m_delayRecoveryTime = 0;
  bool m_needRecovery = false;
  bool m_isDequeue = false;
  engine::TaskHandle m_cor;
};

}  // namespace quill::resources
