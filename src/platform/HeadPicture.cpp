/*
 * Turns the bytes of a PNG or JPEG into tightly packed RGBA, choosing the decoder by the leading
 * bytes and not by a file name or declared type. Both decoders read the header first, check the
 * size against kMaxSide, and only then allocate and decode the pixels. Failures come back as an
 * empty optional with a message in the caller's error string.
 */
#include "platform/HeadPicture.h"

#include <png.h>
#include <turbojpeg.h>

#include <cstring>

namespace quill::platform {
namespace {

bool IsPng(std::span<const std::uint8_t> b) {
  static const std::uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  // The length test comes first so that memcmp cannot read past a short input.
  return b.size() >= 8 && std::memcmp(b.data(), kSignature, 8) == 0;
}

bool IsJpeg(std::span<const std::uint8_t> b) {
  return b.size() >= 3 && b[0] == 0xFF && b[1] == 0xD8 && b[2] == 0xFF;
}

// Bounds the pixel buffer before it is allocated: at 4096 x 4096 x 4 bytes it reaches 64 MiB at
// the most.
bool SizeOk(int width, int height, std::string& error) {
  if (width > 0 && height > 0 && width <= HeadPicture::kMaxSide && height <= HeadPicture::kMaxSide)
    return true;
  error = "the image's size " + std::to_string(width) + "x" + std::to_string(height) +
          " is outside 1.." + std::to_string(HeadPicture::kMaxSide);
  return false;
}

std::optional<HeadPicture> DecodePng(std::span<const std::uint8_t> bytes, std::string& error) {
  png_image image{};
  // libpng's simplified API checks this version, so it must be set before the read begins.
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_memory(&image, bytes.data(), bytes.size())) {
    error = std::string("PNG: ") + image.message;
    return std::nullopt;
  }
  if (!SizeOk(static_cast<int>(image.width), static_cast<int>(image.height), error)) {
    png_image_free(&image);
    return std::nullopt;
  }
  // Must precede PNG_IMAGE_SIZE, which works out the buffer size from the format, and it makes
  // libpng convert grey, palette or RGB images to RGBA.
  image.format = PNG_FORMAT_RGBA;
  HeadPicture picture;
  picture.width = static_cast<int>(image.width);
  picture.height = static_cast<int>(image.height);
  picture.rgba.resize(PNG_IMAGE_SIZE(image));
  if (!png_image_finish_read(&image, nullptr, picture.rgba.data(), 0, nullptr)) {
    error = std::string("PNG: ") + image.message;
    png_image_free(&image);
    return std::nullopt;
  }
  return picture;
}

std::optional<HeadPicture> DecodeJpeg(std::span<const std::uint8_t> bytes, std::string& error) {
  tjhandle handle = tjInitDecompress();
  if (!handle) {
    error = "JPEG: no decoder";
    return std::nullopt;
  }
  int width = 0;
  int height = 0;
  int subsampling = 0;
  int colorspace = 0;
  HeadPicture picture;
  const auto size = static_cast<unsigned long>(bytes.size());
  bool ok = tjDecompressHeader3(handle, bytes.data(), size, &width, &height, &subsampling,
                                &colorspace) == 0 &&
            SizeOk(width, height, error);
  if (ok) {
    picture.width = width;
    picture.height = height;
    picture.rgba.resize(static_cast<std::size_t>(width) * height * 4);
    // The pitch of 0 means rows of width * 4 bytes with no padding, which matches the buffer's
    // size.
    ok = tjDecompress2(handle, bytes.data(), size, picture.rgba.data(), width, 0, height, TJPF_RGBA,
                       0) == 0;
  }
  // A message already written by SizeOk is kept. The decoder's own text is copied before
  // tjDestroy, because it belongs to the handle.
  if (!ok && error.empty()) error = std::string("JPEG: ") + tjGetErrorStr2(handle);
  tjDestroy(handle);
  if (!ok) return std::nullopt;
  return picture;
}

}  // namespace

std::optional<HeadPicture> HeadPicture::Decode(std::span<const std::uint8_t> bytes,
                                               std::string& error) {
  if (IsPng(bytes)) return DecodePng(bytes, error);
  if (IsJpeg(bytes)) return DecodeJpeg(bytes, error);
  error = "neither PNG nor JPEG";
  return std::nullopt;
}

}  // namespace quill::platform
