// Signed update manifests: what verifies and what does not.
#include <gtest/gtest.h>

#include "base/Ed25519.h"

namespace quill::base {
namespace {

std::span<const std::uint8_t> Bytes(const std::string& text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

// Both keys are made afresh on each run, so the test compares outcomes and holds no fixed
// signature.
TEST(Ed25519Test, OnlyTheExactBytesSignedByTheKeyVerify) {
  const std::string key = Ed25519::GeneratePrivateKeyPem();
  const std::string other = Ed25519::GeneratePrivateKeyPem();
  const std::string publicKey = Ed25519::PublicKeyHexOf(key);
  // An Ed25519 public key is 32 bytes, two hex digits each.
  ASSERT_EQ(publicKey.size(), 64u);
  const std::string manifest = "1.05\n0123 lua/Main.lua\n";
  const std::vector<std::uint8_t> signature = Ed25519::Sign(key, Bytes(manifest));
  EXPECT_TRUE(Ed25519::Verify(publicKey, Bytes(manifest), signature));
  std::string changed = manifest;
  // Index 6 is the second digit of the hash: the first line takes 0 to 4, so "0123" becomes
  // "0923".
  changed[6] = '9';
  EXPECT_FALSE(Ed25519::Verify(publicKey, Bytes(changed), signature));
  EXPECT_FALSE(Ed25519::Verify(publicKey, Bytes(manifest), Ed25519::Sign(other, Bytes(manifest))));
  // A signature one byte short simply does not verify, while a malformed key, below, throws.
  std::vector<std::uint8_t> cut(signature.begin(), signature.end() - 1);
  EXPECT_FALSE(Ed25519::Verify(publicKey, Bytes(manifest), cut));
  EXPECT_THROW(Ed25519::Verify("abc", Bytes(manifest), signature), std::invalid_argument);
  EXPECT_THROW(Ed25519::Sign("not a key", Bytes(manifest)), std::runtime_error);
}

}  // namespace
}  // namespace quill::base
