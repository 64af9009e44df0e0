// The UI's costs against plain code doing the same work: routing clicks by hit test over
// a canvas of 1,000 graphics against a loop over the same rectangles; 1,000 tweens a
// frame against a loop doing the same interpolation; opening and closing a window from a
// 50-object template against instantiating and destroying the template bare.
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <random>

#include "common/RatioReporter.h"
#include "engine/Engine.h"
#include "engine/assets/TemplateAsset.h"
#include "engine/frame/ManualClock.h"
#include "engine/templates/Instantiate.h"
#include "engine/tween/TweenManager.h"
#include "engine/tween/Tweens.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "resources/ResourceMgr.h"
#include "ui/UIWindowBehaviour.h"
#include "ui/WindowMgr.h"

namespace {

using namespace quill;
using engine::GameObject;
using engine::Vector2;
using quill::engine::ui::RectTransform;

// The grid in FillGrid is 40 columns wide, so 1,000 graphics make 25 rows; another count changes
// how far down the 720-pixel screen the buttons reach.
constexpr int kGraphics = 1000;
constexpr int kClicks = 10000;
constexpr int kTweens = 1000;

// The world member is complete before the constructor body runs, which matters because
// GameObject::Create is given no world. Each benchmark builds its Screen first for the same
// reason, before it makes objects or asks for an Instance().
struct Screen {
  engine::World world{std::make_unique<engine::ManualClock>(1.0 / 60)};
  GameObject* canvas;
  Screen() {
    world.log().SetStderrLevel(engine::LogLevel::Off);
    canvas = GameObject::Create("Canvas");
    canvas->AddComponent<quill::engine::ui::RectTransform>();
    canvas->AddComponent<quill::engine::ui::Canvas>();
  }
  // Both anchors and the pivot sit at (0, 0), so x, y, w and h describe the rectangle directly,
  // without any share of the parent's size. FillGrid relies on this when it records the same four
  // numbers for the plain loop.
  quill::engine::ui::RectTransform* Place(GameObject* parent, const std::string& name, float x,
                                          float y, float w, float h) {
    auto* r = GameObject::Create(name, parent)->AddComponent<RectTransform>();
    r->SetAnchorMin({0, 0});
    r->SetAnchorMax({0, 0});
    r->SetPivot({0, 0});
    r->SetSizeDelta({w, h});
    r->SetAnchoredPosition({x, y});
    return r;
  }
};

// A 40 x 25 grid of buttons, 32 x 28 pixels each, over the 1280 x 720 screen.
std::vector<engine::Rect> FillGrid(Screen& s) {
  std::vector<engine::Rect> rects;
  for (int i = 0; i < kGraphics; ++i) {
    // Cells are 32 by 28.8 pixels (1280 / 40 and 720 / 25) and buttons 30 by 26, so the buttons
    // never overlap and narrow gaps remain between them. The row is an integer division: i = 41
    // gives column 1, row 1, hence x = 32, y = 28.8.
    float x = static_cast<float>(i % 40) * 32, y = static_cast<float>(i / 40) * 28.8f;
    quill::engine::ui::RectTransform* r = s.Place(s.canvas, "B", x, y, 30, 26);
    r->gameObject()->AddComponent<quill::engine::ui::Image>();
    r->gameObject()->AddComponent<quill::engine::ui::Button>();
    // Kept in creation order, which PlainRectLoop needs in order to search from the last graphic
    // to the first.
    rects.push_back({x, y, 30, 26});
  }
  return rects;
}

std::vector<Vector2> Points() {
  // The fixed seed gives the three click benchmarks the same 10,000 points, so their times can be
  // compared. The braces below also fix the order of the draws: x comes before y.
  std::mt19937 random(7);
  std::uniform_real_distribution<float> x(0, 1280), y(0, 720);
  std::vector<Vector2> points(kClicks);
  for (auto& p : points) p = {x(random), y(random)};
  return points;
}

// One iteration is the whole batch of 10,000 clicks, and no frame is stepped between them, so the
// time is that of EventSystem's routing without a frame loop.
void RouteClicks(benchmark::State& state) {
  Screen s;
  FillGrid(s);
  auto points = Points();
  quill::engine::ui::EventSystem& events = quill::engine::ui::EventSystem::Instance();
  for (auto _ : state) {
    for (Vector2 p : points) events.Click(p);
  }
}

// The hit test alone: what the routing does twice per click (press and release).
void HitTest(benchmark::State& state) {
  Screen s;
  FillGrid(s);
  auto points = Points();
  quill::engine::ui::UIDrawList& list = quill::engine::ui::EventSystem::Instance().drawList();
  for (auto _ : state) {
    std::size_t hits = 0;
    // The comparison adds 1 for a point on a graphic and 0 for a point in a gap. The sum goes to
    // DoNotOptimize so that the compiler can't drop the tests as unused.
    for (Vector2 p : points) hits += list.HitTest(p) != nullptr;
    benchmark::DoNotOptimize(hits);
  }
}

// Builds the same screen as the other two, but searches the bare rectangles.
void PlainRectLoop(benchmark::State& state) {
  Screen s;
  std::vector<engine::Rect> rects = FillGrid(s);
  auto points = Points();
  for (auto _ : state) {
    std::size_t hits = 0;
    for (Vector2 p : points) {
      // Searches backwards because a later graphic lies over an earlier one, so the first match is
      // the topmost. The cost depends on the point: button 999 is found at the first test, button
      // 0 at the thousandth, and a point in a gap costs the full 1,000.
      for (auto it = rects.rbegin(); it != rects.rend(); ++it) {
        if (it->Contains(p)) {
          ++hits;
          break;
        }
      }
    }
    benchmark::DoNotOptimize(hits);
  }
}

// The tweens run for 1e6 seconds, so at 1/60 second a step they would need some 60 million steps
// to end, and the count stays at 1,000 while timing. Only the manager is stepped, which keeps the
// rest of a frame out of the figure.
void Tweens(benchmark::State& state) {
  Screen s;
  for (int i = 0; i < kTweens; ++i)
    engine::tween::LocalMoveX(*GameObject::Create("T")->transform(), 100, 1e6f);
  auto& manager = quill::engine::tween::TweenManager::Instance();
  for (auto _ : state) manager.Step(1.0f / 60, 1.0f / 60);
}

void PlainInterpolation(benchmark::State& state) {
  Screen s;
  std::vector<engine::Transform*> targets;
  for (int i = 0; i < kTweens; ++i) targets.push_back(GameObject::Create("T")->transform());
  // These hold per target what a tween has to remember: the time run so far and the starting x.
  std::vector<float> elapsed(kTweens, 0), start(kTweens, 0);
  for (auto _ : state) {
    for (int i = 0; i < kTweens; ++i) {
      elapsed[i] += 1.0f / 60;
      float t = std::min(1.0f, elapsed[i] / 1e6f);
      // Quadratic ease-out: fast at first, slowing towards the end. Halfway, t = 0.5 gives e = 1 -
      // 0.25 = 0.75, so x is 75 on the way from 0 to 100. The cap on t above keeps x at 100 once
      // the time is up.
      float e = 1 - (1 - t) * (1 - t);
      engine::Vector3 p = targets[i]->localPosition();
      targets[i]->SetLocalPosition({start[i] + (100 - start[i]) * e, p.y, p.z});
    }
  }
}

// A window template of 50 objects written into a scratch app package.
struct WindowScene : Screen {
  // The process id in the name keeps two runs at the same time out of each other's folder.
  std::filesystem::path root;
  WindowScene() {
    root =
        std::filesystem::temp_directory_path() / ("quill-bench-ui-" + std::to_string(::getpid()));
    std::filesystem::create_directories(root / "Resources" / "UI");
    // Set before anything is loaded, since the template is written below this folder, at
    // Resources/UI/Panel.prefab.json.
    world.application().dataPath = root.string();
    world.application().persistentDataPath = (root / "data").string();
    GameObject* main = Place(canvas, "Main", 0, 0, 1280, 720)->gameObject();
    for (const char* layer :
         {"SceneUI", "WindowUI", "WarningUI", "BannerUI", "NewPlayerTipUI", "LoadingUI"})
      Place(main, layer, 0, 0, 1280, 720);
    std::string children;
    // 49 children and the Panel itself make the 50 objects. The comma goes before each child
    // except the first, so the array stays valid JSON.
    for (int i = 0; i < 49; ++i) {
      children += std::string(i ? "," : "") + R"({"name": "Item", "components": [
        {"type": "RectTransform", "fields": {"sizeDelta": [40, 40]}}, {"type": "Image"}]})";
    }
    // The stream is a temporary, closed at the end of the statement, so the file is complete
    // before a benchmark loads it.
    std::ofstream(root / "Resources" / "UI" / "Panel.prefab.json")
        << R"({"name": "Panel", "components": [{"type": "RectTransform"},
              {"type": "UIWindowBehaviour"}], "children": [)"
        << children << "]}";
  }
  ~WindowScene() { std::filesystem::remove_all(root); }
};

