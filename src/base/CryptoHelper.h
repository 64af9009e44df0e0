#pragma once
// The ciphers and digests of the web service client, combined exactly as the operator's
// service expects them: AES-128 in CFB mode with 128-bit feedback and PKCS#7 padding over
// the whole message, RSA with PKCS#1 v1.5 padding on 512-bit keys with exponent 3, keys
// as Base64 DER (X.509 SubjectPublicKeyInfo, PKCS#8 PrivateKeyInfo), MD5 as lowercase hex.
//
// These are weak by today's measure (a fixed IV, 512-bit RSA, MD5 signatures). They are
// what the server speaks, so they stay exactly so; nothing else in the client should use
// this class for its own secrets.
//
// Failures never raise: byte forms return nullopt, text forms the empty string. Every call
// builds its own cipher objects, so an instance may be used from any thread.
// It lives below the web service, which is its only user, because it needs nothing of the
// network: its tests, bench and fuzzer then build without the HTTP and WebSocket stack.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quill::base {

using Bytes = std::vector<std::uint8_t>;

class CryptoHelper {
 public:
  // The three deployment settings. The key and IV must be 16 characters each (AES-128);
  // with any other length every AES call fails.
  CryptoHelper(std::string aesKey, std::string aesIv, std::string signKey);

  const std::string& AesKey() const { return aesKey_; }
  const std::string& SignKey() const { return signKey_; }

  std::optional<Bytes> AesEncrypt(const Bytes& plain, std::string_view strKey) const;
  std::string AesEncrypt(std::string_view plain, std::string_view strKey) const;
  std::optional<Bytes> AesDecrypt(const Bytes& cipher, std::string_view strKey) const;
  std::string AesDecrypt(std::string_view base64Cipher, std::string_view strKey) const;

  static std::string Md5Encrypt(std::string_view plain);
  static std::string Md5Encrypt(const Bytes& data);

  static std::optional<Bytes> RsaEncrypts(const Bytes& byteData, std::string_view publicKey);
  static std::string RsaEncrypt(std::string_view strData, std::string_view publicKey);
  static std::optional<Bytes> RsaDecrypt(const Bytes& byteData, std::string_view privateKey);
  static std::string RsaDecrypt(std::string_view base64Data, std::string_view privateKey);

  // A fresh 512-bit pair with exponent 3; false (both texts empty) when generation fails.
  static bool GetRsaKey(std::string& publicKey, std::string& privateKey);

 private:
  std::optional<Bytes> AesCrypt(const Bytes& input, std::string_view strKey, bool encrypt) const;

  std::string aesKey_;
  std::string aesIv_;
  std::string signKey_;
};

}  // namespace quill::base
