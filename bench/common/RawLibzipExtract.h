#pragma once
// The plain baseline of the unpacking benches: every entry of an open archive written
// straight to its file below `out` with libzip and stdio, no checks, no temporary files,
// no syncs.

#include <zip.h>

#include <cstdio>
#include <filesystem>
#include <vector>

namespace quill::bench {

inline void RawLibzipExtract(zip_t* z, const std::filesystem::path& out) {
  std::vector<char> block(64 * 1024);
  const zip_int64_t n = zip_get_num_entries(z, 0);
  for (zip_int64_t i = 0; i < n; ++i) {
    const std::filesystem::path target = out / zip_get_name(z, static_cast<zip_uint64_t>(i), 0);
    std::filesystem::create_directories(target.parent_path());
    zip_file_t* f = zip_fopen_index(z, static_cast<zip_uint64_t>(i), 0);
    std::FILE* file = std::fopen(target.c_str(), "wb");
    for (zip_int64_t got; (got = zip_fread(f, block.data(), block.size())) > 0;)
      std::fwrite(block.data(), 1, static_cast<std::size_t>(got), file);
    std::fclose(file);
    zip_fclose(f);
  }
  zip_discard(z);
}

}  // namespace quill::bench
