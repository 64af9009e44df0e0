#pragma once
// A content-size fitter with a maximum per axis (0 or less: none): with the preferred-size
// mode the rectangle grows with its content up to the maximum and stays there.

#include "engine/ui/ContentSizeFitter.h"

namespace quill::ui {

class ContentSizeFitterMax : public engine::ui::ContentSizeFitter {
  QUILL_COMPONENT(ContentSizeFitterMax)

  float maxWidth() const noexcept { return m_maxWidth; }
  float maxHeight() const noexcept { return m_maxHeight; }
  void SetMaxWidth(float value);
  void SetMaxHeight(float value);

  float SizeFor(int axis, FitMode mode) const override;
  void ReadFields(const nlohmann::json& fields) override;
  nlohmann::json WriteFields() const override;

 private:
  float m_maxWidth = 0;
  float m_maxHeight = 0;
};

}  // namespace quill::ui
