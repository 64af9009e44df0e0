#pragma once
// A streaming MD5 digest (OpenSSL EVP). MD5 here only names and checks files and builds
// the operator's request signatures; it is no protection against a deliberate forgery.

#include <cstddef>
#include <cstdint>
#include <string>

#include "base/HexText.h"

// OpenSSL's context type, so that users of the digest need not include OpenSSL.
struct evp_md_ctx_st;

namespace quill::base {

class Md5Digest {
 public:
  // Throws std::runtime_error when the crypto library offers no MD5.
  Md5Digest();
  ~Md5Digest();
  Md5Digest(const Md5Digest&) = delete;
  Md5Digest& operator=(const Md5Digest&) = delete;

  void Update(const void* data, std::size_t size);
  // The digest of everything updated so far, as 32 hex digits; the digest then starts over.
  std::string FinishHex(HexCase letters = HexCase::Lower);

 private:
  evp_md_ctx_st* context_;
};

}  // namespace quill::base
