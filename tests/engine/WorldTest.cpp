/*
 * Checks what belongs to a World and ends with it: component singletons, plain services, log,
 * frame hooks, object lookup, screen and saved preferences. Tests hold the World as a local, often
 * in an inner block, so that its end can be observed and a second World shown to start afresh.
 * Static and global values outlive the World and are therefore set or reset by the tests that use
 * them.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "base/FilesLog.h"
#include "engine/Engine.h"
#include "engine/runtime/PlayerPrefs.h"
#include "engine/runtime/Singletion.h"
#include "engine/scene/ComponentSingletion.h"

namespace quill::engine {
namespace {

struct LuaManager : Behaviour, ComponentSingletion<LuaManager> {
  QUILL_COMPONENT(LuaManager)
  inline static int awakes = 0;
  // When Instance() itself makes the object, this runs before that call has returned. The lookup
  // must already find this component, or it would make another one, whose Awake would ask again
  // without end.
  void Awake() override {
    ++awakes;
    // The usual pattern: a singleton asks for itself while it wakes.
    EXPECT_EQ(Instance(), this);
  }
};

TEST(ComponentSingletion, CreatesTheNamedObjectOnceAndAgainInAFreshWorld) {
  // The counter is static and outlives any World, so it is reset here and then runs on through
  // both Worlds: 1, 2, 3.
  LuaManager::awakes = 0;
  {
    World world;
    LuaManager* first = LuaManager::Instance();
    EXPECT_EQ(LuaManager::awakes, 1);  // Awake ran inside Instance()
    EXPECT_EQ(first->gameObject()->name(), "LuaManager");
    EXPECT_EQ(LuaManager::Instance(), first);
    EXPECT_EQ(world.scene().rootCount(), 1u);

    DestroyImmediate(first->gameObject());
    LuaManager* second = LuaManager::Instance();
    // first dangles now and a new object may get the same address, so the proof of a new instance
    // is the awake count and not a comparison with first.
    EXPECT_NE(second, nullptr);
    EXPECT_EQ(LuaManager::awakes, 2);
    EXPECT_EQ(world.scene().rootCount(), 1u);
  }
  World fresh;
  // InstanceIfExists looks without creating, so a fresh World has nothing to give.
  EXPECT_EQ(LuaManager::InstanceIfExists(), nullptr);
  LuaManager::Instance();
  EXPECT_EQ(LuaManager::awakes, 3);
}

TEST(ComponentSingletion, FindsOneAlreadyInTheScene) {
  World world;
  GameObject* placed = GameObject::Create("Bootstrap");
  LuaManager* existing = placed->AddComponent<LuaManager>();
  // The search goes by component type; the object keeps its own name and no second one appears.
  EXPECT_EQ(LuaManager::Instance(), existing);
  EXPECT_EQ(world.scene().rootCount(), 1u);
}

// Destructors take no arguments, so the log reaches them through this global. It must point at a
// live vector whenever a Socket or Manager is destroyed.
std::vector<std::string>* g_serviceLog = nullptr;

struct Socket : Singletion<Socket> {
  ~Socket() { g_serviceLog->push_back("~Socket"); }
  int uses = 0;
};
struct Manager : Singletion<Manager> {
  Manager() { Socket::Instance(); }  // needs the socket, so the socket is older
  ~Manager() {
    g_serviceLog->push_back("~Manager");
    // Must reach the existing Socket; making a new one during teardown would leave a service
    // behind.
    ++Socket::Instance().uses;  // still there while the manager goes
  }
};

TEST(Singletion, MadeOnFirstUseAndDestroyedNewestFirstWithTheWorld) {
  std::vector<std::string> log;
  g_serviceLog = &log;
  {
    World world;
    Manager& m = Manager::Instance();
    EXPECT_EQ(&Manager::Instance(), &m);
    EXPECT_EQ(world.services().Count(), 2u);
  }
  // Manager was asked for first, but its constructor made the Socket, which was therefore complete
  // earlier. Newest first means Manager, then Socket.
  EXPECT_EQ(log, (std::vector<std::string>{"~Manager", "~Socket"}));
  World fresh;
  EXPECT_EQ(Socket::InstanceIfMade(), nullptr);
  // The old Socket was counted up in ~Manager; zero shows that this is a new one.
  EXPECT_EQ(Socket::Instance().uses, 0);
  // Destroys the Socket while the log pointer is still set. Left to the end of fresh, ~Socket
  // would write through the null pointer assigned next.
  fresh.services().DestroyAll();
  g_serviceLog = nullptr;
}

TEST(World, WithoutOneTheEngineSaysSo) {
  // Holds only while no World is alive, so no other test may leave one behind.
  EXPECT_THROW(World::Current(), std::logic_error);
}

// base, below the engine, logs through the door the engine opens for it.
TEST(World, TheFileCodesLinesReachTheWorldsLog) {
  World world;
  LogCapture capture;
  base::FilesLog::Info("info from base");
  base::FilesLog::Warning("warning from base");
  base::FilesLog::Error("error from base");
  EXPECT_TRUE(capture.Contains(LogLevel::Info, "info from base"));
  EXPECT_TRUE(capture.Contains(LogLevel::Warning, "warning from base"));
  EXPECT_TRUE(capture.Contains(LogLevel::Error, "error from base"));
}

TEST(World, RunStopsAtMaxFramesAndFramesHooksRunInPlace) {
  World world;
  std::vector<std::string> order;
  struct U : Behaviour {
    std::vector<std::string>* order;
    explicit U(std::vector<std::string>* o) : order(o) {}
    void Update() override { order->push_back("Update"); }
    void LateUpdate() override { order->push_back("LateUpdate"); }
  };
  GameObject::Create("u")->AddComponent<U>(&order);
  FrameLoop& loop = world.loop();
  loop.AddHook(FramePhase::FrameStart, "start", [&] { order.push_back("FrameStart"); });
  loop.AddHook(FramePhase::BeforeUpdate, "before", [&] { order.push_back("BeforeUpdate"); });
  // The returned value is kept because RemoveHook needs it to single out this hook.
  auto after =
      loop.AddHook(FramePhase::AfterUpdate, "after", [&] { order.push_back("AfterUpdate"); });
  // Throws in both frames. The loop logs the exception and goes on, so Run still returns 2 and the
  // error is counted twice.
  loop.AddHook(FramePhase::EndOfFrame, "end", [&] { throw std::runtime_error("hook fault"); });
  LogCapture capture;
  EXPECT_EQ(loop.Run(2), 2);
  // Reaching the frame limit ends Run without counting as a request to quit.
  EXPECT_FALSE(world.quitRequested());
  EXPECT_EQ(order, (std::vector<std::string>{"FrameStart", "BeforeUpdate", "Update", "AfterUpdate",
                                             "LateUpdate", "FrameStart", "BeforeUpdate", "Update",
                                             "AfterUpdate", "LateUpdate"}));
  EXPECT_EQ(capture.Count(LogLevel::Error, "Exception in frame hook end: hook fault"), 2u);
  loop.RemoveHook(after);
  order.clear();
  loop.Step();
  EXPECT_EQ(std::count(order.begin(), order.end(), "AfterUpdate"), 0);
}

TEST(World, FindObjectOfTypeSeesActiveObjectsInSceneOrder) {
  World world;
  struct Marker : Behaviour {};
  GameObject* off = GameObject::Create("off");
  off->AddComponent<Marker>();
  off->SetActive(false);
  GameObject* on = GameObject::Create("on");
  GameObject* later = GameObject::Create("later", on);
  Marker* wanted = later->AddComponent<Marker>();
  EXPECT_EQ(FindObjectOfType<Marker>(), wanted);
  // With inactive objects included, "off" wins because it comes first in the scene.
  EXPECT_EQ(FindObjectOfType<Marker>(true), off->GetComponent<Marker>());
  EXPECT_EQ(world.scene().FindObjectsOfType<Marker>().size(), 1u);
  GameObject::Create("hidden", later)->SetActive(false);
  later->GetChild(0)->AddComponent<Marker>();
  // The marker on the inactive child is skipped here and counted in the next line, where true
  // includes it.
  EXPECT_EQ(on->GetComponentsInChildren<Marker>().size(), 1u);
  EXPECT_EQ(on->GetComponentsInChildren<Marker>(true).size(), 2u);
  EXPECT_EQ(on->GetComponentInChildren<Marker>(), wanted);
}

TEST(World, ScreenFactsAndABlackFrameBuffer) {
  World world;
  EXPECT_EQ(world.screen().width, 1280);
  EXPECT_EQ(world.screen().height, 720);
  world.screen().sleepTimeout = SleepTimeout::NeverSleep;
  EXPECT_EQ(world.screen().sleepTimeout, -1);
  world.SetScreenSize(4, 2);
  const FrameBuffer& fb = world.frameBuffer();
  // Four by two pixels at four bytes each make 32 bytes. The last byte of a pixel is 255 and the
  // other three are 0, which is opaque black.
  ASSERT_EQ(fb.pixels().size(), 4u * 2 * 4);
  for (std::size_t i = 0; i < fb.pixels().size(); ++i)
    EXPECT_EQ(fb.pixels()[i], i % 4 == 3 ? 255 : 0);
}

class PlayerPrefsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_ = std::filesystem::temp_directory_path() /
              ("quill-prefs-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
               "-" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // The folder name repeats when seed and test name do, so leftovers of an earlier run are
    // removed before they can be read as saved values.
    std::filesystem::remove_all(folder_);
    std::filesystem::create_directories(folder_);
  }
  // Runs after the locals of the test body are gone, so what the World saves at its end is removed
  // as well.
  void TearDown() override { std::filesystem::remove_all(folder_); }
  std::filesystem::path folder_;
};

TEST_F(PlayerPrefsTest, ValuesSurviveAFreshWorldAndKindsDoNotMix) {
  {
    World world;
    // Set before the first use of PlayerPrefs, so that the test's own folder is read and written.
    world.application().persistentDataPath = folder_.string();
    PlayerPrefs& prefs = PlayerPrefs::Instance();
    prefs.SetInt("coins", 42);
    // A whole number on purpose: it must come back from the file as a float and not as an int,
    // which the GetInt check at the end relies on.
    prefs.SetFloat("volume", 1.0f);
    prefs.SetString("name", "渔夫");
    prefs.SetString("gone", "x");
    prefs.DeleteKey("gone");
    EXPECT_TRUE(prefs.Save());
    prefs.SetInt("unsaved", 7);  // saved when the World ends
  }
  // Neither the explicit save nor the one at the World's end may leave its temporary file behind.
  EXPECT_FALSE(std::filesystem::exists(folder_ / "prefs.json.tmp"));
  World world;
  world.application().persistentDataPath = folder_.string();
  PlayerPrefs& prefs = PlayerPrefs::Instance();
  EXPECT_EQ(prefs.GetInt("coins"), 42);
  EXPECT_EQ(prefs.GetFloat("volume"), 1.0f);
  EXPECT_EQ(prefs.GetString("name"), "渔夫");
  EXPECT_EQ(prefs.GetInt("unsaved"), 7);
  EXPECT_FALSE(prefs.HasKey("gone"));
  EXPECT_EQ(prefs.GetInt("volume", -1), -1);  // a float is not an int
  EXPECT_EQ(prefs.GetString("coins", "none"), "none");
}

TEST_F(PlayerPrefsTest, ACorruptFileIsMovedAsideNotOverwritten) {
  { std::ofstream(folder_ / "prefs.json") << "{ half a file"; }
  World world;
  world.application().persistentDataPath = folder_.string();
  // Has to exist before the prefs are first used, or the error about the file would be missed.
  LogCapture capture;
  PlayerPrefs& prefs = PlayerPrefs::Instance();
  EXPECT_FALSE(prefs.HasKey("anything"));
  EXPECT_TRUE(capture.Contains(LogLevel::Error, "prefs.json\" is not valid")) << capture.Text();
  std::ifstream aside(folder_ / "prefs.json.corrupt");
  // The extra parentheses around the first argument keep this from being parsed as a function
  // declaration. The bytes must be unchanged, so that a damaged file can still be rescued by hand.
  std::string kept((std::istreambuf_iterator<char>(aside)), std::istreambuf_iterator<char>());
  EXPECT_EQ(kept, "{ half a file");
}

}  // namespace
}  // namespace quill::engine
