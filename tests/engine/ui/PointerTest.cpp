/*
 * Drives the event system with synthetic clicks, drags, presses and releases at screen points and
 * checks which objects hear about them. A point is resolved against raycastable graphics, topmost
 * first and clipped by masks, and the event then climbs from the hit object to the nearest
 * ancestor that handles it. Buttons and toggles pass the result on to listeners, or to methods
 * bound by name in a template. Placed rectangles are given by their lower-left corner in pixels,
 * so the expected hits can be worked out from the coordinates.
 */
#include <gtest/gtest.h>

#include "UiFixture.h"
#include "engine/ui/Button.h"
#include "engine/ui/EventHandlers.h"
#include "engine/ui/Mask.h"
#include "engine/ui/Toggle.h"
#include "engine/ui/ToggleGroup.h"

namespace quill::engine::ui {
namespace {

using testing::UiWorld;

// The button covers 100 x 40 from its lower-left corner: at (100, 100) it spans x 100 to 200 and y
// 100 to 140, with (150, 120) in the middle. The Image supplies the graphic that the pointer hits.
Button* MakeButton(UiWorld&, GameObject* parent, const std::string& name, float x, float y) {
  RectTransform* rect = UiWorld::Place(parent, name, x, y, 100, 40);
  rect->gameObject()->AddComponent<Image>();
  return rect->gameObject()->AddComponent<Button>();
}

// Notes every pointer event it gets.
struct Journal : Behaviour,
                 IPointerDownHandler,
                 IPointerUpHandler,
                 IPointerClickHandler,
                 IPointerEnterHandler,
                 IPointerExitHandler,
                 IBeginDragHandler,
                 IDragHandler,
                 IEndDragHandler {
  std::vector<std::string> seen;
  void OnPointerDown(PointerEventData&) override { seen.push_back("down"); }
  void OnPointerUp(PointerEventData&) override { seen.push_back("up"); }
  void OnPointerClick(PointerEventData&) override { seen.push_back("click"); }
  void OnPointerEnter(PointerEventData&) override { seen.push_back("enter"); }
  void OnPointerExit(PointerEventData&) override { seen.push_back("exit"); }
  void OnBeginDrag(PointerEventData&) override { seen.push_back("begin"); }
  void OnDrag(PointerEventData&) override { seen.push_back("drag"); }
  void OnEndDrag(PointerEventData&) override { seen.push_back("end"); }
};

TEST(Pointer, AClickAtAButtonsPlaceRunsItsListeners) {
  UiWorld ui;
  Button* ok = MakeButton(ui, ui.canvasObject, "Ok", 100, 100);
  Button* other = MakeButton(ui, ui.canvasObject, "Other", 300, 100);
  int okClicks = 0, otherClicks = 0;
  ok->onClick().AddListener([&] { ++okClicks; });
  other->onClick().AddListener([&] { ++otherClicks; });
  ui.events().Click({150, 120});
  ui.events().Click({50, 50});  // nothing there
  EXPECT_EQ(okClicks, 1);
  EXPECT_EQ(otherClicks, 0);
  ok->SetInteractable(false);
  ui.events().Click({150, 120});
  EXPECT_EQ(okClicks, 1);
}

TEST(Pointer, AnInvisibleRaycastGraphicOnTopBlocksWhatLiesUnder) {
  UiWorld ui;
  Button* ok = MakeButton(ui, ui.canvasObject, "Ok", 100, 100);
  int clicks = 0;
  ok->onClick().AddListener([&] { ++clicks; });
  // Placed after the button under the same canvas, so it lies on top, and it covers the full
  // screen.
  RectTransform* blocker = ui.Place("Blocker", 0, 0, 1280, 720);
  auto* veil = blocker->gameObject()->AddComponent<Image>();
  veil->SetColor(Color::clear());
  ui.events().Click({150, 120});
  EXPECT_EQ(clicks, 0);
  veil->SetRaycastTarget(false);
  ui.events().Click({150, 120});
  EXPECT_EQ(clicks, 1);
  blocker->gameObject()->SetActive(false);
  EXPECT_TRUE(ui.events().RaycastObject({150, 120}) == ok->gameObject());
}

TEST(Pointer, EventsBubbleToTheFirstHandlingAncestor) {
  UiWorld ui;
  RectTransform* panel = ui.Place("Panel", 0, 0, 500, 500);
  // The panel has no graphic of its own: the icon takes the hit, and the events reach the journal
  // only by bubbling.
  auto* journal = panel->gameObject()->AddComponent<Journal>();
  RectTransform* icon = UiWorld::Place(panel->gameObject(), "Icon", 10, 10, 50, 50);
  icon->gameObject()->AddComponent<Image>();
  ui.events().Click({20, 20});
  // Up comes before click, and the closing exit shows that Click also takes the pointer off the
  // object again.
  EXPECT_EQ(journal->seen, (std::vector<std::string>{"enter", "down", "up", "click", "exit"}));
}

TEST(Pointer, DragsPastTheThresholdAndCancelTheClick) {
  UiWorld ui;
  RectTransform* panel = ui.Place("Panel", 0, 0, 500, 500);
  panel->gameObject()->AddComponent<Image>();
  auto* journal = panel->gameObject()->AddComponent<Journal>();
  ui.events().Drag({100, 100}, {100, 105}, 1);  // under the threshold: still a click
  EXPECT_EQ(journal->seen.back(), "exit");
  EXPECT_NE(std::find(journal->seen.begin(), journal->seen.end(), "click"), journal->seen.end());
  journal->seen.clear();
  ui.events().Drag({100, 100}, {200, 100}, 4);
  // Four steps give four drag events after a single begin. Up precedes end, and no click follows
  // because the drag has taken over the press.
  EXPECT_EQ(journal->seen, (std::vector<std::string>{"enter", "down", "begin", "drag", "drag",
                                                     "drag", "drag", "up", "end", "exit"}));
}

TEST(Pointer, MasksClipHitsAndOverridingCanvasesDrawOnTop) {
  UiWorld ui;
  RectTransform* viewport = ui.Place("Viewport", 0, 0, 100, 100);
  viewport->gameObject()->AddComponent<Mask>();
  Button* inside = MakeButton(ui, viewport->gameObject(), "Row", 50, 50);  // half outside
  int clicks = 0;
  inside->onClick().AddListener([&] { ++clicks; });
  // The row spans x 50 to 150 but the viewport ends at 100, so 120 is on the button yet clipped,
  // while 80 is on the visible part.
  ui.events().Click({120, 60});
  EXPECT_EQ(clicks, 0);
  ui.events().Click({80, 60});
  EXPECT_EQ(clicks, 1);

  // A canvas earlier in the scene that sorts higher is hit first.
  Button* top = MakeButton(ui, ui.canvasObject, "Top", 400, 400);
  Button* under = MakeButton(ui, ui.canvasObject, "Under", 400, 400);
  auto* sorted = top->gameObject()->AddComponent<Canvas>();
  // Without override sorting the nested canvas keeps its place in the hierarchy, so the later
  // sibling wins.
  EXPECT_EQ(ui.events().RaycastObject({420, 420}), under->gameObject());
  sorted->SetOverrideSorting(true);
  sorted->SetSortingOrder(5);
  EXPECT_EQ(ui.events().RaycastObject({420, 420}), top->gameObject());
  // The last entry is drawn on top, so drawing order and hit order agree.
  const auto& entries = ui.events().drawList().entries();
  EXPECT_EQ(entries.back().graphic->gameObject(), top->gameObject());
}

// Receives bound calls by name, as window components do.
struct Receiver : Behaviour {
  QUILL_COMPONENT(Receiver)
  std::vector<std::string> calls;
  Receiver() {
    // Registered in the constructor so that the names are known when Instantiate checks the
    // bindings.
    RegisterMessageHandler("OnClickSureBtn",
                           [this](const std::string&) { calls.push_back("sure"); });
    RegisterMessageHandler("OnToggleChange", [this](const std::string& v) { calls.push_back(v); });
  }
};
// Lets a template create the component from the type name "Receiver".
QUILL_REGISTER_COMPONENT(Receiver);

TEST(Pointer, TemplateBindingsCallMethodsByNameAndMissingOnesAreLogged) {
  UiWorld ui;
  LogCapture log;
  auto parsed = Template::Parse(R"({"name": "Box", "components": [
      {"type": "RectTransform", "fields": {"sizeDelta": [400, 400]}}, {"type": "Receiver"}],
    "children": [
      {"name": "Sure", "components": [
        {"type": "RectTransform", "fields": {"anchoredPosition": [-100, 0], "sizeDelta": [80, 40]}},
        {"type": "Image"}, {"type": "Button", "fields": {"onClick": [{"method": "OnClickSureBtn"}]}}]},
      {"name": "Check", "components": [
        {"type": "RectTransform", "fields": {"anchoredPosition": [100, 0], "sizeDelta": [40, 40]}},
        {"type": "Image"}, {"type": "Toggle", "fields": {"onValueChanged": [{"method": "OnToggleChange"}]}}]},
      {"name": "Broken", "components": [
        {"type": "Button", "fields": {"onClick": [{"method": "NoSuchMethod"}]}}]}]})",
                                "box");
  ASSERT_TRUE(parsed) << parsed.error;
  GameObject* box = Instantiate(*parsed, ui.canvasObject);
  EXPECT_TRUE(log.Contains(LogLevel::Error, "bound to \"NoSuchMethod\""));
  // The box is centred on the 1280 x 720 screen.
  ui.events().Click({640 - 100, 360});
  ui.events().Click({640 + 100, 360});
  ui.events().Click({640 + 100, 360});
  // The toggle starts off, so two clicks send true and then false. The calls reach the Receiver on
  // the parent box although the button and the toggle sit on its children.
  EXPECT_EQ(box->GetComponent<Receiver>()->calls,
            (std::vector<std::string>{"sure", "true", "false"}));
}

