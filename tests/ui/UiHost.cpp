/*
 * Builds the scene and script environment that the UI tests run in. The constructor lays out the
 * canvas hierarchy, writes a script module, starts the Lua manager and then hooks the window
 * events, so that opened and closed collect window paths in the order the events fire. The write
 * helpers put templates into the app folder as files, which is why a test writes a window before
 * it creates one. Lua runs code in the same state as the window scripts, so a test can read the
 * globals they leave behind.
 */
#include "UiHost.h"

#include <filesystem>
#include <fstream>

#include "engine/ui/Canvas.h"
#include "engine/ui/CanvasScaler.h"
#include "engine/ui/RectTransform.h"
#include "host/LuaManager.h"
#include "ui/UIType.h"
#include "ui/UIWindowBehaviour.h"
#include "ui/WindowMgr.h"

namespace quill::testing {

namespace {
// Anchors on opposite corners with a zero size delta give the rectangle its parent's size, so
// under a 1280 x 720 canvas it is 1280 x 720 too.
engine::ui::RectTransform* Stretched(engine::GameObject* parent, const std::string& name) {
  auto* rect = engine::GameObject::Create(name, parent)->AddComponent<engine::ui::RectTransform>();
  rect->SetAnchorMin({0, 0});
  rect->SetAnchorMax({1, 1});
  rect->SetSizeDelta({0, 0});
  rect->SetAnchoredPosition({0, 0});
  return rect;
}
}  // namespace

UiHost::UiHost() {
  engine::GameObject* canvas = engine::GameObject::Create("Canvas");
  canvas->AddComponent<engine::ui::RectTransform>();
  canvas->AddComponent<engine::ui::Canvas>();
  canvas->AddComponent<engine::ui::CanvasScaler>();
  engine::GameObject* main = Stretched(canvas, "Main")->gameObject();
  for (std::string_view layer : ui::kUITypeNames) Stretched(main, std::string(layer));
  // Written before InitStart, so the module is already on disk when scripts start. The table from
  // New reaches a window script as the views argument of Awake.
  WriteScript("Utils/ViewUtils",
              "local V = {} function V.New() return {kind = 'views'} end return V");
  host::LuaManager::Instance()->InitStart();
  // The cast is unchecked: it relies on the event passing nothing but window behaviours.
  ui::WindowEvents::Instance().opened = [this](engine::Component* c) {
    opened.push_back(static_cast<ui::UIWindowBehaviour*>(c)->UIPath);
  };
  ui::WindowEvents::Instance().closed = [this](engine::Component* c) {
    closed.push_back(static_cast<ui::UIWindowBehaviour*>(c)->UIPath);
  };
}

void UiHost::WriteTemplate(const std::string& name, const std::string& json) {
  std::filesystem::path path = appDir / "Resources" / "UI" / (name + ".prefab.json");
  std::filesystem::create_directories(path.parent_path());
  // The temporary stream closes at the end of this statement, so the file is complete when the
  // method returns.
  std::ofstream(path) << json;
}

void UiHost::WriteWindow(const std::string& name, int layer, const std::string& luaName) {
  // Both names go into the JSON unescaped and must not contain quotes or backslashes. The layer is
  // not range-checked, which lets a test write a template with a bad one.
  WriteTemplate(name, R"({"name": ")" + name + R"(", "components": [
      {"type": "RectTransform", "fields": {"anchorMin": [0, 0], "anchorMax": [1, 1]}},
      {"type": "UIWindowBehaviour", "fields": {"UIType": )" +
                          std::to_string(layer) + R"(, "LuaName": ")" + luaName + R"("}}],
    "children": [{"name": "Ok", "components": [
      {"type": "RectTransform", "fields": {"sizeDelta": [100, 40]}},
      {"type": "Image"}, {"type": "Button"}]}]})");
}

void UiHost::UseHostTemplates() {
  std::filesystem::path from = std::filesystem::path(QUILL_TEST_DATA_DIR) / ".." / ".." / "apps" /
                               "quill" / "host-resources" / "UI";
  std::filesystem::path to = appDir / "Resources" / "UI";
  std::filesystem::create_directories(to);
  // Only the top level is walked, and a template already written under the same name is replaced.
  for (const auto& entry : std::filesystem::directory_iterator(from))
    std::filesystem::copy_file(entry.path(), to / entry.path().filename(),
                               std::filesystem::copy_options::overwrite_existing);
}

std::string UiHost::Lua(const std::string& code) {
  auto results = host::LuaManager::Instance()->GetLuaState()->DoString(code, "=test");
  // Nil and no result both become "", so a caller cannot tell either from an empty string.
  return results.empty() || results[0].IsNil() ? std::string() : results[0].ToString();
}

}  // namespace quill::testing
