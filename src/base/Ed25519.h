#pragma once
// Ed25519 signatures (OpenSSL 3 EVP) of update manifests: the update tool signs with a
// private key file kept by the publisher; the client verifies with the 32-byte public key
// of its settings, given as 64 hex digits.

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace quill::base {

class Ed25519 {
 public:
  Ed25519() = delete;

  static constexpr std::size_t kPublicKeySize = 32;
  static constexpr std::size_t kSignatureSize = 64;

  // True when `signature` is a valid signature of `message` by the key. A public key that is
  // not 64 hex digits throws std::invalid_argument.
  static bool Verify(const std::string& publicKeyHex, std::span<const std::uint8_t> message,
                     std::span<const std::uint8_t> signature);

  // A new key pair: the private key as PEM (PKCS#8) text.
  static std::string GeneratePrivateKeyPem();
  // The public key (hex) of a PEM private key. Throws std::runtime_error.
  static std::string PublicKeyHexOf(const std::string& privateKeyPem);
  // Signs `message`. Throws std::runtime_error for a key that is no Ed25519 private key.
  static std::vector<std::uint8_t> Sign(const std::string& privateKeyPem,
                                        std::span<const std::uint8_t> message);
};

}  // namespace quill::base
