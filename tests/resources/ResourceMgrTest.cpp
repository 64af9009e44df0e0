/*
 * Checks how the resource manager finds, caches and lets go of bundles and their assets, and how
 * the atlas loader uses it to answer atlas requests. A typical test writes bundle folders, packs
 * them, loads through the manager and then compares the names in its cache. Tests of built-in
 * resources skip the packing, so that a load finds no bundle and falls back to the app package.
 * Files must be written and packed before the load that needs them.
 */
#include <algorithm>

#include "ResourceFixture.h"
#include "engine/assets/AssetBundle.h"
#include "engine/assets/SpriteAtlasManager.h"
#include "resources/AtlasLoader.h"
#include "resources/ResourceMgr.h"

namespace quill::testing {
namespace {

using engine::AssetBundle;
using engine::LogLevel;

// The helpers give two views of what is loaded: the manager's own cache, through mgr(), and the
// engine's list of open bundles.
class ResourceMgrTest : public ResourceFixture {
 protected:
  resources::ResourceMgr& mgr() { return resources::ResourceMgr::Instance(); }

  // Keeps the order of the engine's list, which lets the dependency test check the load order and
  // not just the set of names.
  std::vector<std::string> LoadedBundleNames() {
    std::vector<std::string> names;
    for (AssetBundle* b : AssetBundle::GetAllLoadedAssetBundles()) names.push_back(b->name());
    return names;
  }
};

// Both spellings must give the same pointer, not merely equal sprites, since the typed loads
// lower-case the bundle name before they look in the cache.
TEST_F(ResourceMgrTest, TypedLoadsShareTheLowerCasedCacheEntry) {
  MakeBundleFolder("UI/Common");
  WriteSource("UI/Common/icon.png", Png(4, 4));
  Pack();

  engine::SpriteAsset* upper = mgr().LoadSprite("UI/Common", "icon");
  engine::SpriteAsset* lower = mgr().LoadSprite("ui/common", "icon");
  ASSERT_NE(upper, nullptr);
  EXPECT_EQ(upper, lower);
  EXPECT_EQ(mgr().CachedBundleNames(), std::vector<std::string>{"ui/common"});
  EXPECT_EQ(upper->sprite()->rect, engine::Rect(0, 0, 4, 4));
  EXPECT_EQ(upper->sprite()->texture->width, 4);
  // The untyped load takes the name as given: no file "UI/Common" exists.
  EXPECT_EQ(mgr().LoadResourceBundle("UI/Common"), nullptr);
}

// a needs b and b needs c, so the engine's list must read c, b, a. The second load of a returns
// the same bundle and opens nothing more.
TEST_F(ResourceMgrTest, DependenciesLoadFirstAndOnce) {
  MakeBundleFolder("c");
  WriteSource("c/c.txt", "c");
  MakeBundleFolder("b", R"({"dependencies": ["c"]})");
  WriteSource("b/b.txt", "b");
  MakeBundleFolder("a", R"({"dependencies": ["b"]})");
  WriteSource("a/a.txt", "a");
  Pack();

  AssetBundle* a = mgr().LoadResourceBundle("a");
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(LoadedBundleNames(), (std::vector<std::string>{"c", "b", "a"}));
  EXPECT_EQ(mgr().LoadResourceBundle("a"), a);
  EXPECT_EQ(LoadedBundleNames().size(), 3u);
  EXPECT_FALSE(Logged(LogLevel::Error, "AssetBundleManifest"));
}

// Each bundle names the other. The walk has to stop when it meets a again, report the path it
// took, and still leave both bundles loaded and usable.
TEST_F(ResourceMgrTest, ACycleInTheManifestIsReportedAndTheBundleStillLoads) {
  MakeBundleFolder("a", R"({"dependencies": ["b"]})");
  WriteSource("a/a.txt", "a");
  MakeBundleFolder("b", R"({"dependencies": ["a"]})");
  WriteSource("b/b.txt", "b");
  Pack();

  AssetBundle* a = mgr().LoadResourceBundle("a");
  ASSERT_NE(a, nullptr);
  EXPECT_TRUE(Logged(LogLevel::Error, "Bundle dependency cycle: a -> b -> a"));
  EXPECT_NE(mgr().LoadUObject("b", "b"), nullptr);
  std::vector<std::string> cached = mgr().CachedBundleNames();
  EXPECT_EQ(cached, (std::vector<std::string>{"a", "b"}));
}

TEST_F(ResourceMgrTest, ReInitReadsTheReplacedManifestAndLetsTheOldOneGo) {
  MakeBundleFolder("a");
  WriteSource("a/a.txt", "a");
  Pack();
  mgr().ReInit();
  // A handle can still be asked whether its object lives after the manifest is destroyed, which a
  // plain pointer could not.
  engine::Handle<engine::AssetBundleManifest> first = mgr().ABManifest;
  ASSERT_TRUE(first.Alive());
  // The second Pack covers both folders, but the manager reads the new manifest only on ReInit.
  MakeBundleFolder("b", R"({"dependencies": ["a"]})");
  WriteSource("b/b.txt", "b");
  Pack();
  mgr().ReInit();
  EXPECT_FALSE(first.Alive());
  EXPECT_EQ(mgr().ABManifest->GetAllDependencies("b"), std::vector<std::string>{"a"});
}

TEST_F(ResourceMgrTest, AMissingManifestIsLoggedOnEveryLoadAndTheBundleLoads) {
  MakeBundleFolder("solo");
  WriteSource("solo/t.txt", "x");
  Pack();
  // The manifest file has the same name as the folder it lies in. Only that file goes, so the
  // bundle itself can still be opened.
  std::filesystem::remove(dataDir / "Downloads/StreamingAssets/StreamingAssets");

  EXPECT_NE(mgr().LoadResourceBundle("solo"), nullptr);
  EXPECT_TRUE(Logged(LogLevel::Error, "Please initialize AssetBundleManifest"));
}

TEST_F(ResourceMgrTest, AManifestNamingAMissingBundleSkipsIt) {
  // No folder makes a bundle called gone. Loading a must succeed all the same, and the failed
  // dependency must leave no entry in the cache.
  MakeBundleFolder("a", R"({"dependencies": ["gone"]})");
  WriteSource("a/a.txt", "a");
  Pack();
  EXPECT_NE(mgr().LoadResourceBundle("a"), nullptr);
  EXPECT_EQ(mgr().CachedBundleNames(), std::vector<std::string>{"a"});
}

TEST_F(ResourceMgrTest, WhiteListedBundlesSurviveTheBulkUnloadOnly) {
  MakeBundleFolder("a");
  WriteSource("a/a.txt", "a");
  MakeBundleFolder("b");
  WriteSource("b/b.txt", "b");
  Pack();
  // Added twice, yet the single RemoveWhiteBundle at the end is enough to take it off the list.
  mgr().AddWhiteBundle("a");
  mgr().AddWhiteBundle("a");
  EXPECT_TRUE(mgr().HasWhiteBundle("a"));

  mgr().LoadResourceBundle("a");
  mgr().LoadResourceBundle("b");
  // With false the bulk unload spares white-listed bundles, so only b goes.
  mgr().UnloadBundleCache(false);
  EXPECT_EQ(mgr().CachedBundleNames(), std::vector<std::string>{"a"});
  // Loads b again so that the cache holds a listed and an unlisted bundle. With true the unload
  // must then empty it completely.
  mgr().LoadResourceBundle("b");
  mgr().UnloadBundleCache(true);
  EXPECT_TRUE(mgr().CachedBundleNames().empty());
  EXPECT_TRUE(LoadedBundleNames().empty() || LoadedBundleNames() == std::vector<std::string>{});

  mgr().LoadResourceBundle("a");
  mgr().UnloadBundle("a", false);  // the white list does not protect from this
  EXPECT_TRUE(mgr().CachedBundleNames().empty());
  mgr().RemoveWhiteBundle("a");
  EXPECT_FALSE(mgr().HasWhiteBundle("a"));
}

TEST_F(ResourceMgrTest, UnloadWithObjectsMakesTheAssetsReadAsGone) {
  MakeBundleFolder("pics");
  WriteSource("pics/p.png", Png(2, 2));
  Pack();
  // Handles are used because the test asks about textures after they may have been destroyed.
  engine::Handle<engine::Texture2D> kept = mgr().LoadTexture("pics", "p");
  engine::Handle<engine::Texture2D> dropped;
  ASSERT_TRUE(kept.Alive());
  // With false only the bundle goes; the texture already loaded from it lives on, without an owner
  // in the cache.
  mgr().UnloadBundle("pics", false);
  EXPECT_TRUE(kept.Alive());

  dropped = mgr().LoadTexture("pics", "p");  // a fresh bundle, a fresh asset
  ASSERT_TRUE(dropped.Alive());
  EXPECT_NE(kept.Id(), dropped.Id());
  // With true the assets of this second bundle go with it. The texture from the first load does
  // not belong to it and stays alive.
  mgr().UnloadBundle("pics", true);
  EXPECT_FALSE(dropped.Alive());
  EXPECT_TRUE(kept.Alive());
}

// Nothing is packed here, so each typed load misses the data folder and turns to the built-in
// resources.
TEST_F(ResourceMgrTest, TypedLoadsFallBackToBuiltInResources) {
  WriteBuiltin("ui/sheet.png", Png(8, 4));
  // The file beside the picture cuts the 8 by 4 sheet into two 4 by 4 sprites. Their order
  // matters, as LoadSprite returns the first one.
  WriteBuiltin("ui/sheet.png.json", R"({"sprites": [
      {"name": "left", "rect": [0, 0, 4, 4]},
      {"name": "right", "rect": [4, 0, 4, 4], "border": [1, 1, 1, 1]}]})");
  WriteBuiltin("Prefabs/Panel.prefab.json", Prefab("Panel"));
  WriteBuiltin("texts/hello.txt", "built-in hello");

