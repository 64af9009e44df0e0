// CryptoHelper's AES and MD5 on 1 KiB messages against the bare EVP calls of the same
// algorithms (the ratio is what the helper's padding, copies and Base64 cost), and, for
// scale, the `openssl speed` figures of the same algorithms taken in the same run.
#include <benchmark/benchmark.h>
#include <openssl/evp.h>

#include <cstdio>
#include <string>
#include <vector>

#include "base/CryptoHelper.h"
#include "common/RatioReporter.h"

namespace {

using quill::base::Bytes;
using quill::base::CryptoHelper;

const quill::base::CryptoHelper kCrypto("0123456789abcdef", "fedcba9876543210", "signsalt123");
const quill::base::Bytes kMessage(1024, 0x5A);

void BM_HelperAesEncrypt(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(kCrypto.AesEncrypt(kMessage, kCrypto.AesKey()));
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(kMessage.size()));
}
BENCHMARK(BM_HelperAesEncrypt);

void BM_EvpAesCfb128(benchmark::State& state) {
  const auto* key = reinterpret_cast<const unsigned char*>("0123456789abcdef");
  const auto* iv = reinterpret_cast<const unsigned char*>("fedcba9876543210");
  quill::base::Bytes out(kMessage.size() + 16);
  for (auto _ : state) {
    EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
    int n = 0;
    int m = 0;
    EVP_EncryptInit_ex(ctx, EVP_aes_128_cfb128(), nullptr, key, iv);
    EVP_EncryptUpdate(ctx, out.data(), &n, kMessage.data(), static_cast<int>(kMessage.size()));
    EVP_EncryptFinal_ex(ctx, out.data() + n, &m);
    EVP_CIPHER_CTX_free(ctx);
    benchmark::DoNotOptimize(out.data());
  }
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(kMessage.size()));
}
BENCHMARK(BM_EvpAesCfb128);

void BM_HelperMd5(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(quill::base::CryptoHelper::Md5Encrypt(kMessage));
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(kMessage.size()));
}
BENCHMARK(BM_HelperMd5);

void BM_EvpMd5(benchmark::State& state) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  for (auto _ : state) {
    EVP_Digest(kMessage.data(), kMessage.size(), digest, &length, EVP_md5(), nullptr);
    benchmark::DoNotOptimize(digest);
  }
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(kMessage.size()));
}
BENCHMARK(BM_EvpMd5);

// The 1024-byte column of `openssl speed`, in kB/s as it prints it (1000 bytes a kB).
void PrintOpensslSpeed(const char* args, const char* label) {
  const std::string command =
      std::string("openssl speed -bytes 1024 -seconds 1 ") + args + " 2>/dev/null | tail -1";
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return;
  char line[512] = {};
  const bool read = fgets(line, sizeof line, pipe) != nullptr;
  pclose(pipe);
  if (read) std::printf("openssl speed %s (1024-byte blocks): %s", label, line);
}

}  // namespace

int main(int argc, char** argv) {
  const int result = quill::bench::RunWithRatios(
      argc, argv,
      {{"CryptoHelper AES-128-CFB 1 KiB / bare EVP", "BM_HelperAesEncrypt", "BM_EvpAesCfb128",
        "none: reported"},
       {"CryptoHelper MD5 1 KiB / bare EVP", "BM_HelperMd5", "BM_EvpMd5", "none: reported"}});
  PrintOpensslSpeed("-evp aes-128-cfb", "aes-128-cfb");
  PrintOpensslSpeed("-evp md5", "md5");
  return result;
}
