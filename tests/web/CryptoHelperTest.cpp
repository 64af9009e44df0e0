/*
 * Checks the AES, MD5 and RSA helpers against fixed answers, by round trips, and against the
 * openssl program. The text overloads carry ciphertext and keys as Base64 and give "" on failure,
 * while the byte overloads of AES give an empty optional. The openssl fixture makes one RSA key in
 * several file formats and passes messages through shell pipelines in both directions, so an error
 * that the helper makes the same way in both halves would still show.
 */
#include "base/CryptoHelper.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "base/Base64.h"

namespace quill::web {
namespace {

namespace fs = std::filesystem;

// The arguments are the AES key, the IV and the signing salt; key and IV are 16 bytes each.
const base::CryptoHelper kCrypto("0123456789abcdef", "fedcba9876543210", "signsalt123");
const std::string kKey = "0123456789abcdef";

// Runs a fixed openssl command line (no outside text in it) and returns its output.
std::string Shell(const std::string& command) {
  std::string out;
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return out;
  char buffer[4096];
  std::size_t n = 0;
  while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, n);
  // The status is that of the last command in a pipeline, so a failure earlier in a pipe shows in
  // the output instead.
  EXPECT_EQ(pclose(pipe), 0) << command;
  return out;
}

std::string Trimmed(std::string s) {
  while (!s.empty() && (s.back() == '\n' || s.back() == '\r')) s.pop_back();
  return s;
}

base::Bytes B(std::string_view s) {
  return base::Bytes(s.begin(), s.end());
}

// The known answers come from tests/web/known_answers.sh (the openssl command line).
TEST(CryptoHelperAes, MatchesTheOpensslCommandLine) {
  EXPECT_EQ(kCrypto.AesEncrypt("", kKey), "G1vGYeZgbxmoKNPG2gx6LQ==");
  EXPECT_EQ(kCrypto.AesEncrypt("Quill host", kKey), "Wj6/HZpQF2bLTMXQzBpsOw==");
  EXPECT_EQ(kCrypto.AesDecrypt("Wj6/HZpQF2bLTMXQzBpsOw==", kKey), "Quill host");
}

// Padding adds 1 to 16 bytes, so a full block gains another: n = 15 gives 16 bytes and n = 16
// gives 32.
TEST(CryptoHelperAes, AlwaysPadsAWholeBlock) {
  for (std::size_t n : {0u, 1u, 15u, 16u, 17u, 31u, 32u}) {
    const auto cipher = kCrypto.AesEncrypt(base::Bytes(n, 0x41), kKey);
    ASSERT_TRUE(cipher);
    EXPECT_EQ(cipher->size(), 16 * (n / 16 + 1)) << n;
  }
  // The empty text becomes one 16-byte block, which is 24 Base64 characters.
  EXPECT_EQ(kCrypto.AesEncrypt("", kKey).size(), 24u);
}

TEST(CryptoHelperAes, RoundTripsAnyText) {
  for (const std::string text :
       {"", "a", "0123456789abcdef", "中文，带标点！ and ASCII", "\x01\x02"}) {
    EXPECT_EQ(kCrypto.AesDecrypt(kCrypto.AesEncrypt(text, kKey), kKey), text);
  }
}

// Covers both ways of reporting failure. The text overload's "" can also be a real empty text, so
// the byte overload is what tells the two apart.
TEST(CryptoHelperAes, FailuresAreEmpty) {
  const base::Bytes cipher = *kCrypto.AesEncrypt(B("Quill host"), kKey);
  base::Bytes wrongPadding = cipher;
  wrongPadding.back() ^= 0x10;  // CFB: the last plain byte flips with it, 6 becomes 22
  // 15 bytes are not a whole block.
  base::Bytes shortBlock(cipher.begin(), cipher.end() - 1);
  EXPECT_FALSE(kCrypto.AesDecrypt(wrongPadding, kKey));
  EXPECT_FALSE(kCrypto.AesDecrypt(shortBlock, kKey));
  EXPECT_FALSE(kCrypto.AesDecrypt(base::Bytes{}, kKey));
  EXPECT_EQ(kCrypto.AesDecrypt("not base64!", kKey), "");
  EXPECT_EQ(kCrypto.AesDecrypt(base::Base64Encode(wrongPadding), kKey), "");
  // Nine bytes are no AES key length. The helper below has a good key but a two-byte IV.
  EXPECT_EQ(kCrypto.AesEncrypt("text", "short key"), "");
  const base::CryptoHelper badIv("0123456789abcdef", "iv", "");
  EXPECT_FALSE(badIv.AesEncrypt(B("text"), kKey));
}

TEST(CryptoHelperMd5, LowercaseHexOfTheBytes) {
  EXPECT_EQ(base::CryptoHelper::Md5Encrypt(""), "d41d8cd98f00b204e9800998ecf8427e");
  EXPECT_EQ(base::CryptoHelper::Md5Encrypt("abc"), "900150983cd24fb0d6963f7d28e17f72");
  EXPECT_EQ(base::CryptoHelper::Md5Encrypt(B("abc")), "900150983cd24fb0d6963f7d28e17f72");
  // The hash is over the UTF-8 bytes, six for these two characters.
  EXPECT_EQ(base::CryptoHelper::Md5Encrypt("中文"), "a7bac2239fcdcb3a067903d8077c4a07");
}

// A 512-bit key works on 64-byte blocks and PKCS#1 v1.5 padding takes at least 11 of them, which
// leaves 53 bytes for the message. Longer input is refused, not split over several blocks.
TEST(CryptoHelperRsa, GeneratedPairsCarryOneBlockOf53Bytes) {
  std::string pub;
  std::string priv;
  ASSERT_TRUE(base::CryptoHelper::GetRsaKey(pub, priv));
  // 32 characters is the length of an MD5 digest in hex.
  const std::string text32(32, 'x');
  const std::string cipher = base::CryptoHelper::RsaEncrypt(text32, pub);
  ASSERT_FALSE(cipher.empty());
  EXPECT_EQ(base::Base64Decode(cipher)->size(), 64u);
  EXPECT_EQ(base::CryptoHelper::RsaDecrypt(cipher, priv), text32);
  EXPECT_TRUE(base::CryptoHelper::RsaEncrypts(base::Bytes(53, 7), pub));
  EXPECT_FALSE(base::CryptoHelper::RsaEncrypts(base::Bytes(54, 7), pub));
  EXPECT_EQ(base::CryptoHelper::RsaEncrypt(std::string(60, 'x'), pub), "");
  // Keys swapped, or garbage, are failures, not crashes.
  EXPECT_EQ(base::CryptoHelper::RsaEncrypt("x", priv), "");
  EXPECT_EQ(base::CryptoHelper::RsaDecrypt(cipher, pub), "");
  // "AAAA" is valid Base64 for three bytes, so the failure comes from reading the key here, and
  // from the ciphertext's length in the next check.
  EXPECT_EQ(base::CryptoHelper::RsaDecrypt(cipher, "AAAA"), "");
  EXPECT_EQ(base::CryptoHelper::RsaDecrypt("AAAA", priv), "");
}

// Gives each test a folder with a fresh key: key.pem, the public key as pub.der, the private key
// in PKCS#8 form as priv.der, and the same private key in PKCS#1 form as pkcs1.der.
class CryptoHelperOpenssl : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("quill-crypto-" + std::to_string(getpid()));
    fs::create_directories(dir_);
    // Joined with && because the later steps read key.pem; a failed step ends the chain and Shell
    // reports its status.
    Shell("cd " + dir_.string() +
          " && openssl genpkey -algorithm RSA -pkeyopt rsa_keygen_bits:512"
          " -pkeyopt rsa_keygen_pubexp:3 -out key.pem 2>/dev/null"
          " && openssl pkey -in key.pem -pubout -outform DER -out pub.der"
          " && openssl pkcs8 -topk8 -nocrypt -in key.pem -outform DER -out priv.der"
          " && openssl rsa -in key.pem -traditional -outform DER -out pkcs1.der 2>/dev/null");
  }
  void TearDown() override { fs::remove_all(dir_); }
  std::string Text(const char* name) {
    return Trimmed(Shell("base64 -w0 " + (dir_ / name).string()));
  }
  fs::path dir_;
};

