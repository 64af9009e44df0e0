/*
 * Checks layout, scrolling, slider and text-entry widgets on the fixture's canvas. Each test
 * builds its own UiWorld, places rectangles by their lower-left corner, adds the widget and drives
 * it by direct calls or through the shared EventSystem. One canvas unit is one screen pixel here,
 * so the expected numbers follow from the placed rectangles by plain arithmetic. Only the input
 * field test steps frames; the other tests read their results straight after the call.
 */
#include <gtest/gtest.h>

#include "UiFixture.h"
#include "engine/ui/ContentSizeFitter.h"
#include "engine/ui/InputField.h"
#include "engine/ui/LayoutGroup.h"
#include "engine/ui/ScrollRect.h"
#include "engine/ui/Slider.h"
#include "engine/ui/Text.h"
#include "engine/ui/TouchScreenKeyboard.h"

namespace quill::engine::ui {
namespace {

using testing::UiWorld;

// Corner 0 is the lower left and corner 2 the upper right, which is why the scroll test reads
// corner 2 for a top edge.
Vector2 LowerLeft(RectTransform* r) {
  auto c = r->GetWorldCorners();
  return {c[0].x, c[0].y};
}

TEST(Layout, RowsColumnsAndGridsFromTheUpperLeftAndAFitterThatFollows) {
  UiWorld ui;
  RectTransform* list = ui.Place("List", 100, 100, 300, 400);
  auto* group = list->gameObject()->AddComponent<LayoutGroup>();
  group->kind = LayoutGroup::Kind::Vertical;
  group->paddingTop = 10;
  group->paddingLeft = 5;
  group->spacing = {0, 4};
  std::vector<RectTransform*> rows;
  for (int i = 0; i < 3; ++i)
    rows.push_back(UiWorld::Place(list->gameObject(), "Row", 0, 0, 200, 50));
  group->Layout();
  // Upper edge of the list at y 500: rows at 490, 436, 382 (tops), each 50 high.
  EXPECT_EQ(LowerLeft(rows[0]), Vector2(105, 440));
  EXPECT_EQ(LowerLeft(rows[1]), Vector2(105, 386));
  EXPECT_EQ(LowerLeft(rows[2]), Vector2(105, 332));
  // Width is padding 5 plus a row's 200; height is padding 10, three rows of 50 and two gaps of 4.
  // The list's own 300 x 400 plays no part.
  EXPECT_EQ(group->preferredSize(), Vector2(205, 10 + 150 + 8));
  auto* fitter = list->gameObject()->AddComponent<ContentSizeFitter>();
  fitter->verticalFit = ContentSizeFitter::FitMode::PreferredSize;
  fitter->Apply();
  EXPECT_FLOAT_EQ(list->size().y, 168);

  group->kind = LayoutGroup::Kind::Grid;
  group->cellSize = {90, 40};
  group->spacing = {10, 10};
  group->paddingTop = group->paddingLeft = 0;
  group->Layout();  // 300 wide: three cells a row
  EXPECT_EQ(rows[2]->size(), Vector2(90, 40));
  // Columns are 90 + 10 apart, so the third cell starts 200 in. Only x is compared, as the fitter
  // has already cut the list's height to 168.
  EXPECT_FLOAT_EQ(LowerLeft(rows[2]).x, 100 + 200);
  rows[1]->gameObject()->SetActive(false);  // inactive children take no place
  group->Layout();
  EXPECT_FLOAT_EQ(LowerLeft(rows[2]).x, 100 + 100);
}

TEST(ScrollRect, DragsTheContentAndClampsItToTheViewport) {
  UiWorld ui;
  RectTransform* view = ui.Place("View", 100, 100, 200, 300);
  view->gameObject()->AddComponent<Image>();
  auto* scroll = view->gameObject()->AddComponent<ScrollRect>();
  scroll->horizontal = false;
  RectTransform* content = UiWorld::Place(view->gameObject(), "Content", 0, -600, 200, 900);
  scroll->SetContent(content);
  scroll->SetNormalizedPosition({0, 1});  // the top
  EXPECT_FLOAT_EQ(content->GetWorldCorners()[2].y, 400);
  std::vector<float> seen;
  scroll->onValueChanged().AddListener([&](Vector2 n) { seen.push_back(n.y); });
  // The content is 900 high in a 300 high view, so 600 can scroll; moving 300 of it takes the
  // normalized y from 1 to 0.5.
  ui.events().Drag({150, 200}, {150, 500}, 6);  // up by 300: content moves up by 300
  EXPECT_FLOAT_EQ(content->GetWorldCorners()[2].y, 700);
  EXPECT_NEAR(scroll->normalizedPosition().y, 0.5f, 1e-4f);
  EXPECT_FALSE(seen.empty());
  ui.events().Drag({150, 150}, {150, 700}, 6);  // past the end: clamped to the bottom
  EXPECT_FLOAT_EQ(content->GetWorldCorners()[0].y, 100);
  EXPECT_FLOAT_EQ(scroll->normalizedPosition().y, 0);
}

TEST(Slider, PressAndDragSetTheValueAlongItsRectangle) {
  UiWorld ui;
  RectTransform* bar = ui.Place("Bar", 100, 100, 400, 20);
  bar->gameObject()->AddComponent<Image>();
  RectTransform* fill = UiWorld::Place(bar->gameObject(), "Fill", 0, 0, 0, 0);
  fill->SetAnchorMax({0, 1});
  auto* slider = bar->gameObject()->AddComponent<Slider>();
  slider->minValue = 0;
  slider->maxValue = 10;
  slider->wholeNumbers = true;
  std::vector<float> values;
  slider->onValueChanged().AddListener([&](float v) { values.push_back(v); });
  // (200 - 100) / 400 is 0.25 of the range 0 to 10; the tie at 2.5 goes up to 3.
  ui.events().PointerDown({200, 110});  // a quarter: 2.5, rounded
  EXPECT_FLOAT_EQ(slider->value(), 3);
  ui.events().PointerMove({400, 110});
  ui.events().PointerMove({600, 110});  // beyond the end: the maximum
  ui.events().PointerUp({600, 110});
  EXPECT_FLOAT_EQ(slider->value(), 10);
  EXPECT_EQ(values.back(), 10);
  // NaN must not stick as the value; it ends as 0, which is also minValue here.
  slider->SetValue(std::nanf(""));
  EXPECT_FLOAT_EQ(slider->value(), 0);
}

TEST(InputField, ClickOpensTheKeyboardAndTheEditEndsOnce) {
  UiWorld ui;
  RectTransform* box = ui.Place("Name", 100, 100, 300, 40);
  box->gameObject()->AddComponent<Image>();
  GameObject* labelObject = GameObject::Create("Text", box->gameObject());
  labelObject->AddComponent<RectTransform>();
  auto* label = labelObject->AddComponent<Text>();
  auto* field = box->gameObject()->AddComponent<InputField>();
  field->characterLimit = 4;
  field->SetText("ab");
  std::vector<std::string> ended;
  field->onEndEdit().AddListener([&](std::string t) { ended.push_back(t); });
  ui.events().Click({150, 110});
  auto keyboard = TouchScreenKeyboard::Current();
  ASSERT_TRUE(keyboard);
  EXPECT_EQ(keyboard->text(), "ab");
  // The limit of 4 counts characters, not bytes: two letters and two three-byte characters fit,
  // and xyz is dropped.
  keyboard->Type("字母xyz");
  ui.Frames(1);
  EXPECT_EQ(field->text(), "ab字母");
  keyboard->Finish();
  // Two frames, so that a second end event on the later one would show up in the list.
  ui.Frames(2);
  EXPECT_EQ(ended, std::vector<std::string>{"ab字母"});
  EXPECT_FALSE(field->isFocused());
  (void)label;
}

}  // namespace
}  // namespace quill::engine::ui
