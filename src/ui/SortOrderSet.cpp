/*
 * Forces its sorting order onto the Canvas of its own object; the "Set" message ignores its
 * argument, and without a Canvas the call does nothing.
 */
#include "ui/SortOrderSet.h"

#include <nlohmann/json.hpp>

#include "engine/scene/FieldValues.h"
#include "engine/scene/GameObject.h"
#include "engine/ui/Canvas.h"

namespace quill::ui {

SortOrderSet::SortOrderSet() {
  RegisterMessageHandler("Set", [this](const std::string&) { Set(); });
}

void SortOrderSet::Set() {
  if (auto* canvas = gameObject()->GetComponent<engine::ui::Canvas>()) {
    canvas->SetOverrideSorting(true);
    canvas->SetSortingOrder(Order);
  }
}

// Fills the value that a later Set applies.
void SortOrderSet::ReadFields(const nlohmann::json& f) {
  engine::FieldValues::Read(f, "Order", Order);
}

nlohmann::json SortOrderSet::WriteFields() const {
  return {{"Order", Order}};
}

}  // namespace quill::ui
