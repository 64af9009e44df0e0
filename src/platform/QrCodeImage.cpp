/*
 * Encodes a text with libqrencode and paints the resulting modules as black squares on a white
 * picture of fixed size. The scale is the largest whole number of pixels that fits, and the pixels
 * left over widen the margin.
 */
#include "platform/QrCodeImage.h"

#include <qrencode.h>

#include <memory>

namespace quill::platform {

std::optional<QrCodeImage> QrCodeImage::Encode(std::string_view text, std::string& error) {
  if (text.empty()) {
    error = "a QR code needs a non-empty text";
    return std::nullopt;
  }
  const std::string data(text);
  // 8-bit mode over the raw bytes: the text may hold NULs or any UTF-8.
  std::unique_ptr<QRcode, decltype(&QRcode_free)> code(
      QRcode_encodeData(static_cast<int>(data.size()),
                        reinterpret_cast<const unsigned char*>(data.data()), 0, QR_ECLEVEL_L),
      &QRcode_free);
  if (!code) {
    error = "the text of " + std::to_string(text.size()) + " bytes does not fit a QR code";
    return std::nullopt;
  }
  const int modules = code->width + 2 * kMargin;
  // The smallest code has 21 modules: 256 / 23 gives scale 11, so the code is 231 pixels wide and
  // starts at offset 12. The largest has 177, where 256 / 179 still gives 1.
  const int scale = kSize / modules;
  if (scale < 1) {
    error = "the QR code of " + std::to_string(code->width) + " modules is wider than " +
            std::to_string(kSize) + " pixels";
    return std::nullopt;
  }
  const int offset = (kSize - code->width * scale) / 2;
  QrCodeImage image;
  image.width = kSize;
  image.height = kSize;
  image.gray.assign(static_cast<std::size_t>(kSize) * kSize, 255);
  for (int my = 0; my < code->width; ++my) {
    for (int mx = 0; mx < code->width; ++mx) {
      // Only the lowest bit tells dark from light; libqrencode uses the higher bits for other
      // facts about the module.
      if ((code->data[my * code->width + mx] & 1) == 0) continue;
      for (int y = 0; y < scale; ++y) {
        std::uint8_t* row =
            image.gray.data() + static_cast<std::size_t>(offset + my * scale + y) * kSize + offset;
        std::fill_n(row + mx * scale, scale, std::uint8_t{0});
      }
    }
  }
  return image;
}

}  // namespace quill::platform