  // The asset name is not used on this path: the lower-cased bundle name is the resource.
  engine::SpriteAsset* sprite = mgr().LoadSprite("UI/Sheet", "ignored");
  ASSERT_NE(sprite, nullptr);
  EXPECT_EQ(sprite->name(), "left");

  std::vector<engine::SpriteAsset*> all = mgr().LoadAllSprites("ui/sheet");
  // The sheet's texture comes first, and is left out; then "left" and "right".
  ASSERT_EQ(all.size(), 2u);
  ASSERT_NE(all[0], nullptr);
  EXPECT_EQ(all[0]->name(), "left");
  EXPECT_EQ(all[1]->name(), "right");
  EXPECT_EQ(all[1]->sprite()->border.left, 1);
  // A folder: every file's assets in file order, the first left out, a non-sprite empty.
  WriteBuiltin("mixed/a.txt", "a");
  WriteBuiltin("mixed/b.png", Png(2, 2));
  WriteBuiltin("mixed/c.txt", "c");
  // The folder yields four assets: a, the texture of b, the sprite of b, and c. Dropping the first
  // leaves three, and those that are not sprites become null, so a caller must check each entry
  // before using it.
  std::vector<engine::SpriteAsset*> mixed = mgr().LoadAllSprites("mixed");
  ASSERT_EQ(mixed.size(), 3u);  // b's texture, b's sprite, c
  EXPECT_EQ(mixed[0], nullptr);
  ASSERT_NE(mixed[1], nullptr);
  EXPECT_EQ(mixed[1]->name(), "b");
  EXPECT_EQ(mixed[2], nullptr);

