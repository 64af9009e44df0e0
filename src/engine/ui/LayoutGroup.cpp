/*
 * Positions child rectangles in a row, column or grid and computes the size they need together.
 * Layout and preferredSize take their children from LaidOutChildren and their column count from
 * GridColumns, so both agree on what is placed and how a grid wraps. In rows and columns the
 * children's own sizes drive the result; in a grid only their number does.
 */
#include "engine/ui/LayoutGroup.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>

#include "engine/scene/FieldValues.h"
#include "engine/scene/GameObject.h"
#include "engine/ui/RectTransform.h"

namespace quill::engine::ui {

namespace {
std::vector<RectTransform*> LaidOutChildren(const GameObject& parent) {
  std::vector<RectTransform*> children;
  for (std::size_t i = 0; i < parent.childCount(); ++i) {
    GameObject* child = parent.GetChild(i);
    // Inactive children are skipped and leave no gap; children without a RectTransform are passed
    // over as well.
    if (!child->activeSelf()) continue;
    if (auto* rect = child->GetComponent<RectTransform>()) children.push_back(rect);
  }
  return children;
}

// Puts a child's upper-left corner at (x, -y) from the parent's upper-left corner.
void PlaceAt(RectTransform& child, float x, float y, Vector2 size) {
  // With both anchors on the parent's upper-left corner, the size delta is the child's full size
  // and the position is an offset from that corner.
  child.SetAnchorMin({0, 1});
  child.SetAnchorMax({0, 1});
  child.SetSizeDelta(size);
  Vector2 pivot = child.pivot();
  // The anchored position locates the pivot, so the pivot's share of the size is added; y is
  // negated because it grows upward. A 100 by 40 child with pivot (0.5, 0.5) at x 10, y 20 gets
  // (60, -40).
  child.SetAnchoredPosition({x + pivot.x * size.x, -(y + (1 - pivot.y) * size.y)});
}
}  // namespace

int LayoutGroup::GridColumns() const {
  if (columns > 0) return columns;
  RectTransform* own = gameObject()->GetComponent<RectTransform>();
  float width = own ? own->size().x - paddingLeft - paddingRight : 0;
  // The n cells have only n - 1 gaps, so one extra spacing is added to the width to make the
  // division come out. Width 320, cells of 100 and spacing 10 give 330 / 110 = 3 columns.
  int fit = static_cast<int>(std::floor((width + spacing.x) / (cellSize.x + spacing.x)));
  // At least one column, even when no cell fits, because callers divide by the result.
  return std::max(1, fit);
}

void LayoutGroup::Layout() {
  std::vector<RectTransform*> children = LaidOutChildren(*gameObject());
  float x = paddingLeft, y = paddingTop;
  int perRow = kind == Kind::Grid ? GridColumns() : 0;
  for (std::size_t i = 0; i < children.size(); ++i) {
    RectTransform& child = *children[i];
    switch (kind) {
      case Kind::Horizontal:
        PlaceAt(child, x, y, child.size());
        x += child.size().x + spacing.x;
        break;
      case Kind::Vertical:
        PlaceAt(child, x, y, child.size());
        y += child.size().y + spacing.y;
        break;
      case Kind::Grid: {
        // Children fill a row before starting the next: with 3 per row, index 5 lands in column 2,
        // row 1.
        int column = static_cast<int>(i) % perRow, row = static_cast<int>(i) / perRow;
        PlaceAt(child, paddingLeft + column * (cellSize.x + spacing.x),
                paddingTop + row * (cellSize.y + spacing.y), cellSize);
        break;
      }
    }
  }
}

Vector2 LayoutGroup::preferredSize() const {
  std::vector<RectTransform*> children = LaidOutChildren(*gameObject());
  float w = 0, h = 0;
  std::size_t n = children.size();
  // The n > 1 test matters because n is unsigned: with no children, n - 1 would wrap to a huge
  // number.
  float gapsX = n > 1 ? spacing.x * static_cast<float>(n - 1) : 0;
  float gapsY = n > 1 ? spacing.y * static_cast<float>(n - 1) : 0;
  switch (kind) {
    case Kind::Horizontal:
      for (RectTransform* c : children) w += c->size().x, h = std::max(h, c->size().y);
      w += gapsX;
      break;
    case Kind::Vertical:
      for (RectTransform* c : children) h += c->size().y, w = std::max(w, c->size().x);
      h += gapsY;
      break;
    case Kind::Grid: {
      int perRow = GridColumns();
      // A grid with fewer children than columns is only as wide as its children: 2 children in 3
      // columns count as 2 cells.
      int cols = std::min<int>(perRow, static_cast<int>(n));
      // Rounds up so that a partly filled last row counts: 7 children at 3 per row give 9 / 3 = 3
      // rows.
      int rows = n == 0 ? 0 : static_cast<int>((n + perRow - 1) / perRow);
      w = cols * cellSize.x + std::max(0, cols - 1) * spacing.x;
      h = rows * cellSize.y + std::max(0, rows - 1) * spacing.y;
      break;
    }
  }
  // Without children only the padding remains.
  return {w + paddingLeft + paddingRight, h + paddingTop + paddingBottom};
}

void LayoutGroup::ReadFields(const nlohmann::json& f) {
  std::string k = kind == Kind::Horizontal ? "Horizontal"
                  : kind == Kind::Grid     ? "Grid"
                                           : "Vertical";
  FieldValues::Read(f, "kind", k);
  // An unknown name throws before the group's own settings are touched, so kind and the padding
  // keep their values.
  if (k == "Horizontal")
    kind = Kind::Horizontal;
  else if (k == "Vertical")
    kind = Kind::Vertical;
  else if (k == "Grid")
    kind = Kind::Grid;
  else
    throw std::invalid_argument("field \"kind\" is Horizontal, Vertical or Grid, not \"" + k +
                                "\"");
  FieldValues::Read(f, "paddingLeft", paddingLeft);
  FieldValues::Read(f, "paddingRight", paddingRight);
  FieldValues::Read(f, "paddingTop", paddingTop);
  FieldValues::Read(f, "paddingBottom", paddingBottom);
  FieldValues::Read(f, "spacing", spacing);
  FieldValues::Read(f, "cellSize", cellSize);
  FieldValues::Read(f, "columns", columns);
}

nlohmann::json LayoutGroup::WriteFields() const {
  return {{"kind", kind == Kind::Horizontal ? "Horizontal"
                   : kind == Kind::Grid     ? "Grid"
                                            : "Vertical"},
          {"paddingLeft", paddingLeft},
          {"paddingRight", paddingRight},
          {"paddingTop", paddingTop},
          {"paddingBottom", paddingBottom},
          {"spacing", FieldValues::Write(spacing)},
          {"cellSize", FieldValues::Write(cellSize)},
          {"columns", columns}};
}

}  // namespace quill::engine::ui
