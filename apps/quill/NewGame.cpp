/*
 * Writes a small playable game from texts held here, plus the host's first scene when that can be
 * found. The texts depend on each other by name: Main.lua starts the game, the game module's Start
 * opens the window "UIHello", its template names the Lua module, and that script looks up the
 * button by its path in the template. The click script then presses that button. NewGame refuses a
 * target that is in use before it writes anything, and stops at the first file that fails.
 */
#include "NewGame.h"

#include <filesystem>
#include <fstream>
#include <utility>
#include <vector>

#include "HostResources.h"

namespace quill::app {

namespace fs = std::filesystem;

namespace {

// Prepare in Runner.cpp reads this nested value as "app.version"; without it the version falls
// back to "1.0.0".
constexpr const char* kSettings = R"text({
  "app": { "version": "1.00" }
}
)text";

// The host finds Main by its name as a global function, so it must not be made local.
constexpr const char* kMain =
    R"text(-- The entry script: the host runs this file, then calls Main() in the first frame.
-- A game with a hot update opens its update screen here (WindowMgr.Instance:
-- CreateUIByName("UICheckUpdate")), which starts the game when it is done; this one
-- starts the game at once.
function Main()
  Debug.Log("Main: starting the game")
  GameMgr.Instance:StartGame(false)
end
)text";

// The module must return its table, since the host calls the functions as fields of it. Start
// opens the first window, so its name has to match both the template's file and the script's.
constexpr const char* kGameModule =
    R"text(-- The game module: the host requires it at every StartGame and calls these fields.
local LGameMgr = {}

function LGameMgr.Start()
  Debug.Log("LGameMgr: started")
  WindowMgr.Instance:CreateUIByName("UIHello")
end

function LGameMgr.OnUIOpen(ui) Debug.Log("LGameMgr: opened " .. ui.UIPath) end
function LGameMgr.OnUIClose(ui) Debug.Log("LGameMgr: closed " .. ui.UIPath) end

-- Live reload (quill run --watch) restarts the Lua state after a script changes, unless
-- the game takes the change itself: return true here to keep the state.
-- function LGameMgr.OnScriptsChanged(modules) return false end

return LGameMgr
)text";

// New returns an empty table whose metatable is ViewUtils, which is how views:Find reaches the
// function below. Find gives nil, not an error, for a path that is not there.
constexpr const char* kViewUtils =
    R"text(-- Helpers every window gets as the fourth argument of its Awake (the host requires
-- this module of every game).
local ViewUtils = {}
ViewUtils.__index = ViewUtils

function ViewUtils.New() return setmetatable({}, ViewUtils) end

-- The scene object at a path below a window's root.
function ViewUtils:Find(root, path)
  local found = root.transform:Find(path)
  return found and found.gameObject
end

return ViewUtils
)text";

// The "text" delimiter is needed here: the Lua holds "time(s)" followed by a quote, which would
// end a plain raw string. "Panel/BtnHello" must match the names in the template below, and self is
// passed along with OnHello so that the handler can count clicks on its own window.
constexpr const char* kWindowScript =
    R"text(-- The window "UIHello": its template (Resources/UI/UIHello.prefab.json) names this
-- module as its LuaName. The host calls New(), then Awake(self, window, gameObject,
-- viewUtils), OnEnable, Start, and OnDestroy when it closes.
local UIHello = {}
UIHello.__index = UIHello

function UIHello.New() return setmetatable({ clicks = 0 }, UIHello) end

function UIHello:Awake(win, go, views)
  self.win = win
  win:AddClickCall_L(views:Find(go, "Panel/BtnHello"), UIHello.OnHello, self)
end

function UIHello:Start() Debug.Log("UIHello: ready") end

function UIHello:OnHello(btn)
  self.clicks = self.clicks + 1
  Debug.Log("UIHello: clicked " .. btn.name .. " " .. self.clicks .. " time(s)")
  UIMessageBox.Show("Hello from your new game!", "Hello",
    function() Debug.Log("UIHello: confirmed") end)
end

function UIHello:OnDestroy() Debug.Log("UIHello: closed") end

return UIHello
)text";