  // The file is Prefabs/Panel, so built-in names are matched without regard to case. The result is
  // an instance and not the prefab itself, hence the suffix on its name.
  engine::GameObject* panel = mgr().LoadSceneObject("prefabs/panel", "Panel");
  ASSERT_NE(panel, nullptr);
  EXPECT_EQ(panel->name(), "Panel(Clone)");

  EXPECT_EQ(mgr().LoadText("texts/hello", ".txt"), "built-in hello");
  // Once the file exists in the data folder it wins over the built-in one. The second call sees it
  // at once, so the text from the first call was not kept.
  WriteData("texts/hello.txt", "downloaded hello");
  EXPECT_EQ(mgr().LoadText("texts/hello", ".txt"), "downloaded hello");
  EXPECT_EQ(mgr().LoadText("texts/none", ".txt"), std::nullopt);
}

TEST_F(ResourceMgrTest, ABuiltInAtlasNamingItselfIsAnErrorNotARecursion) {
  // The atlas lists a sprite with its own name, so resolving that sprite would lead back to the
  // atlas. The load must end with null and an error.
  WriteBuiltin("atlas/loop.spriteatlas.json", R"({"sprites": ["loop"]})");
  WriteBuiltin("atlas/coin.png", Png(2, 2));
  // An atlas in the same folder that names another file must still load, which shows that the
  // check stops only the self reference.
  WriteBuiltin("atlas/good.spriteatlas.json", R"({"sprites": ["coin"]})");
  EXPECT_EQ(mgr().LoadSpriteAtlas("atlas/loop", "loop"), nullptr);
  EXPECT_TRUE(Logged(LogLevel::Error, "names itself"));
  engine::SpriteAtlas* good = mgr().LoadSpriteAtlas("atlas/good", "good");
  ASSERT_NE(good, nullptr);
  EXPECT_NE(good->GetSprite("coin"), nullptr);
}

