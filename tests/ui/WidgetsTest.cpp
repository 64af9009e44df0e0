// The small widgets and adaptation pieces.
#include "UiHost.h"
#include "engine/scene/Transform.h"
#include "engine/ui/Button.h"
#include "engine/ui/Gestures.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/TouchScreenKeyboard.h"
#include "ui/ContentSizeFitterMax.h"
#include "ui/EmptyRaycast.h"
#include "ui/EventTriggerListener.h"
#include "ui/NetTouchScreenKeyboard.h"
#include "ui/ScreenRatioInfo.h"
#include "ui/ToggleSetActive.h"
#include "ui/UIBackGroundSet.h"
#include "ui/UICompatibility.h"

namespace quill::testing {
namespace {

using engine::GameObject;
using engine::ui::RectTransform;

class WidgetsTest : public UiHost {
 protected:
  GameObject* Layer() { return GameObject::Find("Canvas/Main/WindowUI"); }
  // The box keeps its default anchors and sits in the middle of the layer, so a click at {640,
  // 360} on the 1280 x 720 screen lands on it.
  engine::ui::RectTransform* Box(const std::string& name, float w, float h) {
    auto* rect = GameObject::Create(name, Layer())->AddComponent<RectTransform>();
    rect->SetSizeDelta({w, h});
    return rect;
  }
  // The texture carries dimensions but no pixels, which is enough for layout. The sprite's rect
  // spans the whole texture, so its preferred size is w x h.
  static std::shared_ptr<engine::Sprite> SpriteOf(int w, int h) {
    auto texture = std::make_shared<engine::Texture>();
    texture->width = w;
    texture->height = h;
    auto sprite = std::make_shared<engine::Sprite>();
    sprite->name = "bg";
    sprite->texture = texture;
    sprite->rect = {0, 0, static_cast<float>(w), static_cast<float>(h)};
    return sprite;
  }
};

// Each component gets the value that should hide its object: false for the plain one, true for the
// inverted one.
TEST_F(WidgetsTest, ToggleSetActiveFollowsTheToggleUnlessInverted) {
  auto* plain = Box("Plain", 10, 10)->gameObject()->AddComponent<ui::ToggleSetActive>();
  auto* inverted = Box("Inverted", 10, 10)->gameObject()->AddComponent<ui::ToggleSetActive>();
  inverted->InvertValue = true;
  plain->OnToggleChange(false);
  inverted->OnToggleChange(true);
  EXPECT_FALSE(plain->gameObject()->activeSelf());
  EXPECT_FALSE(inverted->gameObject()->activeSelf());
  // The object is inactive by now, so the message has to reach a component on a hidden object, and
  // the text "true" has to arrive as a bool.
  plain->InvokeMessage("OnToggleChange", "true");  // as a template binding calls it
  EXPECT_TRUE(plain->gameObject()->activeSelf());
}

TEST_F(WidgetsTest, EventTriggerListenerGetAddsOnceAndForwardsEvents) {
  engine::ui::RectTransform* rect = Box("Area", 200, 200);
  // The bare rectangle has no graphic of its own; this one gives the pointer something to hit
  // without drawing.
  rect->gameObject()->AddComponent<ui::EmptyRaycast>();
  ui::EventTriggerListener* listener = ui::EventTriggerListener::Get(rect->gameObject());
  // A second Get must return the existing listener. A duplicate component would split the handlers
  // between two objects.
  EXPECT_EQ(ui::EventTriggerListener::Get(rect->gameObject()), listener);
  EXPECT_EQ(rect->gameObject()->GetComponents<ui::EventTriggerListener>().size(), 1u);
  std::vector<std::string> seen;
  listener->onDown = [&](engine::ui::PointerEventData*) { seen.push_back("down"); };
  listener->onClick = [&](engine::ui::PointerEventData* e) {
    seen.push_back("click at " + std::to_string(static_cast<int>(e->position.x)));
  };
  listener->onSelect = [&](engine::ui::BaseEventData*) { seen.push_back("select"); };
  listener->onUpdateSelect = [&](engine::ui::BaseEventData*) { seen.push_back("update"); };
  events().Click({640, 360});
  // One frame runs so that the per-frame call to the selected object can arrive. With a single
  // step exactly one "update" is expected, after the three events of the click itself.
  Step();
  EXPECT_EQ(seen, (std::vector<std::string>{"select", "down", "click at 640", "update"}));
}

TEST_F(WidgetsTest, EmptyRaycastDrawsNothingAndBlocksWhatLiesUnder) {
  engine::ui::RectTransform* under = Box("Under", 100, 100);
  under->gameObject()->AddComponent<engine::ui::Image>();
  auto* button = under->gameObject()->AddComponent<engine::ui::Button>();
  int clicks = 0;
  button->onClick().AddListener([&] { ++clicks; });
  // Created after the button in the same layer, the veil lies on top of it, and at 1280 x 720 it
  // covers the whole canvas. The click therefore stops at the veil, although the veil has no
  // vertices.
  auto* veil = Box("Veil", 1280, 720)->gameObject()->AddComponent<ui::EmptyRaycast>();
  EXPECT_EQ(veil->mesh().vertexCount(), 0u);
  events().Click({640, 360});
  EXPECT_EQ(clicks, 0);
  // Disabling the component alone, with its object still active, must be enough to let the next
  // click through to the button.
  veil->SetEnabled(false);
  events().Click({640, 360});
  EXPECT_EQ(clicks, 1);
}

// The limit counts characters, not bytes: each of the five Chinese characters takes three bytes in
// UTF-8, so a limit of 3 keeps nine bytes, where a byte count would keep only the first character.
// A limit of 0 means an empty result, not an unlimited one.
TEST_F(WidgetsTest, KeyboardResultIsCutToTheLengthInCharacters) {
  struct Case {
    int length;
    std::string typed, expected;
  } cases[] = {{5, "abcdefgh", "abcde"}, {5, "", ""}, {3, "一二三四五", "一二三"}, {0, "abc", ""}};
  for (const Case& c : cases) {
    engine::ui::RectTransform* rect = Box("Name", 200, 40);
    auto* label = rect->gameObject()->AddComponent<engine::ui::Text>();
    auto* edit = rect->gameObject()->AddComponent<ui::NetTouchScreenKeyboard>();
    std::vector<std::string> results;
    edit->OnKeyboard(label, "old", c.length, [&](std::string s) { results.push_back(s); });
    auto keyboard = engine::ui::TouchScreenKeyboard::Current();
    ASSERT_TRUE(keyboard);
    EXPECT_EQ(keyboard->text(), "old");
    keyboard->SetText(c.typed);
    // A frame passes with the new text but the keyboard still open. Delivering here would hand the
    // caller half-typed input.
    Step();
    EXPECT_TRUE(results.empty());  // not finished yet
    keyboard->Finish();
    // Two frames run after finishing, so a result delivered again on the second one would show up
    // as an extra entry in results.
    Step(2);
    EXPECT_EQ(label->text(), c.expected);
    EXPECT_EQ(results, std::vector<std::string>{c.expected});
    // Destroyed at once, so the next case starts with a new box and a new keyboard component.
    engine::DestroyImmediate(rect->gameObject());
  }
}

TEST_F(WidgetsTest, AKeyboardResultForADestroyedLabelIsNotDelivered) {
  engine::ui::RectTransform* rect = Box("Name", 200, 40);
  // The label sits on a child object so that it can be destroyed while the keyboard component
  // lives on and still sees the keyboard finish. The callback must then be dropped, because its
  // target is gone.
  GameObject* labelObject = GameObject::Create("Label", rect->gameObject());
  auto* label = labelObject->AddComponent<engine::ui::Text>();
  auto* edit = rect->gameObject()->AddComponent<ui::NetTouchScreenKeyboard>();
  int delivered = 0;
  edit->OnKeyboard(label, "", 5, [&](std::string) { ++delivered; });
  engine::DestroyImmediate(labelObject);
  engine::ui::TouchScreenKeyboard::Current()->Finish();
  Step(2);
  EXPECT_EQ(delivered, 0);
}

// The maximum acts as a cap, not as a fixed size: with 300, content of 450 becomes 300 but content
// of 200 stays 200. A maximum of 0 means no cap, so 450 stays 450. The unconstrained mode ignores
// the cap as well.
TEST_F(WidgetsTest, ContentSizeFitterMaxBoundsThePreferredSize) {
  struct Case {
    engine::ui::ContentSizeFitter::FitMode mode;
    float max;
    int content;
    float expected;
  } cases[] = {
      {engine::ui::ContentSizeFitter::FitMode::PreferredSize, 300, 450, 300},
      {engine::ui::ContentSizeFitter::FitMode::PreferredSize, 300, 200, 200},
      {engine::ui::ContentSizeFitter::FitMode::PreferredSize, 0, 450, 450},
      {engine::ui::ContentSizeFitter::FitMode::Unconstrained, 300, 450, 450},
  };
  for (const Case& c : cases) {
    engine::ui::RectTransform* rect = Box("Fit", 10, 10);
    // The image's preferred width is that of its sprite, so c.content sets the width that the
    // fitter starts from.
    rect->gameObject()->AddComponent<engine::ui::Image>()->SetSprite(SpriteOf(c.content, 30));
    auto* fitter = rect->gameObject()->AddComponent<ui::ContentSizeFitterMax>();
    fitter->horizontalFit = c.mode;
    fitter->SetMaxWidth(c.max);
    fitter->Apply();
    // The unconstrained mode leaves the rectangle alone but still reports the preferred size.
    float width = c.mode == engine::ui::ContentSizeFitter::FitMode::Unconstrained
                      ? fitter->SizeFor(0, c.mode)
                      : rect->size().x;
    EXPECT_FLOAT_EQ(width, c.expected) << c.max << " " << c.content;
    engine::DestroyImmediate(rect->gameObject());
  }
}

// The sprite is scaled by the larger of the two ratios, so it covers both sides. For 2048 x 1024
// on 1280 x 720 these are 0.625 and 0.703; the second gives 1440 x 720, while the first would
// leave the height at 640. For 1024 x 1024 the width decides: 1.25 gives 1280 x 1280. Without a
// sprite, or with JustFullScreen, the rectangle takes the canvas size whatever the picture's
// proportions.
TEST_F(WidgetsTest, BackgroundsCoverTheCanvasWithoutDistortion) {
  // Run first, so the canvas figures are in place before a background is created.
  ui::ScreenRatioInfo::Set();  // 1280 x 720: canvas 1280 x 720, ratio 1.7778
  struct Case {
    int w, h;
    bool hasSprite, justFullScreen;
    float width, height;
  } cases[] = {
      {2048, 1024, true, false, 1440, 720},
      {1024, 1024, true, false, 1280, 1280},
      {2048, 1024, false, false, 1280, 720},
      {2048, 1024, true, true, 1280, 720},
  };
  for (const Case& c : cases) {
    GameObject* o = GameObject::Create("Bg", Layer());
    auto* rect = o->AddComponent<engine::ui::RectTransform>();
    auto* image = o->AddComponent<engine::ui::Image>();
    if (c.hasSprite) image->SetSprite(SpriteOf(c.w, c.h));
    // The object is inactive while the component is added, which holds back its start-up until
    // JustFullScreen has been set. On an active object the component would wake inside
    // AddComponent and see the default value.
    o->SetActive(false);
    auto* bg = o->AddComponent<ui::UIBackGroundSet>();
    bg->JustFullScreen = c.justFullScreen;
    o->SetActive(true);  // created now, as a template's copy would be
    EXPECT_FLOAT_EQ(rect->size().x, c.width) << c.w << "x" << c.h;
    EXPECT_FLOAT_EQ(rect->size().y, c.height) << c.w << "x" << c.h;
    engine::DestroyImmediate(o);
  }
  // With no image to size, the component removes itself. The step gives a deferred destruction
  // time to take effect before the lookup.
  GameObject* bare = GameObject::Create("NoImage", Layer());
  bare->AddComponent<ui::UIBackGroundSet>();
  Step();
  EXPECT_EQ(bare->GetComponent<ui::UIBackGroundSet>(), nullptr);
}

TEST_F(WidgetsTest, TheGestureSwitchDecidesWhetherGesturesOverUiCount) {
  // Centred at 400 x 400, the panel spans x 440 to 840 and y 160 to 560. The click at {100, 100}
  // misses it, while the drags start on it.
  Box("Panel", 400, 400)->gameObject()->AddComponent<engine::ui::Image>();
  auto& gestures = engine::ui::Gestures::Instance();
  events().Click({100, 100});             // away from the UI: a tap
  events().Drag({640, 360}, {900, 360});  // over the UI: ignored
  ASSERT_EQ(gestures.recognised().size(), 1u);
  EXPECT_EQ(gestures.recognised()[0].kind, engine::ui::Gesture::Kind::Tap);
  auto* compat = Box("Compat", 1, 1)->gameObject()->AddComponent<ui::UICompatibility>();
  compat->InvokeMessage("SetCompatibility", "true");
  // The same drag as before, now counted. The list still holds the earlier tap, so the swipe is
  // its second entry.
  events().Drag({640, 360}, {900, 360});
  ASSERT_EQ(gestures.recognised().size(), 2u);
  EXPECT_EQ(gestures.recognised()[1].kind, engine::ui::Gesture::Kind::Swipe);
}

}  // namespace
}  // namespace quill::testing
