#pragma once
// Places the active children of its object one after another: in a row (horizontal), a
// column (vertical) or a grid of equal cells filled row by row, from the upper left, with
// padding and spacing. Children keep their own sizes (grid cells get cellSize). The
// group's preferred size is what its children take, for a content-size fitter above it.
// Laid out when enabled, when asked, and in every late update.

#include "engine/math/Vector2.h"
#include "engine/scene/Behaviour.h"

namespace quill::engine::ui {

class LayoutGroup : public Behaviour {
  QUILL_COMPONENT(LayoutGroup)

  enum class Kind { Horizontal, Vertical, Grid };

  Kind kind = Kind::Vertical;
  float paddingLeft = 0, paddingRight = 0, paddingTop = 0, paddingBottom = 0;
  Vector2 spacing;
  Vector2 cellSize{100, 100};
  // Grid columns; 0 fits as many as the width allows.
  int columns = 0;

  void Layout();
  Vector2 preferredSize() const;

  void OnEnable() override { Layout(); }
  void LateUpdate() override { Layout(); }
  void ReadFields(const nlohmann::json& fields) override;
  nlohmann::json WriteFields() const override;

 private:
  int GridColumns() const;
};

}  // namespace quill::engine::ui