// A panel in the middle of the 1280 x 720 design canvas with a title and a button whose
// centre is screen point 640,300 at the default size.
constexpr const char* kWindowTemplate = R"text({
  "name": "UIHello",
  "components": [
    {"type": "RectTransform", "fields": {"anchorMin": [0, 0], "anchorMax": [1, 1], "sizeDelta": [0, 0]}},
    {"type": "UIWindowBehaviour", "fields": {"UIType": 1, "LuaName": "UIHello"}}
  ],
  "children": [
    {
      "name": "Panel",
      "components": [
        {"type": "RectTransform", "fields": {"sizeDelta": [520, 300]}},
        {"type": "Image", "fields": {"color": [1, 1, 1, 1], "sprite": "Art/panel", "type": "Sliced"}}
      ],
      "children": [
        {
          "name": "Title",
          "components": [
            {"type": "RectTransform", "fields": {"sizeDelta": [480, 60], "anchoredPosition": [0, 60]}},
            {"type": "Text", "fields": {"text": "Hello, Quill", "fontSize": 36, "alignment": "MiddleCenter", "raycastTarget": false, "color": [1, 0.95, 0.8, 1]}}
          ]
        },
        {
          "name": "BtnHello",
          "components": [
            {"type": "RectTransform", "fields": {"sizeDelta": [200, 64], "anchoredPosition": [0, -60]}},
            {"type": "Image", "fields": {"color": [1, 1, 1, 1], "sprite": "Art/button_blue", "type": "Sliced"}},
            {"type": "Button", "fields": {}}
          ],
          "children": [
            {
              "name": "Label",
              "components": [
                {"type": "RectTransform", "fields": {"anchorMin": [0, 0], "anchorMax": [1, 1], "sizeDelta": [0, 0]}},
                {"type": "Text", "fields": {"text": "Click me", "fontSize": 26, "alignment": "MiddleCenter", "raycastTarget": false}}
              ]
            }
          ]
        }
      ]
    }
  ]
}
)text";

// Read by InputScript: each click comes 10 frames after its window is first seen, which leaves
// room within the 90 frames. The first point is the centre of BtnHello, so moving the button in
// the template means changing it here; the second is meant for the message box that OnHello opens.
constexpr const char* kInput =
    R"text(# Clicks for a headless run: quill run . --clock fixed --frames 90 --input clicks.txt
# Screen points are pixels from the lower-left corner of the 1280 x 720 screen.
after UIHello 10 click 640,300
after UIMessageBox 10 click 520,240
)text";

// Makes the parent folders first, so the first file also creates the game's root. The stream is
// closed before it is tested because buffered text may fail to reach the disk only then. Binary
// mode keeps the line ends as they are.
bool Write(const fs::path& path, const std::string& text, std::ostream& err) {
  std::error_code ec;
  fs::create_directories(path.parent_path(), ec);
  std::ofstream out(path, std::ios::binary);
  out << text;
  out.close();
  if (ec || !out) {
    err << "quill new: cannot write " << path.string() << "\n";
    return false;
  }
  return true;
}

}  // namespace

int NewGame(const std::string& dir, std::ostream& out, std::ostream& err) {
  const fs::path root = dir;
  std::error_code ec;
  // A plain file at this path is refused as well as a folder with something in it; a missing path
  // or an empty folder goes on.
  if (fs::exists(root, ec) && !(fs::is_directory(root, ec) && fs::is_empty(root, ec))) {
    err << "quill new: " << dir << " exists and is not an empty folder; nothing written\n";
    return 2;
  }
  // Paths are relative to the new root, and the scripts' places under Resources/Lua follow the
  // kind of module.
  std::vector<std::pair<std::string, std::string>> files = {
      {"settings.json", kSettings},
      {"Resources/Lua/Main.lua", kMain},
      {"Resources/Lua/Global/LGameMgr.lua", kGameModule},
      {"Resources/Lua/Utils/ViewUtils.lua", kViewUtils},
      {"Resources/Lua/UI/UIHello.lua", kWindowScript},
      {"Resources/UI/UIHello.prefab.json", kWindowTemplate},
      {"clicks.txt", kInput},
  };
  // The first scene is the host's own, copied so that the game can change it.
  if (std::optional<fs::path> host = HostResourcesFolder()) {
    std::ifstream scene(*host / "Scenes" / "Main.scene.json", std::ios::binary);
    std::string text((std::istreambuf_iterator<char>(scene)), {});
    // A scene that cannot be opened reads as empty text and is left out, so the game is still
    // made, without a scene of its own.
    if (!text.empty()) files.emplace_back("Resources/Scenes/Main.scene.json", text);
  }
  // Files written before a failure stay on disk, so a second try in the same folder is refused
  // until it is emptied.
  for (const auto& [path, text] : files)
    if (!Write(root / path, text, err)) return 2;
  // Prepare in Runner.cpp sets the app's streamingAssetsPath to this folder; it starts out empty.
  fs::create_directories(root / "StreamingAssets", ec);
  // The check command is a bounded run, so script errors that reach the host give exit status 1.
  // Its input path includes the game's folder, so the command works from where "quill new" was
  // run.
  out << "quill new: a new game in " << dir << "\n"
      << "  run it:       quill run " << dir << " --window\n"
      << "  check it:     quill run " << dir
      << " --clock fixed --frames 90 --stop-on-script-error --input "
      << (root / "clicks.txt").string() << "\n"
      << "  the guide:    docs/writing-a-game.md\n";
  return 0;
}

}  // namespace quill::app
