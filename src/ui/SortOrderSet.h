#pragma once
// Gives the object's canvas a fixed sorting order when Set is called (templates bind it);
// nothing happens by itself.

#include <cstdint>

#include "engine/scene/Behaviour.h"

namespace quill::ui {

class SortOrderSet : public engine::Behaviour {
  QUILL_COMPONENT(SortOrderSet)
  SortOrderSet();

  std::int32_t Order = 0;
  void Set();

  void ReadFields(const nlohmann::json& fields) override;
  nlohmann::json WriteFields() const override;
};

}  // namespace quill::ui
