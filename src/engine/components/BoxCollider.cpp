#include "engine/components/BoxCollider.h"

#include <nlohmann/json.hpp>

#include "engine/scene/ComponentRegistry.h"
#include "engine/scene/FieldValues.h"

namespace quill::engine {

QUILL_REGISTER_COMPONENT(BoxCollider);

void BoxCollider::ReadFields(const nlohmann::json& f) {
  engine::FieldValues::Read(f, "center", center);
  engine::FieldValues::Read(f, "size", size);
}

nlohmann::json BoxCollider::WriteFields() const {
  return {{"center", engine::FieldValues::Write(center)}, {"size", engine::FieldValues::Write(size)}};
}

}  // namespace quill::engine
