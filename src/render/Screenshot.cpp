/*
 * Packs a frame's RGBA pixels to RGB, encodes them in memory with libpng, and hands the finished
 * bytes to the atomic writer, so an encoding failure never touches the disk.
 */
#include "render/Screenshot.h"

#include <png.h>

#include <cstring>
#include <vector>

#include "base/AtomicFileWriter.h"

namespace quill::render {

bool Screenshot::WritePng(const engine::FrameBuffer& frame, const std::string& path,
                          std::string& error) {
  if (frame.width() <= 0 || frame.height() <= 0) {
    error = "the frame has no pixels";
    return false;
  }
  if (path.empty()) {
    error = "no file name was given";
    return false;
  }
  png_image image;
  // libpng's simplified API needs the structure zeroed, its opaque pointer above all, before the
  // version and format are set.
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  image.width = static_cast<png_uint_32>(frame.width());
  image.height = static_cast<png_uint_32>(frame.height());
  image.format = PNG_FORMAT_RGB;
  std::vector<std::uint8_t> rgb(static_cast<std::size_t>(frame.width()) * frame.height() * 3);
  const auto& rgba = frame.pixels();
  // Alpha is dropped: pixel 1 moves from rgba[4..6] to rgb[3..5].
  for (std::size_t i = 0, j = 0; j < rgb.size(); i += 4, j += 3) {
    rgb[j] = rgba[i];
    rgb[j + 1] = rgba[i + 1];
    rgb[j + 2] = rgba[i + 2];
  }
  // One encoding into a buffer of the largest size a PNG of this frame can take.
  png_alloc_size_t size = PNG_IMAGE_PNG_SIZE_MAX(image);
  std::vector<std::uint8_t> bytes(size);
  // The row stride of 0 means tightly packed rows. `size` goes in as the buffer's capacity and
  // comes back as the bytes written, hence the resize below.
  if (!png_image_write_to_memory(&image, bytes.data(), &size, 0, rgb.data(), 0, nullptr)) {
    error = std::string("libpng cannot encode the frame: ") + image.message;
    return false;
  }
  bytes.resize(size);
  // Turns the writer's exceptions into this function's false and reason.
  try {
    base::AtomicFileWriter::WriteAll(path, bytes);
  } catch (const std::exception& e) {
    error = "\"" + path + "\" cannot be written: " + e.what();
    return false;
  }
  return true;
}

}  // namespace quill::render
