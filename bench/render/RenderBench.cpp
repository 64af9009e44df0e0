// Drawing with SDL's software renderer at 1280 x 720, each figure against the same
// triangles sent straight to SDL in the same run:
// - a lobby screen (300 images, 50 texts, 3 masks): what our walk of the draw list, the
//   mesh-to-screen mapping and the batching cost on top of SDL's own drawing;
// - 10,000 characters of mixed Chinese and Latin text with a warm glyph cache: what the
//   glyph lookups (and, in the first figure, the text layout) cost on top of the quads.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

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

std::shared_ptr<engine::Sprite> SolidSprite(const std::string& name, Color c) {
  auto t = std::make_shared<engine::Texture>();
  t->name = name;
  t->width = t->height = 64;
  t->rgba.resize(64 * 64 * 4);
  for (std::size_t i = 0; i < t->rgba.size(); i += 4) {
    t->rgba[i] = Color::ToByte(c.r);
    t->rgba[i + 1] = Color::ToByte(c.g);
    t->rgba[i + 2] = Color::ToByte(c.b);
    t->rgba[i + 3] = 255;
  }
  auto s = std::make_shared<engine::Sprite>();
  s->name = name;
  s->texture = t;
  s->rect = {0, 0, 64, 64};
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

// The first `count` characters (UTF-8) of `line` repeated.
std::string FirstCharacters(const std::string& line, int count) {
  auto continuation = [&](std::size_t at) {
    return at < line.size() && (static_cast<unsigned char>(line[at]) & 0xC0) == 0x80;
  };
  std::string out;
  std::size_t at = 0;
  for (int n = 0; n < count; ++n) {
    std::size_t end = at + 1;
    while (continuation(end)) ++end;
    out.append(line, at, end - at);
    at = end % line.size();
  }
  return out;
}

// 10,000 characters: 100 labels of 100 characters, Chinese and Latin mixed.
void BuildText(Scene& s, std::vector<engine::ui::Text*>& labels) {
  const std::string text =
      FirstCharacters("欢迎来到游戏大厅 Welcome to the lobby 金币 +100 钻石 x25 ", 100);
  for (int i = 0; i < 100; ++i) {
    labels.push_back(
        s.AddText(s.canvas, 10.0f + (i % 2) * 640, 10.0f + (i / 2) * 14, 630, 14, text, 12));
    labels.back()->SetHorizontalOverflow(engine::ui::Text::HorizontalOverflow::Overflow);
  }
}

void CountChars(std::vector<engine::ui::Text*>& labels, benchmark::State& state) {
  std::size_t n = 0;
  for (auto* t : labels) n += t->characters().size();
  state.counters["characters"] = static_cast<double>(n);
}

void ReplayStraight(Scene& s, const std::vector<render::RecordedBatch>& batches) {
  SDL_Renderer* r = s.renderer.device()->renderer();
  SDL_RenderSetClipRect(r, nullptr);
  SDL_SetRenderDrawColor(r, 0, 0, 0, 255);
  SDL_RenderClear(r);
  for (const render::RecordedBatch& b : batches) {
    SDL_RenderSetClipRect(r, b.clipped ? &b.clip : nullptr);
    SDL_RenderGeometry(r, b.texture, b.vertices.data(), static_cast<int>(b.vertices.size()),
                       b.indices.data(), static_cast<int>(b.indices.size()));
  }
  SDL_RenderFlush(r);
}

void LobbyOurs(benchmark::State& state) {
  Scene s;
  BuildLobby(s);
  s.renderer.DrawFrame();  // warm: meshes built, textures and glyphs cached
  for (auto _ : state) s.renderer.DrawFrame();
  state.counters["drawCalls"] = s.renderer.lastStats().drawCalls;
  state.counters["graphics"] = s.renderer.lastStats().graphics;
}

void LobbyStraight(benchmark::State& state) {
  Scene s;
  BuildLobby(s);
  s.renderer.DrawFrame();
  std::vector<render::RecordedBatch> batches;
  s.renderer.RecordDrawCalls(&batches);
  s.renderer.DrawFrame();
  s.renderer.RecordDrawCalls(nullptr);
  for (auto _ : state) ReplayStraight(s, batches);
  state.counters["drawCalls"] = static_cast<double>(batches.size());
}

void TextWithLayout(benchmark::State& state) {
  Scene s;
  std::vector<engine::ui::Text*> labels;
  BuildText(s, labels);
  s.renderer.DrawFrame();
  for (auto _ : state) {
    for (auto* t : labels) t->SetVerticesDirty();
    s.renderer.DrawFrame();
  }
  CountChars(labels, state);
}

void TextMeshKept(benchmark::State& state) {
  Scene s;
  std::vector<engine::ui::Text*> labels;
  BuildText(s, labels);
  s.renderer.DrawFrame();
  for (auto _ : state) s.renderer.DrawFrame();
  CountChars(labels, state);
}

void TextStraight(benchmark::State& state) {
  Scene s;
  std::vector<engine::ui::Text*> labels;
  BuildText(s, labels);
  s.renderer.DrawFrame();
  std::vector<render::RecordedBatch> batches;
  s.renderer.RecordDrawCalls(&batches);
  s.renderer.DrawFrame();
  s.renderer.RecordDrawCalls(nullptr);
  for (auto _ : state) ReplayStraight(s, batches);
  CountChars(labels, state);
}

BENCHMARK(LobbyOurs)->Name("Render/Lobby")->Unit(benchmark::kMillisecond);
BENCHMARK(LobbyStraight)->Name("Render/LobbyStraightToSdl")->Unit(benchmark::kMillisecond);
BENCHMARK(TextWithLayout)->Name("Render/Text10kWithLayout")->Unit(benchmark::kMillisecond);
BENCHMARK(TextMeshKept)->Name("Render/Text10kWarmCache")->Unit(benchmark::kMillisecond);
BENCHMARK(TextStraight)->Name("Render/Text10kQuadsStraightToSdl")->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace quill

int main(int argc, char** argv) {
  return quill::bench::RunWithRatios(
      argc, argv,
      {{"lobby (300 images, 50 texts, 3 masks) at 1280x720 / same triangles straight to SDL",
        "Render/Lobby", "Render/LobbyStraightToSdl", "1.3x or less"},
       {"10,000 mixed characters, warm glyph cache / same quads straight to SDL",
        "Render/Text10kWarmCache", "Render/Text10kQuadsStraightToSdl", "1.3x or less"},
       {"10,000 mixed characters laid out anew each frame, warm glyph cache / same quads "
        "straight to SDL",
        "Render/Text10kWithLayout", "Render/Text10kQuadsStraightToSdl",
        "3x or less (a target of our own)"}});
}
