#pragma once
// A client with the window manager's scene (Canvas, Main, the six layers, as the app's
// first scene lays them out), a script host, and helpers to write window templates and
// window scripts into the app package.

#include <string>
#include <vector>

#include "../host/HostFixture.h"
#include "engine/scene/GameObject.h"
#include "engine/ui/EventSystem.h"

namespace quill::testing {

class UiHost : public HostFixture {
 protected:
  UiHost();

  // A template "Resources/UI/<name>.prefab.json".
  void WriteTemplate(const std::string& name, const std::string& json);
  // A window with a window component, one button "Ok" at the screen's centre (100 x 40),
  // in the given layer and bound to the given script.
  void WriteWindow(const std::string& name, int layer = 1, const std::string& luaName = "");
  // "Resources/Lua/<module>.lua".
  void WriteScript(const std::string& module, const std::string& text) {
    WriteBuiltinScript(module + ".lua", text);
  }
  // The host's own window templates, as the app package carries them.
  void UseHostTemplates();
  // Runs Lua in the host's state; the first result as a string ("" for none).
  std::string Lua(const std::string& code);
  engine::ui::EventSystem& events() { return engine::ui::EventSystem::Instance(); }
  void ClickCentre() { events().Click({640, 360}); }

  std::vector<std::string> opened;
  std::vector<std::string> closed;
};

}  // namespace quill::testing