TEST(Pointer, ToggleGroupsKeepOneOn) {
  UiWorld ui;
  auto* group = ui.canvasObject->AddComponent<ToggleGroup>();
  std::vector<Toggle*> toggles;
  for (int i = 0; i < 3; ++i) {
    // Toggles are 50 wide and 100 apart, so x 10 falls on the first and x 110 on the second.
    RectTransform* r = ui.Place("T" + std::to_string(i), 100.0f * i, 0, 50, 50);
    r->gameObject()->AddComponent<Image>();
    toggles.push_back(r->gameObject()->AddComponent<Toggle>());
    toggles.back()->SetGroup(group);
  }
  ui.events().Click({10, 10});
  ui.events().Click({110, 10});
  EXPECT_FALSE(toggles[0]->isOn());
  EXPECT_TRUE(toggles[1]->isOn());
  ui.events().Click({110, 10});  // cannot be switched off in its group
  EXPECT_TRUE(toggles[1]->isOn());
  EXPECT_EQ(group->ActiveToggles().size(), 1u);
}

TEST(Pointer, AHandlerThatDestroysItsObjectEndsTheRouteQuietly) {
  UiWorld ui;
  Button* ok = MakeButton(ui, ui.canvasObject, "Ok", 0, 0);
  // The button is gone before its own click has finished, so the event system must not touch it
  // afterwards; the second click finds nothing at that point.
  ok->onClick().AddListener([&] { DestroyImmediate(ok->gameObject()); });
  ui.events().Click({10, 10});
  ui.events().Click({10, 10});
  EXPECT_EQ(ui.events().RaycastObject({10, 10}), nullptr);
}

