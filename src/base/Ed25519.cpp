/*
 * Creates Ed25519 keys, signs and verifies through OpenSSL, with no state kept between calls.
 * Private keys travel as PEM text and are parsed anew by ReadPrivateKey each time; public keys
 * travel as hex. GeneratePrivateKeyPem feeds PublicKeyHexOf and Sign, whose results are what
 * Verify takes. Verify answers false for a signature that does not hold, while the key-handling
 * methods throw.
 */
#include "base/Ed25519.h"

#include <openssl/evp.h>
#include <openssl/pem.h>

#include <memory>
#include <stdexcept>

#include "base/HexText.h"

namespace quill::base {
namespace {

using KeyPtr = std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)>;
using ContextPtr = std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)>;
using BioPtr = std::unique_ptr<BIO, decltype(&BIO_free)>;

// The BIO reads straight from pem without copying it, so pem has to outlive it, which it does
// within this call.
KeyPtr ReadPrivateKey(const std::string& pem) {
  BioPtr bio(BIO_new_mem_buf(pem.data(), static_cast<int>(pem.size())), BIO_free);
  if (!bio) throw std::runtime_error("out of memory reading the private key");
  KeyPtr key(PEM_read_bio_PrivateKey(bio.get(), nullptr, nullptr, nullptr), EVP_PKEY_free);
  // The PEM reader accepts other key types as well, such as RSA, so the type needs its own check.
  if (!key || EVP_PKEY_get_id(key.get()) != EVP_PKEY_ED25519)
    throw std::runtime_error("the private key is no Ed25519 key in PEM form");
  return key;
}

}  // namespace

bool Ed25519::Verify(const std::string& publicKeyHex, std::span<const std::uint8_t> message,
                     std::span<const std::uint8_t> signature) {
  std::uint8_t raw[kPublicKeySize];
  // A malformed key throws because it is a settings mistake, whereas a signature of the wrong
  // length is just an invalid signature.
  if (!ParseHex(publicKeyHex, raw))
    throw std::invalid_argument("an Ed25519 public key is 64 hex digits");
  if (signature.size() != kSignatureSize) return false;
  KeyPtr key(EVP_PKEY_new_raw_public_key(EVP_PKEY_ED25519, nullptr, raw, sizeof raw),
             EVP_PKEY_free);
  if (!key) return false;
  ContextPtr context(EVP_MD_CTX_new(), EVP_MD_CTX_free);
  // The digest argument stays null because Ed25519 does its own hashing; naming a digest here
  // makes the init fail. It also needs the whole message in one call, so there is no update step.
  if (!context || EVP_DigestVerifyInit(context.get(), nullptr, nullptr, nullptr, key.get()) != 1)
    return false;
  // Only 1 means valid: a mismatch gives 0 and other errors may be negative, so testing for
  // non-zero would accept failures.
  return EVP_DigestVerify(context.get(), signature.data(), signature.size(), message.data(),
                          message.size()) == 1;
}

std::string Ed25519::GeneratePrivateKeyPem() {
  KeyPtr key(EVP_PKEY_Q_keygen(nullptr, nullptr, "ED25519"), EVP_PKEY_free);
  if (!key) throw std::runtime_error("cannot generate an Ed25519 key");
  BioPtr bio(BIO_new(BIO_s_mem()), BIO_free);
  if (!bio ||
      PEM_write_bio_PrivateKey(bio.get(), key.get(), nullptr, nullptr, 0, nullptr, nullptr) != 1)
    throw std::runtime_error("cannot write the Ed25519 key");
  char* data = nullptr;
  const long size = BIO_get_mem_data(bio.get(), &data);
  // data points into the BIO's own memory, so the text is copied out before the BIO is freed on
  // return.
  return std::string(data, static_cast<std::size_t>(size));
}

std::string Ed25519::PublicKeyHexOf(const std::string& privateKeyPem) {
  KeyPtr key = ReadPrivateKey(privateKeyPem);
  std::uint8_t raw[kPublicKeySize];
  // Goes in as the buffer's capacity and comes back as the number of bytes written.
  std::size_t size = sizeof raw;
  if (EVP_PKEY_get_raw_public_key(key.get(), raw, &size) != 1 || size != sizeof raw)
    throw std::runtime_error("cannot read the public half of the key");
  return ToHex(raw);
}

std::vector<std::uint8_t> Ed25519::Sign(const std::string& privateKeyPem,
                                        std::span<const std::uint8_t> message) {
  KeyPtr key = ReadPrivateKey(privateKeyPem);
  ContextPtr context(EVP_MD_CTX_new(), EVP_MD_CTX_free);
  std::vector<std::uint8_t> signature(kSignatureSize);
  std::size_t size = signature.size();
  if (!context || EVP_DigestSignInit(context.get(), nullptr, nullptr, nullptr, key.get()) != 1 ||
      EVP_DigestSign(context.get(), signature.data(), &size, message.data(), message.size()) != 1)
    throw std::runtime_error("cannot sign with the Ed25519 key");
  signature.resize(size);
  return signature;
}

}  // namespace quill::base
