/*
 * Gives each test its own temporary folder tree and an engine world running on it, and makes the
 * files that the tests load. Bundle sources go under srcDir and Pack turns them into bundles in
 * DataPath, while WriteBuiltin and WriteData put files in place without the packer. The static
 * makers return whole file contents as byte strings, which a test hands to one of the writers. The
 * folders exist before the world is made and are removed only after it is gone.
 */
#include "ResourceFixture.h"

#include <png.h>
#include <unistd.h>
#include <vorbis/vorbisenc.h>

#include <cmath>
#include <cstring>
#include <fstream>

#include "../engine/FixtureWorld.h"
#include "engine/assets/BundlePacker.h"
#include "host/AppPaths.h"

namespace quill::testing {

namespace fs = std::filesystem;

namespace {
// An ofstream does not create folders, so the parents are made first. Binary mode keeps image and
// audio bytes as they are on platforms that translate line ends.
void WriteFile(const fs::path& path, const std::string& bytes) {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << bytes;
}

// Appends the low byte first, whatever the byte order of the host, as WAV needs. Negative samples
// keep their two's complement bits: -8192 becomes the bytes 00 e0.
void Put16(std::string& s, int v) {
  s += static_cast<char>(v & 0xff);
  s += static_cast<char>((v >> 8) & 0xff);
}
void Put32(std::string& s, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) s += static_cast<char>((v >> (8 * i)) & 0xff);
}
}  // namespace

