// QR pictures read back by an independent decoder (zbarimg of Debian's zbar-tools).
#include "platform/QrCodeImage.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <vector>

namespace quill::platform {
namespace {

namespace fs = std::filesystem;

// Writes the picture as a PGM file, lets zbarimg decode it and returns what the tool prints. If
// the tool cannot run or finds no code the result is empty, so the caller's comparison fails. The
// process id in the file name keeps parallel test runs apart.
std::string ReadBack(const QrCodeImage& image) {
  const fs::path file =
      fs::temp_directory_path() / ("quill-qr-" + std::to_string(getpid()) + ".pgm");
  {
    // The inner block closes the stream, and so flushes it, before zbarimg opens the file.
    std::ofstream out(file, std::ios::binary);
    // A binary greymap: magic, size, highest value 255, then one raw byte for each pixel, row by
    // row.
    out << "P5\n" << image.width << " " << image.height << "\n255\n";
    out.write(reinterpret_cast<const char*>(image.gray.data()),
              static_cast<std::streamsize>(image.gray.size()));
  }
  std::string text;
  FILE* pipe = popen(("zbarimg --quiet --raw " + file.string() + " 2>/dev/null").c_str(), "r");
  if (pipe) {
    char buffer[4096];
    std::size_t n = 0;
    while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) text.append(buffer, n);
    pclose(pipe);
  }
  fs::remove(file);
  while (!text.empty() && text.back() == '\n') text.pop_back();
  // zbarimg ends its output with a newline, which is stripped above; a text that itself ended in
  // one would not compare equal.
  return text;
}

TEST(QrCodeImage, ADecoderReadsBackTheText) {
  for (const std::string& text : std::vector<std::string>{
           "https://example.invalid/share?code=AB12&from=quill", "x", std::string(300, 'q')}) {
    std::string error;
    const auto image = QrCodeImage::Encode(text, error);
    ASSERT_TRUE(image) << error;
    EXPECT_EQ(image->width, 256);
    EXPECT_EQ(image->height, 256);
    EXPECT_EQ(ReadBack(*image), text);
  }
}

TEST(QrCodeImage, OneModuleOfQuietZone) {
  std::string error;
  const auto image = QrCodeImage::Encode("x", error);
  ASSERT_TRUE(image);
  // Version 1 is 21 modules, 23 with the margin: 11 pixels a module and 3 pixels left
  // over, 1 of them on the left; so 12 white pixels, then the finder pattern's 7 modules.
  EXPECT_FALSE(image->IsDark(11, 11));
  EXPECT_TRUE(image->IsDark(12, 12));
  // The finder pattern's top edge covers 7 * 11 = 77 pixels, from 12 to 88, so 89 is the first
  // light one.
  EXPECT_TRUE(image->IsDark(12 + 11 * 7 - 1, 12));
  EXPECT_FALSE(image->IsDark(12 + 11 * 7, 12));
  // The right margin module starts at 1 + 22 * 11 = 243 and ends at 253; the two pixels left over,
  // 254 and 255, must be white too.
  EXPECT_FALSE(image->IsDark(255, 255));
}

TEST(QrCodeImage, TextsThatCannotBeEncodedAreRefused) {
  std::string error;
  EXPECT_FALSE(QrCodeImage::Encode("", error));
  EXPECT_FALSE(error.empty());
  // The largest QR version holds 2953 bytes in byte mode, so 4000 fit at no error correction
  // level.
  EXPECT_FALSE(QrCodeImage::Encode(std::string(4000, 'x'), error));
  EXPECT_NE(error.find("does not fit"), std::string::npos) << error;
}

}  // namespace
}  // namespace quill::platform