void OpenCloseWindow(benchmark::State& state) {
  WindowScene s;
  quill::ui::WindowMgr& windows = quill::ui::WindowMgr::Instance();
  windows.Close(windows.CreateUIByName("Panel", false)->GUID);  // loads and caches the template
  s.world.loop().Step();
  for (auto _ : state) {
    // The GUID ties the two calls together: the window closed is the one just opened, so windows
    // don't pile up from one iteration to the next.
    windows.Close(windows.CreateUIByName("Panel", false)->GUID);
    s.world.loop().Step();
  }
}

void InstantiateBare(benchmark::State& state) {
  WindowScene s;
  // Loaded ahead of the timed loop, so reading and parsing the file stay out of the figure, as
  // they do in OpenCloseWindow.
  auto* asset = quill::resources::ResourceMgr::Instance().LoadAsset<engine::TemplateAsset>(
      "UI/Panel", "Panel");
  // Without the return, the loop would go on to use a null asset.
  if (!asset) {
    state.SkipWithError("template not loaded");
    return;
  }
  for (auto _ : state) {
    engine::Destroy(engine::Instantiate(asset->value(), nullptr));
    // A frame is timed here as in OpenCloseWindow, so its cost stands on both sides of the ratio.
    s.world.loop().Step();
  }
}

