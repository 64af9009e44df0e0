// What scripts see of the resource manager, the atlas loader, the audio manager and the
// scene calls.
#include "ResourceFixture.h"
#include "host/LuaManager.h"
#include "lua/State.h"

namespace quill::testing {
namespace {

// Packs three bundles (pictures and text, sound, a scene) in the constructor, so they are on disk
// before a test body runs. The tests then run Lua chunks and compare the result as text.
class ResourceLuaTest : public ResourceFixture {
 protected:
  ResourceLuaTest() {
    MakeBundleFolder("ui/common");
    WriteSource("ui/common/icon.png", Png(4, 4));
    WriteSource("ui/common/note.txt", "hi");
    MakeBundleFolder("sound/bg");
    // One second of mono sound at the default rate.
    WriteSource("sound/bg/main.wav", Wav(22050));
    MakeBundleFolder("scenes/lobby");
    WriteSource("scenes/lobby/Lobby.scene.json", R"({"roots": [{"name": "Hall"}]})");
    Pack();
  }
  // Runs a chunk and returns its result as text.
  std::string Run(const std::string& code) {
    lua::State* state = host::LuaManager::Instance()->GetLuaState();
    // The code becomes a function body, so it can use locals and its own return. The outer
    // tostring lets numbers, booleans and nil all be read back as a string.
    std::vector<lua::Value> results =
        state->DoString("return tostring((function() " + code + " end)())", "=test");
    return results.empty() ? "(nothing)" : results[0].As<std::string>();
  }
};

TEST_F(ResourceLuaTest, ObjectsOfABundleUnloadedWithThemReadAsGone) {
  // sprite and text are globals on purpose: both chunks run in the same Lua state, so the second
  // one still finds them.
  EXPECT_EQ(Run(R"(
    local mgr = ResourceMgr.Instance
    sprite = mgr:LoadSprite("UI/Common", "icon")
    text = mgr:LoadUObject("ui/common", "note")
    return sprite.name .. " " .. text.text .. " " .. tostring(IsNil(sprite)))"),
            "icon hi false");
  // After an unload with true, IsNil holds for both objects although the variables still refer to
  // them, and reading a member raises an error that pcall catches.
  EXPECT_EQ(Run(R"(
    ResourceMgr.Instance:UnloadBundle("ui/common", true)
    local ok, err = pcall(function() return sprite.name end)
    return tostring(IsNil(sprite)) .. " " .. tostring(IsNil(text)) .. " " .. tostring(ok))"),
            "true true false");
}

TEST_F(ResourceLuaTest, TheManagersMembersAreThere) {
  // The white list outlives ReInit. A text that does not exist reaches Lua as nil, and the
  // negative sub index compares only the tail of the data path.
  EXPECT_EQ(Run(R"(
    local mgr = ResourceMgr.Instance
    mgr:AddWhiteBundle("ui/common")
    mgr:ReInit()
    local deps = mgr.ABManifest:GetAllDependencies("ui/common")
    return tostring(mgr:HasWhiteBundle("ui/common")) .. " " .. #deps .. " " ..
           tostring(mgr:LoadText("none", ".txt")) .. " " ..
           tostring(ResourceMgr.DataPath:sub(-#"/Downloads/StreamingAssets/") ==
                    "/Downloads/StreamingAssets/"))"),
            "true 0 nil true");
  // Adding the same path twice keeps one entry.
  EXPECT_EQ(Run(R"(
    local loader = AtlasLoader.Instance
    loader:AddAtlasPath("atlas/a")
    loader:AddAtlasPath("atlas/a")
    return #loader.atlasPath)"),
            "1");
}

TEST_F(ResourceLuaTest, MusicAndScenesFromScripts) {
  // Switching the music off leaves the reported volume at 1.
  EXPECT_EQ(Run(R"(
    local audio = AudioManager.Instance
    audio:PlayBgMusic("sound/bg/main")
    audio:SoundPow(false)
    return tostring(audio.isOpenBgMusic) .. " " .. audio:GetBgAudioVolume())"),
            "false 1");
  // The first call loads the bundle that holds the scene, so the second can find it by name. The
  // change waits for the next frame, so the name read here is still the old one.
  EXPECT_EQ(Run(R"(
    ResourceMgr.Instance:LoadScene("scenes/lobby", "Lobby")
    GameUtils.LoadScene("Lobby")
    return GameUtils.GetSceneName())"),
            "Main");
  Step();
  EXPECT_EQ(Run("return GameUtils.GetSceneName()"), "Lobby");
  // The script host survived the scene change.
  EXPECT_EQ(Run("return type(ResourceMgr)"), "table");
}

}  // namespace
}  // namespace quill::testing