TEST_F(CryptoHelperOpenssl, KeysFromGenpkeyWorkBothWays) {
  const std::string pub = Text("pub.der");
  const std::string priv = Text("priv.der");
  const std::string cipher = base::CryptoHelper::RsaEncrypt("password 中", pub);
  ASSERT_FALSE(cipher.empty());
  // The temporary stream closes at the end of this statement, so the file is complete before the
  // shell reads it.
  std::ofstream((dir_ / "c.b64").string()) << cipher;
  const std::string plain = Shell("cd " + dir_.string() +
                                  " && base64 -d c.b64 | openssl pkeyutl -decrypt -inkey key.pem"
                                  " -pkeyopt rsa_padding_mode:pkcs1");
  EXPECT_EQ(plain, "password 中");

  Shell("cd " + dir_.string() +
        " && printf token | openssl pkeyutl -encrypt -pubin -keyform DER -inkey pub.der"
        " -pkeyopt rsa_padding_mode:pkcs1 | base64 -w0 > t.b64");
  std::ifstream in((dir_ / "t.b64").string());
  std::stringstream token;
  token << in.rdbuf();
  EXPECT_EQ(base::CryptoHelper::RsaDecrypt(token.str(), priv), "token");
}

TEST_F(CryptoHelperOpenssl, APkcs1PrivateKeyIsRefused) {
  const std::string pub = Text("pub.der");
  const std::string cipher = base::CryptoHelper::RsaEncrypt("x", pub);
  ASSERT_FALSE(cipher.empty());
  // Both files hold the same key, and priv.der opens this ciphertext below, so the refusal is due
  // to the key's format.
  EXPECT_EQ(base::CryptoHelper::RsaDecrypt(cipher, Text("pkcs1.der")), "");
  EXPECT_EQ(base::CryptoHelper::RsaDecrypt(cipher, Text("priv.der")), "x");
}

}  // namespace
}  // namespace quill::web
