/*
 * Runs AES, RSA and MD5 through OpenSSL's EVP calls and hands back raw bytes or text. Every AES
 * method goes through AesCrypt, which pads, runs the cipher with the instance's IV, and unpads.
 * The RSA methods are static: each call parses its key text afresh, and both directions share
 * RsaRun. The text overloads only add Base64 and character conversion around the same byte work.
 * After construction no method changes the three stored strings, and unique_ptr owners free the
 * OpenSSL objects on early returns.
 */
#include "base/CryptoHelper.h"

#include <openssl/evp.h>
#include <openssl/rsa.h>
#include <openssl/x509.h>

#include <memory>

#include "base/Base64.h"

namespace quill::base {

namespace {

// For AES-128 the block, the key and the IV are all this long, so AesCrypt checks both lengths
// against it and the padding helpers count in it.
constexpr std::size_t kAesBlock = 16;
// Used for generation only; parsed keys may have another size. 512 bits give a 64-byte modulus,
// and PKCS#1 v1.5 takes at least 11 bytes of it, so one message holds at most 53 bytes.
constexpr int kRsaBits = 512;
constexpr unsigned kRsaExponent = 3;

using CipherContext = std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)>;
using PkeyContext = std::unique_ptr<EVP_PKEY_CTX, decltype(&EVP_PKEY_CTX_free)>;
using Pkey = std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)>;

Bytes Utf8Bytes(std::string_view text) {
  return Bytes(text.begin(), text.end());
}
std::string Text(const Bytes& bytes) {
  return std::string(bytes.begin(), bytes.end());
}

// CFB is a stream mode, but the service pads as a block cipher would: every message gets
// 1 to 16 bytes of PKCS#7 padding, so the length is always a whole number of blocks.
Bytes PadPkcs7(const Bytes& plain) {
  Bytes padded = plain;
  // A full last block gains another whole one: 5 bytes get 11 bytes of value 11, 16 bytes get 16
  // of value 16, and empty input becomes one block. The last byte therefore always tells how much
  // to strip.
  const auto fill = static_cast<std::uint8_t>(kAesBlock - plain.size() % kAesBlock);
  padded.insert(padded.end(), fill, fill);
  return padded;
}

// Undoes PadPkcs7 and refuses whatever it could not have produced. This is also how a wrong key
// usually shows, since CFB itself decrypts any bytes without complaint.
std::optional<Bytes> UnpadPkcs7(Bytes padded) {
  if (padded.empty() || padded.size() % kAesBlock != 0) return std::nullopt;
  const std::uint8_t fill = padded.back();
  // The upper bound keeps the subtraction below from wrapping, as the size is at least 16 here. A
  // fill of 16 is valid: a single such block is an empty message.
  if (fill == 0 || fill > kAesBlock) return std::nullopt;
  for (std::size_t i = padded.size() - fill; i < padded.size(); ++i)
    if (padded[i] != fill) return std::nullopt;
  padded.resize(padded.size() - fill);
  return padded;
}

Pkey PublicKeyFromText(std::string_view text) {
  Pkey none(nullptr, &EVP_PKEY_free);
  const auto der = Base64Decode(text);
  if (!der || der->empty()) return none;
  const unsigned char* p = der->data();
  Pkey key(d2i_PUBKEY(nullptr, &p, static_cast<long>(der->size())), &EVP_PKEY_free);
  // d2i_PUBKEY moves p past what it parsed, so p short of the end means trailing bytes after the
  // key. Those are refused, and so is a well-formed key of another algorithm.
  if (!key || p != der->data() + der->size() || !EVP_PKEY_is_a(key.get(), "RSA")) return none;
  return key;
}

// Only PKCS#8 PrivateKeyInfo is accepted: a bare PKCS#1 RSAPrivateKey is not what the
// service hands out, and accepting it would hide a key mix-up.
Pkey PrivateKeyFromText(std::string_view text) {
  Pkey none(nullptr, &EVP_PKEY_free);
  const auto der = Base64Decode(text);
  if (!der || der->empty()) return none;
  const unsigned char* p = der->data();
  std::unique_ptr<PKCS8_PRIV_KEY_INFO, decltype(&PKCS8_PRIV_KEY_INFO_free)> info(
      d2i_PKCS8_PRIV_KEY_INFO(nullptr, &p, static_cast<long>(der->size())),
      &PKCS8_PRIV_KEY_INFO_free);
  if (!info || p != der->data() + der->size()) return none;
  // The resulting key does not depend on info, which is freed on return while the key lives on.
  Pkey key(EVP_PKCS82PKEY(info.get()), &EVP_PKEY_free);
  if (!key || !EVP_PKEY_is_a(key.get(), "RSA")) return none;
  return key;
}

