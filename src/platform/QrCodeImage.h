#pragma once
// A QR code of a text as a square picture for share screens: 256 x 256 pixels, a quiet
// zone of one module, modules drawn as whole pixel squares and the rest centred in white
// (as common QR writers lay it out). Error correction L and the text's UTF-8 bytes, the
// encoder's defaults.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quill::platform {

struct QrCodeImage {
  static constexpr int kSize = 256;
  static constexpr int kMargin = 1;

  int width = 0;
  int height = 0;
  // One byte a pixel, rows top-down: 0 black, 255 white.
  std::vector<std::uint8_t> gray;

  bool IsDark(int x, int y) const { return gray[static_cast<std::size_t>(y) * width + x] == 0; }

  // Empty with `error` set when the text cannot be encoded (empty, or too long for the
  // largest QR version).
  static std::optional<QrCodeImage> Encode(std::string_view text, std::string& error);
};

}  // namespace quill::platform
