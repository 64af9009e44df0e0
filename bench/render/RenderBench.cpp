// Drawing headless with OpenGL ES on the machine's driver (llvmpipe in CI), at 1280 x 720,
// each frame waited for to the end (glFinish), each figure against a baseline in the same
// run:
// - the sample's lobby, started as `quill run` starts it, and a lobby of our own (300
//   images, 50 texts, 3 masks): our renderer against a bare GL program replaying the same
//   frame's buffers with the same textures, and against the same triangles and pictures
//   through SDL's software renderer, the path every frame took before;
// - a room of 500 skinned fish with the entity shader: our renderer (draw items, sorting,
//   GPU skinning) against a bare GL program making the same calls;
// - text with more glyphs than a glyph page holds: how many glyphs a frame rasterizes
//   that the frame before drew (the target is none).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "Replays.h"
#include "SampleLobby.h"
#include "SkinnedRoom.h"
#include "common/RatioReporter.h"
#include "engine/Engine.h"
#include "engine/frame/ManualClock.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/Mask.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "render/Renderer.h"

namespace quill {
namespace {

using engine::Color;

// The sum of the frame's pixels, so that a baseline is seen to draw what ours does.
double PixelSum(render::Renderer& renderer) {
  glBindFramebuffer(GL_READ_FRAMEBUFFER, renderer.targetFramebuffer());
  std::vector<std::uint8_t> px(1280 * 720 * 4);
  glReadPixels(0, 0, 1280, 720, GL_RGBA, GL_UNSIGNED_BYTE, px.data());
  double sum = 0;
  for (std::size_t i = 0; i < px.size(); i += 4) sum += px[i] + px[i + 1] + px[i + 2];
  return sum;
}

void Frames(benchmark::State& state) {
  state.counters["fps"] =
      benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

// Our whole frame, as a screenshot or the scripts' capture asks for it but for the read.
void OurFrame(render::Renderer& renderer) {
  renderer.DrawFrame();
  glFinish();
}

// Builds scenes, draws them through the engine's renderer and times a frame against a replay of
// the same batches. Each benchmark makes its own Scene, fills it with BuildLobby or BuildText and
// draws one untimed frame first. The straight versions then record the batches of a second frame
// and hand them to SDL directly, so the gap between the two is the work done before SDL gets the
// triangles. Objects, labels and recorded textures are held by raw pointer and used only while
// their Scene is alive.
std::shared_ptr<engine::Sprite> SolidSprite(const std::string& name, Color c) {
  auto t = std::make_shared<engine::Texture>();
  t->name = name;
  t->width = t->height = 64;
  t->rgba.resize(64 * 64 * 4);
  for (std::size_t i = 0; i < t->rgba.size(); i += 4) {
    t->rgba[i] = Color::ToByte(c.r);
    t->rgba[i + 1] = Color::ToByte(c.g);
    t->rgba[i + 2] = Color::ToByte(c.b);
    // Opaque, whatever alpha the colour carries.
    t->rgba[i + 3] = 255;
  }
  auto s = std::make_shared<engine::Sprite>();
  s->name = name;
  s->texture = t;
  s->rect = {0, 0, 64, 64};
  // 16 pixels on each side leave a 32 x 32 middle for the images that are set to Sliced.
  s->border = {16, 16, 16, 16};
  return s;
}

struct Scene {
  Scene() : world(std::make_unique<engine::ManualClock>(1.0 / 30)) {
    world.SetScreenSize(1280, 720);
    canvas = engine::GameObject::Create("Canvas");
    canvas->AddComponent<engine::ui::RectTransform>();
    canvas->AddComponent<engine::ui::Canvas>();
    renderer.AttachFrameBuffer();
  }
  engine::ui::RectTransform* Place(engine::GameObject* parent, float x, float y, float w, float h) {
    auto* o = engine::GameObject::Create("G", parent);
    auto* r = o->AddComponent<engine::ui::RectTransform>();
    r->SetAnchorMin({0, 0});
    r->SetAnchorMax({0, 0});
    r->SetPivot({0, 0});
    r->SetSizeDelta({w, h});
    r->SetAnchoredPosition({x, y});
    return r;
  }
  engine::ui::Text* AddText(engine::GameObject* parent, float x, float y, float w, float h,
                            const std::string& text, int size) {
    auto* t = Place(parent, x, y, w, h)->gameObject()->AddComponent<engine::ui::Text>();
    t->SetText(text);
    t->SetFontSize(size);
    return t;
  }
  engine::World world;
  engine::GameObject* canvas;
  render::Renderer renderer;
};

// Three panels with masks, each holding a grid of sliced item frames with labels; the
// rest of the 300 images are the background, buttons and icons around them.
void BuildLobby(Scene& s) {
  const auto frame = SolidSprite("frame", {0.3f, 0.5f, 0.8f});
  const auto icon = SolidSprite("icon", {0.9f, 0.7f, 0.2f});
  const auto button = SolidSprite("button", {0.2f, 0.7f, 0.4f});
  auto* back = s.Place(s.canvas, 0, 0, 1280, 720)->gameObject()->AddComponent<engine::ui::Image>();
  back->SetColor({0.1f, 0.12f, 0.16f, 1});
  int images = 1, texts = 0;
  for (int p = 0; p < 3; ++p) {
    engine::ui::RectTransform* panel = s.Place(s.canvas, 40.0f + p * 410, 120, 380, 520);
    panel->gameObject()->AddComponent<engine::ui::Mask>();
    auto* bg = panel->gameObject()->AddComponent<engine::ui::Image>();
    bg->SetSprite(frame);
    bg->SetType(engine::ui::Image::Type::Sliced);
    ++images;
    for (int i = 0; i < 40; ++i) {
      const float x = 10.0f + (i % 4) * 92, y = 10.0f + (i / 4) * 60;
      auto* cell = s.Place(panel->gameObject(), x, y, 84, 52)->gameObject();
      auto* im = cell->AddComponent<engine::ui::Image>();
      im->SetSprite(frame);
      im->SetType(engine::ui::Image::Type::Sliced);
      auto* ic = s.Place(cell, 4, 4, 44, 44)->gameObject()->AddComponent<engine::ui::Image>();
      ic->SetSprite(icon);
      images += 2;
      if (i % 3 == 0 && texts < 40) {
        s.AddText(cell, 48, 4, 36, 44, "x" + std::to_string(i), 16);
        ++texts;
      }
    }
  }
  for (; images < 300; ++images) {
    const int k = images;
    auto* im = s.Place(s.canvas, static_cast<float>((k * 37) % 1200), 20.0f + (k % 3) * 30, 60, 24)
                   ->gameObject()
                   ->AddComponent<engine::ui::Image>();
    im->SetSprite(button);
  }
  for (; texts < 50; ++texts)
    s.AddText(s.canvas, 20.0f + (texts % 10) * 120, 660, 110, 40, "大厅 Lobby", 20);
}

// The frame the renderer draws, recorded once warm.
render::UIRecord Record(render::Renderer& renderer) {
  renderer.DrawFrame();
  render::UIRecord record;
  renderer.RecordUI(&record);
  renderer.DrawFrame();
  renderer.RecordUI(nullptr);
  return record;
}

// Which lobby a benchmark draws: 0 the sample's, 1 ours.
struct Lobby {
  explicit Lobby(int which) {
    if (which == 0) {
      sample = std::make_unique<bench::SampleLobby>();
      std::string error;
      if (!sample->Start(error)) failure = error;
      renderer = std::make_unique<render::Renderer>();
      if (!renderer->AttachFrameBuffer()) failure = "no GL context";
    } else {
      scene = std::make_unique<Scene>();
      BuildLobby(*scene);
    }
  }
  render::Renderer& r() { return renderer ? *renderer : scene->renderer; }
  std::unique_ptr<bench::SampleLobby> sample;
  std::unique_ptr<render::Renderer> renderer;
  std::unique_ptr<Scene> scene;
  std::string failure;
};

void LobbyOurs(benchmark::State& state) {
  Lobby lobby(static_cast<int>(state.range(0)));
  if (!lobby.failure.empty()) return state.SkipWithError(lobby.failure.c_str());
  OurFrame(lobby.r());  // warm: meshes built, textures and glyphs sent
  for (auto _ : state) OurFrame(lobby.r());
  state.counters["drawCalls"] = lobby.r().lastStats().drawCalls;
  state.counters["graphics"] = lobby.r().lastStats().graphics;
  state.counters["pixelSum"] = PixelSum(lobby.r());
  Frames(state);
}

void LobbyBareGl(benchmark::State& state) {
  Lobby lobby(static_cast<int>(state.range(0)));
  if (!lobby.failure.empty()) return state.SkipWithError(lobby.failure.c_str());
  const render::UIRecord record = Record(lobby.r());
  bench::BareGlReplay bare(lobby.r());
  for (auto _ : state) bare.Frame(record, 1280, 720);
  state.counters["drawCalls"] = static_cast<double>(record.calls.size());
  state.counters["pixelSum"] = PixelSum(lobby.r());
  Frames(state);
}

void LobbySdl(benchmark::State& state) {
  Lobby lobby(static_cast<int>(state.range(0)));
  if (!lobby.failure.empty()) return state.SkipWithError(lobby.failure.c_str());
  const render::UIRecord record = Record(lobby.r());
  bench::SdlSoftwareReplay sdl(lobby.r(), record, 1280, 720);
  for (auto _ : state) sdl.Frame();
  Frames(state);
}

struct Room {
  Room() {
    room.AddCamera();
    room.Animate(0);
    source =
        scene.renderer.AddItemSource([this](std::vector<render::DrawItem>& items,
                                            std::size_t count) { return room.Fill(items, count); });
  }
  Scene scene;
  bench::SkinnedRoom room;
  int source = 0;
};

void RoomOurs(benchmark::State& state) {
  Room r;
  OurFrame(r.scene.renderer);
  float t = 0;
  for (auto _ : state) {
    r.room.Animate(t += 1.0f / 30);
    OurFrame(r.scene.renderer);
  }
  state.counters["drawCalls"] = r.scene.renderer.lastStats().drawCalls;
  Frames(state);
}

void RoomBareGl(benchmark::State& state) {
  Room r;
  OurFrame(r.scene.renderer);  // the program, mesh and texture made
  bench::SkinnedRoom::Bare bare(r.room, r.scene.renderer);
  float t = 0;
  for (auto _ : state) {
    r.room.Animate(t += 1.0f / 30);
    bare.Frame();
  }
  Frames(state);
}

// 700 different characters of 48 pixels: two glyph pages' worth, every frame.
std::uint64_t rasterizedAgain = ~std::uint64_t{0};
void GlyphsPastOnePage(benchmark::State& state) {
  Scene s;
  std::string text;
  for (char32_t c = 0x4E00; c < 0x4E00 + 700; ++c) {
    text += static_cast<char>(0xE0 | (c >> 12));
    text += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    text += static_cast<char>(0x80 | (c & 0x3F));
  }
  s.world.SetScreenSize(1600, 1600);
  auto* label = s.AddText(s.canvas, 0, 0, 1600, 1600, text, 48);
  (void)label;
  OurFrame(s.renderer);
  const std::uint64_t before = s.renderer.glyphs().rasterized();
  std::int64_t frames = 0;
  for (auto _ : state) {
    OurFrame(s.renderer);
    ++frames;
  }
  rasterizedAgain = s.renderer.glyphs().rasterized() - before;
  state.counters["pages"] = static_cast<double>(s.renderer.glyphs().pageCount());
  state.counters["rasterizedPerFrame"] =
      frames ? static_cast<double>(rasterizedAgain) / static_cast<double>(frames) : 0;
  Frames(state);
}

BENCHMARK(LobbyOurs)
    ->Name("Render/SampleLobby")
    ->Arg(0)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(LobbyBareGl)
    ->Name("Render/SampleLobbyBareGl")
    ->Arg(0)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(LobbySdl)
    ->Name("Render/SampleLobbySdlSoftware")
    ->Arg(0)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(LobbyOurs)->Name("Render/Lobby300")->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(LobbyBareGl)
    ->Name("Render/Lobby300BareGl")
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(LobbySdl)
    ->Name("Render/Lobby300SdlSoftware")
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(RoomOurs)->Name("Render/Room500Skinned")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(RoomBareGl)
    ->Name("Render/Room500SkinnedBareGl")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(GlyphsPastOnePage)
    ->Name("Render/GlyphsPastOnePage")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace
}  // namespace quill

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  quill::bench::RatioReporter reporter({
      {"sample's lobby at 1280x720 / bare GL replaying the same buffers and textures",
       "Render/SampleLobby/0/real_time", "Render/SampleLobbyBareGl/0/real_time", "1.2x or less"},
      {"sample's lobby: the same triangles through SDL's software renderer / ours (how many "
       "times faster)",
       "Render/SampleLobbySdlSoftware/0/real_time", "Render/SampleLobby/0/real_time", "5x or more"},
      {"lobby of 300 images, 50 texts, 3 masks / bare GL replay", "Render/Lobby300/1/real_time",
       "Render/Lobby300BareGl/1/real_time", "1.2x or less"},
      {"lobby of 300 images: SDL's software renderer / ours (how many times faster)",
       "Render/Lobby300SdlSoftware/1/real_time", "Render/Lobby300/1/real_time", "5x or more"},
      {"room of 500 skinned fish / bare GL making the same calls",
       "Render/Room500Skinned/real_time", "Render/Room500SkinnedBareGl/real_time", "1.2x or less"},
  });
  benchmark::RunSpecifiedBenchmarks(&reporter);
  reporter.PrintRatios();
  if (quill::rasterizedAgain != ~std::uint64_t{0})
    std::printf(
        "glyphs past one atlas page: %llu glyphs rasterized again over the frames "
        "measured (target: 0)\n",
        static_cast<unsigned long long>(quill::rasterizedAgain));
  benchmark::Shutdown();
  return 0;
}