// Carries out one RSA operation; the init and run functions passed in must belong to the same
// direction. Input too long for the modulus fails in run and comes back as nullopt.
template <typename Init, typename Run>
std::optional<Bytes> RsaRun(EVP_PKEY* key, const Bytes& input, Init init, Run run) {
  PkeyContext ctx(EVP_PKEY_CTX_new(key, nullptr), &EVP_PKEY_CTX_free);
  if (!ctx || init(ctx.get()) <= 0) return std::nullopt;
  // Padding can only be set after init, because the setting belongs to the operation that init
  // chose.
  if (EVP_PKEY_CTX_set_rsa_padding(ctx.get(), RSA_PKCS1_PADDING) <= 0) return std::nullopt;
  std::size_t size = 0;
  // With a null output buffer, run only reports an upper bound for the result's size.
  if (run(ctx.get(), nullptr, &size, input.data(), input.size()) <= 0) return std::nullopt;
  Bytes out(size);
  if (run(ctx.get(), out.data(), &size, input.data(), input.size()) <= 0) return std::nullopt;
  // The second run stored the real length in size. A decrypted message is shorter than the bound,
  // so without this cut it would end in zero bytes.
  out.resize(size);
  return out;
}

// Encodes a key as Base64 DER. As der starts out null, the i2d function allocates the buffer
// itself, and it has to be released with OPENSSL_free.
template <typename Encode>
std::string DerText(EVP_PKEY* key, Encode encode) {
  unsigned char* der = nullptr;
  const int length = encode(key, &der);
  if (length <= 0) return {};
  std::string text = Base64Encode(der, static_cast<std::size_t>(length));
  OPENSSL_free(der);
  return text;
}

// Has the shape of an i2d function so that DerText can call it; -1 makes DerText return empty
// text.
int PrivateKeyInfoDer(EVP_PKEY* key, unsigned char** der) {
  std::unique_ptr<PKCS8_PRIV_KEY_INFO, decltype(&PKCS8_PRIV_KEY_INFO_free)> info(
      EVP_PKEY2PKCS8(key), &PKCS8_PRIV_KEY_INFO_free);
  return info ? i2d_PKCS8_PRIV_KEY_INFO(info.get(), der) : -1;
}

std::string LowerHex(const unsigned char* data, std::size_t size) {
  static const char* digits = "0123456789abcdef";
  std::string out;
  out.reserve(size * 2);
  for (std::size_t i = 0; i < size; ++i) {
    out += digits[data[i] >> 4];
    out += digits[data[i] & 15];
  }
  return out;
}

// An MD5 digest is 16 bytes, giving 32 digits even for empty input, so an empty result can only
// mean failure.
std::string Md5Hex(const void* data, std::size_t size) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  if (EVP_Digest(data, size, digest, &length, EVP_md5(), nullptr) != 1) return {};
  return LowerHex(digest, length);
}

}  // namespace

CryptoHelper::CryptoHelper(std::string aesKey, std::string aesIv, std::string signKey)
    : aesKey_(std::move(aesKey)), aesIv_(std::move(aesIv)), signKey_(std::move(signKey)) {}

// The key comes from the caller but the IV from the instance. On decryption a nullopt can mean a
// bad length, a cipher failure or wrong padding; the caller cannot tell which.
std::optional<Bytes> CryptoHelper::AesCrypt(const Bytes& input, std::string_view strKey,
                                            bool encrypt) const {
  if (strKey.size() != kAesBlock || aesIv_.size() != kAesBlock) return std::nullopt;
  if (!encrypt && (input.empty() || input.size() % kAesBlock != 0)) return std::nullopt;
  const Bytes source = encrypt ? PadPkcs7(input) : input;
  CipherContext ctx(EVP_CIPHER_CTX_new(), &EVP_CIPHER_CTX_free);
  const auto* key = reinterpret_cast<const unsigned char*>(strKey.data());
  const auto* iv = reinterpret_cast<const unsigned char*>(aesIv_.data());
  if (!ctx ||
      EVP_CipherInit_ex(ctx.get(), EVP_aes_128_cfb128(), nullptr, key, iv, encrypt ? 1 : 0) != 1)
    return std::nullopt;
  // PadPkcs7 has already done the padding, so OpenSSL must neither add nor strip any.
  EVP_CIPHER_CTX_set_padding(ctx.get(), 0);
  Bytes out(source.size() + kAesBlock);
  int produced = 0;
  int finished = 0;
  if (EVP_CipherUpdate(ctx.get(), out.data(), &produced, source.data(),
                       static_cast<int>(source.size())) != 1 ||
      EVP_CipherFinal_ex(ctx.get(), out.data() + produced, &finished) != 1)
    return std::nullopt;
  out.resize(static_cast<std::size_t>(produced + finished));
  if (encrypt) return out;
  return UnpadPkcs7(std::move(out));
}

