#include "ui/ContentSizeFitterMax.h"

#include <nlohmann/json.hpp>

#include <algorithm>

#include "engine/scene/FieldValues.h"

namespace quill::ui {

void ContentSizeFitterMax::SetMaxWidth(float value) {
  m_maxWidth = value;
  SetLayoutDirty();
}

void ContentSizeFitterMax::SetMaxHeight(float value) {
  m_maxHeight = value;
  SetLayoutDirty();
}

// Every mode but the minimum one sizes to the preferred size, the unconstrained one too,
// so that a fitter left unconstrained in the template still follows its text.
float ContentSizeFitterMax::SizeFor(int axis, FitMode mode) const {
  if (mode == FitMode::MinSize) return MinSize(axis);
  float preferred = PreferredSize(axis);
  float maximum = axis == 0 ? m_maxWidth : m_maxHeight;
  if (mode == FitMode::PreferredSize && maximum > 0) return std::min(maximum, preferred);
  return preferred;
}

void ContentSizeFitterMax::ReadFields(const nlohmann::json& f) {
  engine::ui::ContentSizeFitter::ReadFields(f);
  engine::FieldValues::Read(f, "maxWidth", m_maxWidth);
  engine::FieldValues::Read(f, "maxHeight", m_maxHeight);
}

nlohmann::json ContentSizeFitterMax::WriteFields() const {
  nlohmann::json f = engine::ui::ContentSizeFitter::WriteFields();
  f["maxWidth"] = m_maxWidth;
  f["maxHeight"] = m_maxHeight;
  return f;
}

}  // namespace quill::ui
