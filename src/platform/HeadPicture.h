#pragma once
// A decoded picture for head images and QR codes: 8-bit RGBA, rows top-down.

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace quill::platform {

struct HeadPicture {
  static constexpr int kMaxSide = 4096;

  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> rgba;

  // PNG or JPEG by their signatures; empty with `error` set for anything else, a broken
  // file, or a side longer than kMaxSide.
  static std::optional<HeadPicture> Decode(std::span<const std::uint8_t> bytes, std::string& error);
};

}  // namespace quill::platform