std::optional<Bytes> CryptoHelper::AesEncrypt(const Bytes& plain, std::string_view strKey) const {
  return AesCrypt(plain, strKey, true);
}

std::string CryptoHelper::AesEncrypt(std::string_view plain, std::string_view strKey) const {
  const auto cipher = AesCrypt(Utf8Bytes(plain), strKey, true);
  return cipher ? Base64Encode(*cipher) : std::string();
}

std::optional<Bytes> CryptoHelper::AesDecrypt(const Bytes& cipher, std::string_view strKey) const {
  return AesCrypt(cipher, strKey, false);
}

// An encrypted empty message also decrypts to the empty string, so callers who must tell it from a
// failure need the byte overload.
std::string CryptoHelper::AesDecrypt(std::string_view base64Cipher, std::string_view strKey) const {
  const auto cipher = Base64Decode(base64Cipher);
  if (!cipher) return {};
  const auto plain = AesCrypt(*cipher, strKey, false);
  return plain ? Text(*plain) : std::string();
}

std::string CryptoHelper::Md5Encrypt(std::string_view plain) {
  return Md5Hex(plain.data(), plain.size());
}

std::string CryptoHelper::Md5Encrypt(const Bytes& data) {
  return Md5Hex(data.data(), data.size());
}

std::optional<Bytes> CryptoHelper::RsaEncrypts(const Bytes& byteData, std::string_view publicKey) {
  const Pkey key = PublicKeyFromText(publicKey);
  if (!key) return std::nullopt;
  return RsaRun(key.get(), byteData, EVP_PKEY_encrypt_init, EVP_PKEY_encrypt);
}

std::string CryptoHelper::RsaEncrypt(std::string_view strData, std::string_view publicKey) {
  const auto cipher = RsaEncrypts(Utf8Bytes(strData), publicKey);
  return cipher ? Base64Encode(*cipher) : std::string();
}

std::optional<Bytes> CryptoHelper::RsaDecrypt(const Bytes& byteData, std::string_view privateKey) {
  const Pkey key = PrivateKeyFromText(privateKey);
  if (!key) return std::nullopt;
  // One block only: anything but exactly the modulus' length is not a message of ours.
  if (byteData.size() != static_cast<std::size_t>(EVP_PKEY_get_size(key.get())))
    return std::nullopt;
  return RsaRun(key.get(), byteData, EVP_PKEY_decrypt_init, EVP_PKEY_decrypt);
}

std::string CryptoHelper::RsaDecrypt(std::string_view base64Data, std::string_view privateKey) {
  const auto cipher = Base64Decode(base64Data);
  if (!cipher) return {};
  const auto plain = RsaDecrypt(*cipher, privateKey);
  return plain ? Text(*plain) : std::string();
}

bool CryptoHelper::GetRsaKey(std::string& publicKey, std::string& privateKey) {
  // Cleared first so that every early return leaves both texts empty; they are filled only once
  // both encodings have succeeded.
  publicKey.clear();
  privateKey.clear();
  PkeyContext ctx(EVP_PKEY_CTX_new_from_name(nullptr, "RSA", nullptr), &EVP_PKEY_CTX_free);
  if (!ctx || EVP_PKEY_keygen_init(ctx.get()) <= 0) return false;
  std::unique_ptr<BIGNUM, decltype(&BN_free)> exponent(BN_new(), &BN_free);
  if (!exponent || BN_set_word(exponent.get(), kRsaExponent) != 1) return false;
  if (EVP_PKEY_CTX_set_rsa_keygen_bits(ctx.get(), kRsaBits) <= 0 ||
      EVP_PKEY_CTX_set1_rsa_keygen_pubexp(ctx.get(), exponent.get()) <= 0)
    return false;
  EVP_PKEY* raw = nullptr;
  if (EVP_PKEY_keygen(ctx.get(), &raw) <= 0) return false;
  Pkey key(raw, &EVP_PKEY_free);
  std::string pub =
      DerText(key.get(), [](EVP_PKEY* k, unsigned char** der) { return i2d_PUBKEY(k, der); });
  std::string priv = DerText(key.get(), PrivateKeyInfoDer);
  if (pub.empty() || priv.empty()) return false;
  publicKey = std::move(pub);
  privateKey = std::move(priv);
  return true;
}

}  // namespace quill::base
