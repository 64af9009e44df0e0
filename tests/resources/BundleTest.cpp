// Bundles that come from outside: each bad one gives a clear error line and no bundle (or
// no asset), never a crash.
#include <fstream>

#include "ResourceFixture.h"
#include "engine/assets/AssetBundle.h"
#include "engine/assets/AssetStore.h"
#include "engine/assets/BundleIndex.h"
#include "engine/assets/BundleZipWriter.h"
#include "engine/assets/SpriteAsset.h"
#include "engine/assets/TextAsset.h"
#include "engine/assets/Texture2D.h"
#include "engine/audio/AudioClip.h"

namespace quill::testing {
namespace {

using engine::AssetBundle;
using engine::LogLevel;
namespace fs = std::filesystem;

// The file is read in binary mode so that no byte is changed on the way. A file that cannot be
// opened gives an empty vector.
std::vector<std::uint8_t> ReadBytes(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The helpers form a chain: Index() wraps asset descriptions in a valid index, Zip() packs entries
// into an archive, and Load() opens the bytes under a fixed name that the expected log lines
// repeat.
class BundleTest : public ResourceFixture {
 protected:
  // A zip written entry by entry, as an attacker would.
  std::vector<std::uint8_t> Zip(const std::vector<std::pair<std::string, std::string>>& entries) {
    // The counter gives each archive a file of its own, so one made in a loop never meets the
    // leftovers of the one before.
    fs::path file = root / ("crafted" + std::to_string(crafted_++));
    engine::BundleZipWriter writer(file);
    for (const auto& [name, bytes] : entries) writer.Add(name, bytes);
    // A zip's directory stands at its end, so the archive must be finished before its bytes are
    // read back.
    writer.Finish();
    return ReadBytes(file);
  }
  // The text goes into the list unchecked, so a test can describe assets that no packer would
  // write. An empty text gives an index with no assets.
  static std::string Index(const std::string& assets) {
    return R"({"format": "quill-bundle/1", "name": "x", "assets": [)" + assets + "]}";
  }
  // The bytes are taken by value: a caller that passes a named vector keeps its own copy and can
  // use it again.
  AssetBundle* Load(std::vector<std::uint8_t> bytes) {
    return AssetBundle::LoadFromMemory(std::move(bytes), "hostile");
  }
  int crafted_ = 0;
};

TEST_F(BundleTest, APackedFolderLoadsEveryKind) {
  MakeBundleFolder("all");
  WriteSource("all/readme.txt", "hello");
  WriteSource("all/pic.png", Png(3, 2));
  WriteSource("all/click.wav", Wav(100));
  WriteSource("all/theme.ogg", Ogg(4410, 22050, 2));
  WriteSource("all/Panel.prefab.json", Prefab("Panel"));
  WriteSource("all/target.rendertexture.json", R"({"width": 64, "height": 32})");
  WriteSource("all/Main.scene.json", R"({"roots": [{"name": "Canvas"}]})");
  Pack();
  AssetBundle* bundle = Load(ReadBytes(dataDir / "Downloads/StreamingAssets/all"));
  ASSERT_NE(bundle, nullptr) << log->Text();
  EXPECT_EQ(bundle->name(), "all");
  // The source is named readme.txt; asking for "README" shows that asset names ignore case.
  EXPECT_EQ(bundle->LoadAsset<engine::TextAsset>("README")->text(), "hello");
  EXPECT_EQ(bundle->LoadAsset<engine::Texture2D>("pic")->height(), 2);
  // 3 x 2 pixels with four bytes each make 24.
  EXPECT_EQ(bundle->LoadAsset<engine::SpriteAsset>("pic")->sprite()->texture->rgba.size(), 24u);
  EXPECT_EQ(bundle->LoadAsset<engine::AudioClip>("click")->samples(), 100);
  EXPECT_EQ(bundle->LoadAsset<engine::AudioClip>("click")->frequency(), 22050);
  engine::AudioClip* theme = bundle->LoadAsset<engine::AudioClip>("theme");
  ASSERT_NE(theme, nullptr);
  // Samples are counted per channel: the stereo stream still has 4410, not 8820.
  EXPECT_EQ(theme->samples(), 4410);
  EXPECT_EQ(theme->channels(), 2);
  EXPECT_EQ(bundle->GetAllScenePaths(), std::vector<std::string>{"Main"});
  // One PNG gives a texture and a sprite of the same name; asked for without a particular type,
  // "pic" is the texture.
  EXPECT_EQ(bundle->LoadAsset<engine::Asset>("pic"), bundle->LoadAsset<engine::Texture2D>("pic"));
  // Seven source files make eight assets, because pic.png counts twice.
  EXPECT_EQ(bundle->LoadAllAssets().size(), 8u);
  EXPECT_TRUE(log->Lines().empty()) << log->Text();
}

// "what" names the case in a failure message, "entries" are the names and contents to pack, and
// "expected" is a part of the error line that must be logged.
struct HostileCase {
  const char* what;
  std::vector<std::pair<std::string, std::string>> entries;
  const char* expected;
};

TEST_F(BundleTest, HostileArchivesAreRefusedWithAClearLine) {
  // One byte over the limit. Blanks are not valid JSON either, so the expected message shows that
  // the size is checked before the text is parsed.
  std::string bigIndex(AssetBundle::kMaxIndexBytes + 1, ' ');
  // The cases differ from a loadable bundle in one respect where possible. The two with an entry
  // outside carry a valid, empty index, so the entry's path alone is enough for a refusal, even
  // though the index never refers to it.
  std::vector<HostileCase> cases = {
      {"no index", {{"a.txt", "a"}}, "has no index"},
      {"index not JSON", {{"bundle.json", "{"}}, "the index is not valid JSON"},
      {"wrong format",
       {{"bundle.json", R"({"format": "other", "name": "x", "assets": []})"}},
       "is not of the format"},
      {"entry outside",
       {{"bundle.json", Index("")}, {"../evil.txt", "x"}},
       "points outside the bundle"},
      {"absolute entry",
       {{"bundle.json", Index("")}, {"/etc/evil", "x"}},
       "points outside the bundle"},
      {"file reference outside",
       {{"bundle.json", Index(R"({"name": "t", "type": "TextAsset", "file": "../../x"})")}},
       "points outside the bundle"},
      {"file missing",
       {{"bundle.json", Index(R"({"name": "t", "type": "TextAsset", "file": "gone.txt"})")}},
       "is not in the bundle"},
      {"unknown type",
       {{"bundle.json", Index(R"({"name": "t", "type": "Mesh", "file": "a"})")}, {"a", ""}},
       "unknown type \"Mesh\""},
      {"sprite without texture",
       {{"bundle.json", Index(R"({"name": "s", "type": "Sprite", "texture": "none"})")}},
       "which the bundle does not hold"},
      {"huge render texture",
       {{"bundle.json", Index(R"({"name": "r", "type": "RenderTexture", "width": 100000})")}},
       "\"width\" must be between"},
      {"huge index", {{"bundle.json", bigIndex}}, "more than the limit"},
  };
  for (const HostileCase& c : cases) {
    // The log is emptied for each case, so a line left by an earlier one cannot satisfy the
    // checks.
    log->Clear();
    EXPECT_EQ(Load(Zip(c.entries)), nullptr) << c.what;
    EXPECT_TRUE(Logged(LogLevel::Error, "Bundle \"hostile\" cannot be loaded"))
        << c.what << ": " << log->Text();
    EXPECT_TRUE(Logged(LogLevel::Error, c.expected)) << c.what << ": " << log->Text();
  }
}

TEST_F(BundleTest, BytesThatAreNoZipOrATruncatedOneAreRefused) {
  MakeBundleFolder("ok");
  WriteSource("ok/t.txt", std::string(4000, 'x'));
  Pack();
  std::vector<std::uint8_t> good = ReadBytes(dataDir / "Downloads/StreamingAssets/ok");
  // Nothing at all, plain text, the first half, and a file short of its last 10 bytes. The last
  // one cuts into the zip's closing record, which is at least 22 bytes long and which a reader
  // needs to find the directory.
  std::vector<std::vector<std::uint8_t>> bad = {
      {},
      {'n', 'o', 't', ' ', 'a', ' ', 'z', 'i', 'p'},
      std::vector<std::uint8_t>(good.begin(), good.begin() + good.size() / 2),
      std::vector<std::uint8_t>(good.begin(), good.end() - 10),
  };
  for (std::size_t i = 0; i < bad.size(); ++i) {
    log->Clear();
    EXPECT_EQ(Load(bad[i]), nullptr) << i;
    EXPECT_TRUE(Logged(LogLevel::Error, "Bundle \"hostile\" cannot be loaded")) << i;
  }
  // A flipped byte in the middle of a stored entry: the bundle opens, the entry fails its CRC.
  std::vector<std::uint8_t> flipped = good;
  // The 4000 bytes of text make up most of the bundle, so a third of the way in falls within them.
  // Flipping all eight bits makes sure that the byte really changes.
  flipped[good.size() / 3] ^= 0xff;
  if (AssetBundle* b = Load(flipped)) {
    EXPECT_EQ(b->LoadAsset<engine::TextAsset>("t"), nullptr);
    EXPECT_TRUE(Logged(LogLevel::Error, "cannot be loaded"));
  }
}

TEST_F(BundleTest, AssetsThatDoNotDecodeGiveNoneAndALine) {
  std::string png = Png(2, 2);
  // A PNG's signature and IHDR chunk take the first 33 bytes. Keeping 40 leaves the size readable,
  // and the damage starts in the chunk after it.
  std::string brokenPng = png.substr(0, 40) + std::string(40, '\x55');
  std::string hugePng = png;
  // The IHDR's width and height (big-endian, bytes 16..23) claim 60000 x 60000 pixels.
  for (int i : {16, 20}) {
    // 60000 is 0xea60, so the four bytes are 0, 0, 0xea, 0x60. The pixel data stays that of a 2 x
    // 2 image: the claimed size alone must bring the refusal, before memory for it is set aside.
    hugePng[i] = 0;
    hugePng[i + 1] = 0;
    hugePng[i + 2] = static_cast<char>(0xea);
    hugePng[i + 3] = 0x60;
  }
  std::string assets =
      R"({"name": "broken", "type": "Texture2D", "file": "broken.png"},
         {"name": "huge", "type": "Texture2D", "file": "huge.png"},
         {"name": "noise", "type": "AudioClip", "file": "noise.wav"},
         {"name": "fake", "type": "AudioClip", "file": "fake.ogg"},
         {"name": "bad", "type": "GameObject", "file": "bad.prefab.json"},
         {"name": "text", "type": "TextAsset", "file": "t.txt"})";
  // The archive and its index are in order, so the bundle opens; the contents of a file are judged
  // only when its asset is asked for.
  AssetBundle* bundle = Load(Zip({{"bundle.json", Index(assets)},
                                  {"broken.png", brokenPng},
                                  {"huge.png", hugePng},
                                  {"noise.wav", "RIFF....WAVEjunk"},
                                  {"fake.ogg", "OggS but not really"},
                                  {"bad.prefab.json", R"({"nom": 1})"},
                                  {"t.txt", "t"}}));
  ASSERT_NE(bundle, nullptr);
  struct Expect {
    const char* name;
    const char* line;
  };
  for (const Expect& e :
       {Expect{"broken", "does not decode"}, Expect{"huge", "more than the limit"},
        Expect{"noise", "the WAV does not decode"}, Expect{"fake", "not an Ogg Vorbis stream"},
        Expect{"bad", "\"name\" must be a string"}}) {
    log->Clear();
    EXPECT_EQ(bundle->LoadAsset(e.name), nullptr) << e.name;
    EXPECT_TRUE(Logged(LogLevel::Error, e.line)) << e.name << ": " << log->Text();
    log->Clear();
    // The second request gives null again but logs nothing: the bundle remembers that the asset
    // has failed.
    EXPECT_EQ(bundle->LoadAsset(e.name), nullptr) << e.name;
    EXPECT_TRUE(log->Lines().empty()) << "a failed asset is reported once: " << e.name;
  }
  // An asset of another type than asked for.
  log->Clear();
  EXPECT_EQ(bundle->LoadAsset<engine::Texture2D>("text"), nullptr);
  // Asking for the wrong type is a warning and not an error, as the asset itself is sound.
  EXPECT_TRUE(Logged(LogLevel::Warning, "is a TextAsset, not a Texture2D"));
  // Of the six assets only "text" can be loaded; the five failed ones are left out instead of
  // appearing as null.
  EXPECT_EQ(bundle->LoadAllAssets().size(), 1u);
}

}  // namespace
}  // namespace quill::testing
