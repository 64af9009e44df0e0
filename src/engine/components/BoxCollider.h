#pragma once
// An axis-aligned box around its object (in local space) that hit tests and physics
// queries use: its centre and size.

#include "engine/math/Vector3.h"
#include "engine/scene/Behaviour.h"

namespace quill::engine {

class BoxCollider : public Behaviour {
  QUILL_COMPONENT(BoxCollider)

  Vector3 center;
  Vector3 size = Vector3::one();

  void ReadFields(const nlohmann::json& fields) override;
  nlohmann::json WriteFields() const override;
};

}  // namespace quill::engine
