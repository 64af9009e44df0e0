/*
 * Checks where rectangles end up in world space, which for a screen canvas is counted in pixels. A
 * rectangle's place follows from its parent's rectangle, the two anchors, the pivot, the size
 * delta and the anchored position; the offsets are a second way to write the same values. The
 * tests set these directly or through templates, change a parent or the screen, and read the
 * corners back. Corner 0 is the lower left and corner 2 the upper right.
 */
#include <gtest/gtest.h>

#include "UiFixture.h"

namespace quill::engine::ui {
namespace {

using testing::UiWorld;

void ExpectNear(Vector2 a, Vector2 b) {
  EXPECT_NEAR(a.x, b.x, 1e-3f) << a.x << "," << a.y << " vs " << b.x << "," << b.y;
  EXPECT_NEAR(a.y, b.y, 1e-3f) << a.x << "," << a.y << " vs " << b.x << "," << b.y;
}

TEST(RectTransform, CanvasWorldUnitsAreScreenPixels) {
  UiWorld ui;
  RectTransform* box = ui.Place("Box", 100, 50, 200, 80);
  auto corners = box->GetWorldCorners();
  ExpectNear({corners[0].x, corners[0].y}, {100, 50});
  ExpectNear({corners[2].x, corners[2].y}, {300, 130});
}

TEST(RectTransform, OffsetsOfStretchedAnchorsFillTheParent) {
  UiWorld ui;
  RectTransform* parent = ui.Place("Parent", 0, 0, 400, 300);
  GameObject* child = GameObject::Create("Child", parent->gameObject());
  auto* rect = child->AddComponent<RectTransform>();
  rect->SetAnchorMin({0, 0});
  rect->SetAnchorMax({1, 1});
  // Starts from a shifted position, so the two offsets have to undo it as well as set the size.
  rect->SetAnchoredPosition({13, -7});
  rect->SetOffsetMax({0, 0});
  rect->SetOffsetMin({0, 0});
  rect->SetAnchoredPosition({0, 0});
  ExpectNear(rect->size(), {400, 300});
  ExpectNear(rect->offsetMin(), {0, 0});
  ExpectNear(rect->offsetMax(), {0, 0});
  // Insetting both sides by 40, as the screen-ratio adaptation does.
  rect->SetOffsetMin({40, 0});
  // The right side is inset by a negative offset: 400 - 40 - 40 leaves 320, with edges at 40 and
  // 360.
  rect->SetOffsetMax({-40, 0});
  ExpectNear(rect->size(), {320, 300});
  auto corners = rect->GetWorldCorners();
  ExpectNear({corners[0].x, corners[2].x}, {40, 360});
}

TEST(RectTransform, AnchoredPositionIsThePivotFromTheAnchorReference) {
  UiWorld ui;
  RectTransform* parent = ui.Place("Parent", 0, 0, 400, 200);
  auto* rect = GameObject::Create("C", parent->gameObject())->AddComponent<RectTransform>();
  rect->SetAnchorMin({1, 1});
  rect->SetAnchorMax({1, 1});  // upper right of the parent
  rect->SetPivot({1, 1});
  rect->SetSizeDelta({50, 20});
  rect->SetAnchoredPosition({-10, -5});
  auto corners = rect->GetWorldCorners();
  // The pivot is the upper right corner, so it lies at (400 - 10, 200 - 5) = (390, 195), and the
  // lower left is one size further in at (340, 175).
  ExpectNear({corners[2].x, corners[2].y}, {390, 195});
  ExpectNear({corners[0].x, corners[0].y}, {340, 175});
}

TEST(RectTransform, ChildrenFollowTheirAnchorsWhenTheParentResizes) {
  UiWorld ui;
  RectTransform* parent = ui.Place("Parent", 0, 0, 400, 200);
  auto* corner = GameObject::Create("Corner", parent->gameObject())->AddComponent<RectTransform>();
  corner->SetAnchorMin({1, 1});
  corner->SetAnchorMax({1, 1});
  corner->SetAnchoredPosition({-20, -20});
  auto* fill = GameObject::Create("Fill", parent->gameObject())->AddComponent<RectTransform>();
  fill->SetAnchorMin({0, 0});
  fill->SetAnchorMax({1, 1});
  // With stretched anchors the size delta is added to the parent's size: -10 under a 600 x 300
  // parent gives 590 x 290.
  fill->SetSizeDelta({-10, -10});
  parent->SetSizeDelta({600, 300});
  ExpectNear(corner->anchoredPosition(), {-20, -20});
  auto c = corner->GetWorldCorners();
  // The middle is compared, which with the default central pivot does not depend on the size: (600
  // - 20, 300 - 20) = (580, 280).
  ExpectNear({(c[0].x + c[2].x) / 2, (c[0].y + c[2].y) / 2}, {580, 280});
  ExpectNear(fill->size(), {590, 290});
}

TEST(RectTransform, TemplatePositionsSettleUnderTheirParent) {
  UiWorld ui;
  auto parsed = Template::Parse(R"({"name": "Panel", "components": [
      {"type": "RectTransform", "fields": {"anchorMin": [0, 0], "anchorMax": [0, 0],
        "pivot": [0, 0], "sizeDelta": [200, 100], "anchoredPosition": [10, 20]}}],
    "children": [{"name": "Label", "components": [
      {"type": "RectTransform", "fields": {"anchorMin": [1, 1], "anchorMax": [1, 1],
        "pivot": [1, 1], "sizeDelta": [50, 10], "anchoredPosition": [0, 0]}}]}]})",
                                "panel");
  ASSERT_TRUE(parsed) << parsed.error;
  GameObject* panel = Instantiate(*parsed, ui.canvasObject);
  auto* label = panel->transform()->Find("Label")->gameObject()->GetComponent<RectTransform>();
  auto c = label->GetWorldCorners();
  // The label's pivot and anchors are both upper right, so its corner meets the panel's at (10 +
  // 200, 20 + 100).
  ExpectNear({c[2].x, c[2].y}, {210, 120});
  GameObject* copy = Instantiate(*panel, ui.canvasObject);
  auto* copied = copy->GetComponent<RectTransform>();
  ExpectNear(copied->anchoredPosition(), {10, 20});
  ExpectNear(copied->size(), {200, 100});
}