// The names given here must match the strings in main, which pick the two sides of each ratio.
BENCHMARK(RouteClicks)->Name("UI/RouteClicks")->Unit(benchmark::kMillisecond);
BENCHMARK(HitTest)->Name("UI/HitTest")->Unit(benchmark::kMillisecond);
BENCHMARK(PlainRectLoop)->Name("UI/PlainRectLoop")->Unit(benchmark::kMillisecond);
BENCHMARK(Tweens)->Name("UI/Tweens")->Unit(benchmark::kMicrosecond);
BENCHMARK(PlainInterpolation)->Name("UI/PlainInterpolation")->Unit(benchmark::kMicrosecond);
BENCHMARK(OpenCloseWindow)->Name("UI/OpenCloseWindow")->Unit(benchmark::kMicrosecond);
BENCHMARK(InstantiateBare)->Name("UI/InstantiateBare")->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  return quill::bench::RunWithRatios(
      argc, argv,
      {{"10,000 routed clicks over 1,000 graphics / plain loop over the rectangles",
        "UI/RouteClicks", "UI/PlainRectLoop", "3x or less"},
       {"10,000 hit tests over 1,000 graphics / plain loop over the rectangles", "UI/HitTest",
        "UI/PlainRectLoop", "3x or less"},
       {"1,000 tweens per frame / plain interpolation loop", "UI/Tweens", "UI/PlainInterpolation",
        "2x or less"},
       {"open and close a 50-object window / instantiate and destroy it bare", "UI/OpenCloseWindow",
        "UI/InstantiateBare", "none: reported"}});
}
