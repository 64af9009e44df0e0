/*
 * Keeps one OpenSSL digest context for the object's whole life: the constructor prepares it,
 * Update feeds it, and FinishHex reads the result and prepares it again for the next input.
 */
#include "base/Md5Digest.h"

#include <openssl/evp.h>

#include <stdexcept>

namespace quill::base {

Md5Digest::Md5Digest() : context_(EVP_MD_CTX_new()) {
  if (!context_ || EVP_DigestInit_ex(context_, EVP_md5(), nullptr) != 1) {
    // The destructor does not run when a constructor throws, so the context is released here;
    // EVP_MD_CTX_free accepts null.
    EVP_MD_CTX_free(context_);
    throw std::runtime_error("MD5 is not available");
  }
}

Md5Digest::~Md5Digest() {
  EVP_MD_CTX_free(context_);
}

void Md5Digest::Update(const void* data, std::size_t size) {
  if (EVP_DigestUpdate(context_, data, size) != 1) throw std::runtime_error("MD5 update failed");
}

std::string Md5Digest::FinishHex(HexCase letters) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned length = 0;
  if (EVP_DigestFinal_ex(context_, digest, &length) != 1 ||
      EVP_DigestInit_ex(context_, EVP_md5(), nullptr) != 1)
    throw std::runtime_error("MD5 finish failed");
  return ToHex({digest, length}, letters);
}

}  // namespace quill::base