// Moves its rectangle away when pressed, so the release at the same point lands elsewhere.
struct Dodger : Behaviour, IPointerDownHandler, IPointerClickHandler {
  int clicks = 0;
  void OnPointerDown(PointerEventData&) override {
    // The rectangle then spans x 600 to 700 and y 400 to 440, away from (150, 120) but around
    // (650, 420), where a second press leaves it in place.
    gameObject()->GetComponent<RectTransform>()->SetAnchoredPosition({600, 400});
  }
  void OnPointerClick(PointerEventData&) override { ++clicks; }
};

// The release reuses the press's hit test only while nothing has moved: a press that moves
// the button, hides it or covers it is seen by the release.
TEST(Pointer, AReleaseSeesWhatThePressChanged) {
  UiWorld ui;
  RectTransform* rect = UiWorld::Place(ui.canvasObject, "Dodger", 100, 100, 100, 40);
  rect->gameObject()->AddComponent<Image>();
  auto* dodger = rect->gameObject()->AddComponent<Dodger>();
  ui.events().Click({150, 120});
  EXPECT_EQ(dodger->clicks, 0);   // it was gone from under the pointer
  ui.events().Click({650, 420});  // pressed where it is now: it moves to the same place
  EXPECT_EQ(dodger->clicks, 1);

  Button* ok = MakeButton(ui, ui.canvasObject, "Ok", 100, 200);
  int clicks = 0;
  ok->onClick().AddListener([&] { ++clicks; });
  // Press and release are sent separately so that the scene can change between them.
  ui.events().PointerDown({150, 220});
  // Something raycastable appears on top between the press and the release.
  RectTransform* top = UiWorld::Place(ui.canvasObject, "Cover", 0, 0, 1280, 720);
  top->gameObject()->AddComponent<Image>();
  auto* cover = top->gameObject()->AddComponent<Journal>();
  ui.events().PointerUp({150, 220});
  EXPECT_EQ(clicks, 0);
  EXPECT_TRUE(cover->seen.empty());  // no press began there, so no click either
  Destroy(top->gameObject());
  // Destroy takes effect during a frame, so one has to run before the cover stops blocking the
  // button.
  ui.Frames(1);
  ui.events().Click({150, 220});
  EXPECT_EQ(clicks, 1);
}

}  // namespace
}  // namespace quill::engine::ui