ResourceFixture::ResourceFixture() {
  // The process id keeps test processes that run at the same time apart, and the counter does so
  // for fixtures within one process.
  static int counter = 0;
  root = fs::temp_directory_path() /
         ("quill-resources-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
  appDir = root / "app";
  dataDir = root / "data";
  srcDir = root / "src";
  fs::create_directories(appDir / "Resources");
  fs::create_directories(dataDir);
  fs::create_directories(srcDir);
  world = FixtureWorld(appDir, dataDir);
  log = std::make_unique<engine::LogCapture>(world->log());
}

ResourceFixture::~ResourceFixture() {
  // Members are destroyed only after this body, which would be after remove_all, so both are
  // released by hand here. The capture was made from the world's log and therefore goes first.
  log.reset();
  world.reset();
  fs::remove_all(root);
}

void ResourceFixture::WriteSource(const std::string& relative, const std::string& bytes) {
  WriteFile(srcDir / relative, bytes);
}

void ResourceFixture::MakeBundleFolder(const std::string& folder, const std::string& settingsJson) {
  WriteSource(folder + "/bundle.json", settingsJson);
}

void ResourceFixture::Pack() {
  // Packs the whole source tree on each call, so a test can add folders and pack again to replace
  // the manifest.
  engine::BundlePacker::Pack(srcDir, host::AppPaths::DataPath());
}

void ResourceFixture::WriteBuiltin(const std::string& relative, const std::string& bytes) {
  WriteFile(appDir / "Resources" / relative, bytes);
}

void ResourceFixture::WriteData(const std::string& relative, const std::string& bytes) {
  WriteFile(fs::path(host::AppPaths::DataPath()) / relative, bytes);
}

void ResourceFixture::Step(int frames) {
  for (int i = 0; i < frames; ++i) world->loop().Step();
}

std::string ResourceFixture::Png(int width, int height, std::uint32_t rgba) {
  // The cast comes before the multiplication so that the product is computed in size_t and not in
  // int.
  std::vector<std::uint8_t> pixels(static_cast<std::size_t>(width) * height * 4);
  for (std::size_t i = 0; i < pixels.size(); i += 4) {
    // The colour reads as 0xRRGGBBAA: the default 0xff0000ff gives the bytes ff 00 00 ff, an
    // opaque red.
    pixels[i] = static_cast<std::uint8_t>(rgba >> 24);
    pixels[i + 1] = static_cast<std::uint8_t>(rgba >> 16);
    pixels[i + 2] = static_cast<std::uint8_t>(rgba >> 8);
    pixels[i + 3] = static_cast<std::uint8_t>(rgba);
  }
  png_image image;
  // The simplified libpng calls expect a zeroed struct with its version set.
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  image.width = static_cast<png_uint_32>(width);
  image.height = static_cast<png_uint_32>(height);
  image.format = PNG_FORMAT_RGBA;
  png_alloc_size_t size = 0;
  // With a null buffer this call only reports the size needed. The second call writes into a
  // string of that size, and the resize then trims it to the bytes written.
  png_image_write_to_memory(&image, nullptr, &size, 0, pixels.data(), 0, nullptr);
  std::string out(size, '\0');
  png_image_write_to_memory(&image, out.data(), &size, 0, pixels.data(), 0, nullptr);
  out.resize(size);
  return out;
}

std::string ResourceFixture::Wav(int frames, int rate, int channels) {
  std::string data;
  // A sawtooth that repeats after 64 values, from -8192 up to 63 * 256 - 8192 = 7936. With more
  // channels the values are interleaved.
  for (int i = 0; i < frames * channels; ++i) Put16(data, (i % 64) * 256 - 8192);
  std::string wav = "RIFF";
  // The RIFF size leaves out its own eight leading bytes: the 44-byte header counts as 36.
  // Wav(22050) has 44100 data bytes, so the field holds 44136.
  Put32(wav, static_cast<std::uint32_t>(36 + data.size()));
  wav += "WAVEfmt ";
  Put32(wav, 16);
  Put16(wav, 1);
  Put16(wav, channels);
  Put32(wav, static_cast<std::uint32_t>(rate));
  // Bytes per second, then bytes per frame: 22050 * 1 * 2 = 44100 and 2 with the default
  // arguments.
  Put32(wav, static_cast<std::uint32_t>(rate * channels * 2));
  Put16(wav, channels * 2);
  Put16(wav, 16);
  wav += "data";
  Put32(wav, static_cast<std::uint32_t>(data.size()));
  return wav + data;
}

std::string ResourceFixture::Ogg(int frames, int rate, int channels) {
  vorbis_info info;
  vorbis_info_init(&info);
  vorbis_encode_init_vbr(&info, channels, rate, 0.1f);
  vorbis_comment comment;
  vorbis_comment_init(&comment);
  vorbis_dsp_state dsp;
  vorbis_analysis_init(&dsp, &info);
  vorbis_block block;
  vorbis_block_init(&dsp, &block);
  ogg_stream_state stream;
  ogg_stream_init(&stream, 1);
  std::string out;
  ogg_page page;
  // Pageout yields a page only once enough data has gathered, while flush also forces out a
  // part-filled one. The headers and the end of the stream need the forced kind.
  auto flush = [&](bool all) {
    while (all ? ogg_stream_flush(&stream, &page) : ogg_stream_pageout(&stream, &page)) {
      out.append(reinterpret_cast<char*>(page.header), page.header_len);
      out.append(reinterpret_cast<char*>(page.body), page.body_len);
    }
  };
  ogg_packet header, commentPacket, codebooks;
  vorbis_analysis_headerout(&dsp, &comment, &header, &commentPacket, &codebooks);
  ogg_stream_packetin(&stream, &header);
  ogg_stream_packetin(&stream, &commentPacket);
  ogg_stream_packetin(&stream, &codebooks);
  // Vorbis audio must start on a fresh page, so the three header packets are flushed before any
  // audio packet goes in.
  flush(true);
  float** buffer = vorbis_analysis_buffer(&dsp, frames);
  for (int c = 0; c < channels; ++c)
    for (int i = 0; i < frames; ++i) buffer[c][i] = 0.5f * std::sin(i * 0.05f);
  vorbis_analysis_wrote(&dsp, frames);
  // A count of zero tells the encoder that the input has ended. Without it the last blocks would
  // not come out and no packet would carry the end mark.
  vorbis_analysis_wrote(&dsp, 0);
  ogg_packet packet;
  // Each finished block goes through the bitrate manager, which may hold packets back, hence the
  // inner loop that drains it.
  while (vorbis_analysis_blockout(&dsp, &block) == 1) {
    vorbis_analysis(&block, nullptr);
    vorbis_bitrate_addblock(&block);
    while (vorbis_bitrate_flushpacket(&dsp, &packet)) {
      ogg_stream_packetin(&stream, &packet);
      flush(false);
    }
  }
  flush(true);
  // Cleared in the reverse order of setup. The info struct goes last because the encoder state
  // refers to it.
  ogg_stream_clear(&stream);
  vorbis_block_clear(&block);
  vorbis_dsp_clear(&dsp);
  vorbis_comment_clear(&comment);
  vorbis_info_clear(&info);
  return out;
}

std::string ResourceFixture::Prefab(const std::string& name) {
  // The name is inserted without escaping, so it must hold no quotes or backslashes.
  return "{\"name\": \"" + name + "\"}";
}

}  // namespace quill::testing
