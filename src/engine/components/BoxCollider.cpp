/*
 * Registers the box collider as a component and carries its centre and size to and from the JSON
 * fields "center" and "size".
 */
#include "engine/components/BoxCollider.h"

#include <nlohmann/json.hpp>

#include "engine/scene/ComponentRegistry.h"
#include "engine/scene/FieldValues.h"

namespace quill::engine {

QUILL_REGISTER_COMPONENT(BoxCollider);

void BoxCollider::ReadFields(const nlohmann::json& f) {
  FieldValues::Read(f, "center", center);
  FieldValues::Read(f, "size", size);
}

nlohmann::json BoxCollider::WriteFields() const {
  return {{"center", FieldValues::Write(center)}, {"size", FieldValues::Write(size)}};
}

}  // namespace quill::engine