// A window is made at the root (no parent rectangle, so its stretched rectangle is empty),
// laid out there, and only then put into its layer.
TEST(RectTransform, ATemplateMadeElsewhereLaysOutAgainUnderItsNewParent) {
  UiWorld ui;
  RectTransform* layer = ui.Place("Layer", 0, 0, 1280, 720);
  auto parsed = Template::Parse(R"({"name": "Window", "components": [
      {"type": "RectTransform", "fields": {"anchorMin": [0, 0], "anchorMax": [1, 1],
        "sizeDelta": [0, 0]}}],
    "children": [{"name": "Bar", "components": [
      {"type": "RectTransform", "fields": {"anchorMin": [0.5, 1], "anchorMax": [0.5, 1],
        "pivot": [0.5, 1], "sizeDelta": [900, 48], "anchoredPosition": [0, -90]}}],
      "children": [{"name": "Inside", "components": [
        {"type": "RectTransform", "fields": {"anchorMin": [0, 0], "anchorMax": [1, 1],
          "sizeDelta": [-20, 0]}}]}]}]})",
                                "window");
  ASSERT_TRUE(parsed) << parsed.error;
  GameObject* window = Instantiate(*parsed, nullptr);
  auto* bar = window->transform()->Find("Bar")->gameObject()->GetComponent<RectTransform>();
  auto* inside =
      window->transform()->Find("Bar/Inside")->gameObject()->GetComponent<RectTransform>();
  bar->GetWorldCorners();  // settled while the window has no size yet
  // Has to discard the places worked out just before; the corners below follow from the template
  // values against the 1280 x 720 layer.
  window->transform()->SetParent(layer->transform(), false);
  auto c = bar->GetWorldCorners();
  // The bar hangs from the top middle: 640 + 450 = 1090 and 720 - 90 = 630.
  ExpectNear({c[2].x, c[2].y}, {1090, 630});
  // A rectangle the template gives no position sits at its anchors, whatever the parent's
  // pivot: here the bar's middle, not its top edge.
  auto i = inside->GetWorldCorners();
  // Ten less on each side of the bar's 190 to 1090, at its full height of 48 from 582 to 630.
  ExpectNear({i[0].x, i[0].y}, {200, 582});
  ExpectNear({i[2].x, i[2].y}, {1080, 630});
}

struct ScalerCase {
  int width, height;
  float match;
  float scale;
  float canvasWidth, canvasHeight;
};

TEST(CanvasScaler, BlendsWidthAndHeightRatios) {
  // The numbers follow from a 1280 x 720 reference. Match 0 uses the width alone, so 1024 / 1280 =
  // 0.8 and the canvas is 768 / 0.8 = 960 high; match 1 uses the height, so 1080 / 720 = 1.5 and
  // the width is 2340 / 1.5 = 1560.
  const ScalerCase cases[] = {
      {1920, 1080, 0, 1.5f, 1280, 720},
      {2340, 1080, 1, 1.5f, 1560, 720},
      {1024, 768, 0, 0.8f, 1280, 960},
      {1280, 720, 0.5f, 1, 1280, 720},
  };
  for (const ScalerCase& c : cases) {
    UiWorld ui(c.width, c.height);
    auto* scaler = ui.canvasObject->AddComponent<CanvasScaler>();
    scaler->SetMatchWidthOrHeight(c.match);
    EXPECT_NEAR(ui.canvas->scaleFactor(), c.scale, 1e-4f) << c.width << "x" << c.height;
    auto* rect = ui.canvasObject->GetComponent<RectTransform>();
    ExpectNear(rect->size(), {c.canvasWidth, c.canvasHeight});
    auto corners = rect->GetWorldCorners();
    ExpectNear({corners[2].x, corners[2].y},
               {static_cast<float>(c.width), static_cast<float>(c.height)});
  }
}

TEST(CanvasScaler, FollowsAScreenThatChangesSize) {
  UiWorld ui;
  ui.canvasObject->AddComponent<CanvasScaler>();
  ui.Frames(1);
  ui.world.SetScreenSize(2560, 1440);
  // The new size is picked up by the next frame; twice the reference size on both axes gives 2
  // whatever the match value.
  ui.Frames(1);
  EXPECT_NEAR(ui.canvas->scaleFactor(), 2.0f, 1e-5f);
}

}  // namespace
}  // namespace quill::engine::ui
