// LuaUtil's conversions and digests, and the platform's unsigned constants.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "HostFixture.h"
#include "host/Define.h"
#include "util/LuaUtil.h"
#include "util/MultiKeyDictionary.h"

namespace quill::testing {
namespace {

TEST(LuaUtilTest, RoundingIsHalfToEven) {
  EXPECT_EQ(util::LuaUtil::Int(2.5), 2);
  EXPECT_EQ(util::LuaUtil::Int(3.5), 4);
  EXPECT_EQ(util::LuaUtil::Int(-2.5), -2);
  EXPECT_EQ(util::LuaUtil::Int(std::string("41.6")), 42);
  EXPECT_EQ(util::LuaUtil::Long(9007199254740991.0), 9007199254740991LL);
  EXPECT_FLOAT_EQ(util::LuaUtil::Float(2.345678), 2.35f);
  EXPECT_FLOAT_EQ(util::LuaUtil::Float(1.005), 1.0f);  // the float nearest 1.005 is below it
  EXPECT_FLOAT_EQ(util::LuaUtil::Float(0.125), 0.12f);
  EXPECT_THROW(util::LuaUtil::Int(std::string("twelve")), std::invalid_argument);
  EXPECT_THROW(util::LuaUtil::Int(3e10), std::overflow_error);
}

TEST(LuaUtilTest, UidRandomAndTime) {
  EXPECT_EQ(util::LuaUtil::Uid("a_b_c"), "c");
  EXPECT_EQ(util::LuaUtil::Uid("plain"), "plain");
  engine::World world;
  for (int i = 0; i < 200; ++i) {
    int n = util::LuaUtil::Random(3, 5);
    EXPECT_TRUE(n == 3 || n == 4);
    float f = util::LuaUtil::Random(1.0f, 2.0f);
    EXPECT_TRUE(f >= 1.0f && f <= 2.0f);
  }
  EXPECT_GT(util::LuaUtil::GetTime(), 1700000000000LL);
}

TEST(LuaUtilTest, TheThreeDigestsDifferOnlyWhereTheyShould) {
  auto dir = std::filesystem::temp_directory_path() / ("quill-md5-" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  std::ofstream(dir / "empty").close();
  std::ofstream(dir / "abc") << "abc";
  EXPECT_EQ(util::LuaUtil::md5(""), "d41d8cd98f00b204e9800998ecf8427e");
  EXPECT_EQ(util::LuaUtil::md5file((dir / "empty").string()), "d41d8cd98f00b204e9800998ecf8427e");
  EXPECT_EQ(util::LuaUtil::md5fileByHashAlgorithm((dir / "empty").string()),
            "D41D8CD98F00B204E9800998ECF8427E");
  EXPECT_EQ(util::LuaUtil::md5file((dir / "abc").string()), "900150983cd24fb0d6963f7d28e17f72");
  EXPECT_EQ(util::LuaUtil::md5("é"), util::LuaUtil::md5("\xC3\xA9"));  // UTF-8 bytes
  try {
    util::LuaUtil::md5file((dir / "missing").string());
    ADD_FAILURE();
  } catch (const std::runtime_error& e) {
    EXPECT_EQ(std::string(e.what()).rfind("md5file() fail, error:", 0), 0u);
  }
  try {
    util::LuaUtil::md5fileByHashAlgorithm((dir / "missing").string());
    ADD_FAILURE();
  } catch (const std::invalid_argument& e) {
    EXPECT_EQ(std::string(e.what()), "<" + (dir / "missing").string() + ">, 不存在");
  }
  std::filesystem::remove_all(dir);
}

TEST(LuaUtilTest, FileTextHonoursByteOrderMarks) {
  auto path = std::filesystem::temp_directory_path() / ("quill-bom-" + std::to_string(::getpid()));
  std::ofstream(path, std::ios::binary) << std::string(
      "\xFF\xFE"
      "h\0i\0",
      6);
  EXPECT_EQ(util::LuaUtil::GetFileText(path.string()), "hi");
  std::ofstream(path, std::ios::binary) << "\xEF\xBB\xBFok";
  EXPECT_EQ(util::LuaUtil::GetFileText(path.string()), "ok");
  std::filesystem::remove(path);
  EXPECT_THROW(util::LuaUtil::GetFileText(path.string()), std::runtime_error);
}

TEST(LuaUtilTest, MultiKeyDictionaryCreatesOnlyWhenIndexed) {
  util::MultiKeyDictionary<int, std::string, int> d;
  EXPECT_FALSE(d.ContainsKey(1, "a"));
  EXPECT_EQ(d.Count(), 0u);
  d[1]["a"] = 5;
  EXPECT_TRUE(d.ContainsKey(1, "a"));
  EXPECT_FALSE(d.ContainsKey(1, "b"));
  EXPECT_EQ(d.Count(), 1u);
}

TEST(DefineTest, UnsignedConstantsAreUnsigned) {
  static_assert(std::is_same_v<decltype(host::Define::INVALID_DWORD), const std::uint32_t>);
  EXPECT_EQ(host::Define::INVALID_DWORD, 0xFFFFFFFFu);
  EXPECT_EQ(host::Define::INVALID_WORD, 65535u);
  EXPECT_EQ(host::Define::PORT_AUTO_SELECT, 65535u);
  EXPECT_EQ(host::Define::LOGIN_PORT, host::Define::BANK_PORT);
  EXPECT_EQ(static_cast<std::int64_t>(host::Define::INVALID_DWORD), 4294967295LL);
}

}  // namespace
}  // namespace quill::testing