// Unlike the built-in path, the bundle path leaves out no first entry: two pictures give two
// sprites, without their textures and without nulls.
TEST_F(ResourceMgrTest, LoadAllSpritesOfABundleReturnsEveryOne) {
  MakeBundleFolder("icons");
  WriteSource("icons/a.png", Png(2, 2));
  WriteSource("icons/b.png", Png(2, 2));
  Pack();
  std::vector<engine::SpriteAsset*> all = mgr().LoadAllSprites("icons");
  ASSERT_EQ(all.size(), 2u);
  EXPECT_EQ(all[0]->name(), "a");
  EXPECT_EQ(all[1]->name(), "b");
}

TEST_F(ResourceMgrTest, LoadSceneReturnsNoneForABundleAndTheBuiltInOtherwise) {
  MakeBundleFolder("scenes/lobby");
  WriteSource("scenes/lobby/Lobby.scene.json", R"({"roots": [{"name": "Hall"}]})");
  WriteBuiltin("scenes/builtin.scene.json", R"({"roots": []})");
  Pack();
  // Null is the normal result for a scene in a bundle; the sign of success is that the bundle is
  // now cached. As the last check shows, an unknown scene gives null too, so the return value
  // alone cannot tell the two apart.
  EXPECT_EQ(mgr().LoadScene("scenes/lobby", "Lobby"), nullptr);
  EXPECT_EQ(mgr().CachedBundleNames(), std::vector<std::string>{"scenes/lobby"});
  engine::Asset* builtin = mgr().LoadScene("scenes/builtin", "x");
  ASSERT_NE(builtin, nullptr);
  EXPECT_EQ(builtin->kind(), engine::AssetKind::kScene);
  EXPECT_EQ(mgr().LoadScene("scenes/none", "x"), nullptr);
}

