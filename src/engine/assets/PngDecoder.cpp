/*
 * Decodes a PNG in two stages, so that the limits are applied before memory for pixels is set
 * aside. ReadSize takes the dimensions straight from the leading bytes and has CheckSize judge
 * them; Decode calls it first and then lets libpng do the work.
 */
#include "engine/assets/PngDecoder.h"

#include <png.h>

#include <cstring>

#include "engine/assets/BundleArchive.h"

namespace quill::engine {
namespace {

constexpr unsigned char kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};

// Widening each byte before the shift keeps a high first byte out of the sign bit of int. The
// bytes 00 00 01 00 give 256.
std::uint32_t BigEndian32(const unsigned char* p) {
  return (std::uint32_t(p[0]) << 24) | (std::uint32_t(p[1]) << 16) | (std::uint32_t(p[2]) << 8) |
         p[3];
}

// Both limits apply: 8192x2048 is exactly 16777216 pixels and passes, while 8192x8192 respects the
// side limit but has too many pixels.
void CheckSize(std::uint64_t width, std::uint64_t height) {
  if (width == 0 || height == 0) throw BundleError("the PNG image is empty");
  if (width > PngDecoder::kMaxSide || height > PngDecoder::kMaxSide ||
      width * height > static_cast<std::uint64_t>(PngDecoder::kMaxPixels)) {
    throw BundleError("the PNG image declares " + std::to_string(width) + "x" +
                      std::to_string(height) + " pixels, more than the limit");
  }
}

}  // namespace

// The 24 bytes are 8 of signature and 4 each for length, type, width and height, which puts the
// type at 12 and the numbers at 16 and 20. The casts to int cannot overflow after CheckSize.
PngDecoder::Size PngDecoder::ReadSize(std::string_view bytes) {
  // Signature, then the IHDR chunk: length, "IHDR", width, height.
  if (bytes.size() < 24 || std::memcmp(bytes.data(), kSignature, 8) != 0 ||
      std::memcmp(bytes.data() + 12, "IHDR", 4) != 0) {
    throw BundleError("not a PNG image");
  }
  auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
  std::uint32_t width = BigEndian32(p + 16);
  std::uint32_t height = BigEndian32(p + 20);
  CheckSize(width, height);
  return {static_cast<int>(width), static_cast<int>(height)};
}

std::shared_ptr<const Texture> PngDecoder::Decode(std::string_view bytes, std::string name) {
  Size size = ReadSize(bytes);
  png_image image;
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_memory(&image, bytes.data(), bytes.size())) {
    std::string why = image.message;
    png_image_free(&image);
    throw BundleError("the PNG image does not decode: " + why);
  }
  // The buffer below is sized from libpng's own reading of the header, so that must agree with the
  // size that was checked.
  if (static_cast<int>(image.width) != size.width ||
      static_cast<int>(image.height) != size.height) {
    png_image_free(&image);
    throw BundleError("the PNG image's header is inconsistent");
  }
  // Must be set before PNG_IMAGE_SIZE, which depends on it: at four bytes a pixel, 256x256 needs
  // 262144 bytes.
  image.format = PNG_FORMAT_RGBA;
  auto texture = std::make_shared<Texture>();
  texture->name = std::move(name);
  texture->width = size.width;
  texture->height = size.height;
  texture->rgba.resize(PNG_IMAGE_SIZE(image));
  if (!png_image_finish_read(&image, nullptr, texture->rgba.data(), 0, nullptr)) {
    std::string why = image.message;
    png_image_free(&image);
    throw BundleError("the PNG image does not decode: " + why);
  }
  png_image_free(&image);
  return texture;
}

}  // namespace quill::engine