TEST_F(ResourceMgrTest, VariantsRemapDependenciesByPreference) {
  // The settings, not the folder, name the bundle: art with the variant hd becomes art.hd.
  MakeBundleFolder("art_hd", R"({"name": "art", "variant": "hd"})");
  WriteSource("art_hd/p.txt", "hd");
  MakeBundleFolder("art_sd", R"({"name": "art", "variant": "sd"})");
  WriteSource("art_sd/p.txt", "sd");
  MakeBundleFolder("ui", R"({"dependencies": ["art.hd"]})");
  WriteSource("ui/u.txt", "u");
  Pack();

  // No active variants (the manager's own state): the name stays.
  mgr().LoadResourceBundle("ui");
  EXPECT_EQ(mgr().CachedBundleNames(), (std::vector<std::string>{"art.hd", "ui"}));
  // Without this the cache would still hold art.hd and the last comparison would fail.
  mgr().UnloadBundleCache(true);

  // The order is the preference. The ui bundle asks for art.hd, but sd comes first and art.sd
  // exists, so that one is loaded in its place.
  mgr().SetVariants({"sd", "hd"});
  mgr().LoadResourceBundle("ui");
  EXPECT_EQ(mgr().CachedBundleNames(), (std::vector<std::string>{"art.sd", "ui"}));
}

TEST_F(ResourceMgrTest, AtlasRequestsWalkTheFoldersInOrder) {
  // Both folders get an atlas of the same name, so the cached bundle name is what tells which one
  // answered.
  for (const char* folder : {"atlas/a/icons", "atlas/b/icons"}) {
    MakeBundleFolder(folder);
    WriteSource(std::string(folder) + "/coin.png", Png(2, 2));
    WriteSource(std::string(folder) + "/icons.spriteatlas.json", R"({"sprites": ["coin"]})");
  }
  Pack();

  resources::AtlasLoader* loader = resources::AtlasLoader::Instance();
  loader->AddAtlasPath("atlas/a");
  loader->AddAtlasPath("atlas/b");
  // A repeated path is ignored and keeps its first place, so atlas/a is still asked before
  // atlas/b.
  loader->AddAtlasPath("atlas/a");
  EXPECT_EQ(loader->atlasPath, (std::vector<std::string>{"atlas/a", "atlas/b"}));

  // Both folders have it: the first folder's wins and the second is not tried.
  engine::SpriteAtlas* atlas = engine::SpriteAtlasManager::Instance().RequestAtlas("icons");
  ASSERT_NE(atlas, nullptr);
  EXPECT_EQ(atlas->tag(), "icons");
  ASSERT_NE(atlas->GetSprite("coin"), nullptr);
  EXPECT_EQ(mgr().CachedBundleNames(), std::vector<std::string>{"atlas/a/icons"});

  // Without the first folder's bundle, the request goes on to the second.
  mgr().UnloadBundle("atlas/a/icons", true);
  // Unloading alone is not enough, because the next request would load the bundle from disk again.
  // The file has to go as well.
  std::filesystem::remove(std::filesystem::path(resources::ResourceMgr::DataPath()) /
                          "atlas/a/icons");
  atlas = engine::SpriteAtlasManager::Instance().RequestAtlas("icons");
  ASSERT_NE(atlas, nullptr);
  EXPECT_EQ(mgr().CachedBundleNames(), std::vector<std::string>{"atlas/b/icons"});

  // Disabled, it no longer answers.
  loader->SetEnabled(false);
  EXPECT_EQ(engine::SpriteAtlasManager::Instance().handlerCount(), 0u);
  EXPECT_EQ(engine::SpriteAtlasManager::Instance().RequestAtlas("other"), nullptr);
}

TEST_F(ResourceMgrTest, NamesOutsideTheDataFolderAreRefused) {
  // The file really is written one level above the data folder, so the null below comes from the
  // refusal and not from a missing file. An absolute path is refused as well.
  WriteData("../outside", "x");
  EXPECT_EQ(mgr().LoadResourceBundle("../outside"), nullptr);
  EXPECT_TRUE(Logged(LogLevel::Error, "is not a path inside the data folder"));
  EXPECT_EQ(mgr().LoadResourceBundle("/etc/passwd"), nullptr);
}

}  // namespace
}  // namespace quill::testing
