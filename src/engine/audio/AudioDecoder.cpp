/*
 * Turns the bytes of a WAV or Ogg Vorbis file into interleaved 16-bit samples. Decode picks the
 * decoder by file extension, not by content; each decoder reads from memory, passes the stream's
 * shape through CheckShape before building its result, and throws BundleError on failure. The Ogg
 * path feeds libvorbisfile through callbacks over a MemoryStream, while the WAV path lets SDL load
 * the whole file and then converts the sample format only.
 */
#include "engine/audio/AudioDecoder.h"

#include <SDL.h>
#include <vorbis/vorbisfile.h>

#include <algorithm>
#include <cstring>

#include "engine/assets/BundleArchive.h"

namespace quill::engine {
namespace {

// Takes the text from the last dot on, so "a.b.WAV" gives ".wav"; a name without a dot gives an
// empty string, which matches no decoder.
std::string LowerExtension(std::string_view name) {
  std::size_t dot = name.rfind('.');
  std::string ext(dot == std::string_view::npos ? std::string_view() : name.substr(dot));
  // The cast to unsigned char is needed because tolower is undefined for negative char values,
  // which bytes above 127 can be.
  for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return ext;
}

// The bounds are inclusive. The length limit counts frames, not seconds: 28,800,000 frames are ten
// minutes at 48 kHz but five at 96 kHz.
void CheckShape(int channels, int frequency, std::uint64_t frames) {
  if (channels < 1 || channels > AudioDecoder::kMaxChannels)
    throw BundleError("the sound has " + std::to_string(channels) + " channels");
  if (frequency < 1000 || frequency > 192000)
    throw BundleError("the sound's rate " + std::to_string(frequency) + " Hz is out of range");
  if (frames > AudioDecoder::kMaxFrames) throw BundleError("the sound is longer than the limit");
}

// Reads an Ogg stream from memory.
struct MemoryStream {
  // A view, not a copy: the caller's bytes must outlive the decoding.
  std::string_view bytes;
  std::size_t at = 0;
};

std::size_t ReadMemory(void* out, std::size_t size, std::size_t count, void* source) {
  auto* s = static_cast<MemoryStream*>(source);
  std::size_t want = size * count;
  // The subtraction cannot wrap, because reads and seeks both keep at within the size of bytes.
  std::size_t have = std::min(want, s->bytes.size() - s->at);
  std::memcpy(out, s->bytes.data() + s->at, have);
  s->at += have;
  // Like fread, the result counts whole items, not bytes; 0 at the end of the data tells the
  // library that the stream is over.
  return size ? have / size : 0;
}

int SeekMemory(void* source, ogg_int64_t offset, int whence) {
  auto* s = static_cast<MemoryStream*>(source);
  ogg_int64_t base = whence == SEEK_SET   ? 0
                     : whence == SEEK_CUR ? static_cast<ogg_int64_t>(s->at)
                                          : static_cast<ogg_int64_t>(s->bytes.size());
  ogg_int64_t to = base + offset;
  // Seeking exactly to the end is allowed. A refused seek leaves the position as it was.
  if (to < 0 || to > static_cast<ogg_int64_t>(s->bytes.size())) return -1;
  s->at = static_cast<std::size_t>(to);
  return 0;
}

long TellMemory(void* source) {
  return static_cast<long>(static_cast<MemoryStream*>(source)->at);
}

}  // namespace

bool AudioDecoder::Handles(std::string_view fileName) {
  std::string ext = LowerExtension(fileName);
  return ext == ".wav" || ext == ".ogg";
}

std::shared_ptr<const AudioSamples> AudioDecoder::Decode(std::string_view bytes,
                                                         std::string_view fileName) {
  std::string ext = LowerExtension(fileName);
  if (ext == ".wav") return DecodeWav(bytes);
  if (ext == ".ogg") return DecodeOgg(bytes);
  throw BundleError("not a sound file (.wav or .ogg)");
}

std::shared_ptr<const AudioSamples> AudioDecoder::DecodeWav(std::string_view bytes) {
  // SDL takes the size as an int, so a larger one would not survive the cast below.
  if (bytes.size() > static_cast<std::size_t>(INT32_MAX)) throw BundleError("the WAV is too long");
  SDL_RWops* in = SDL_RWFromConstMem(bytes.data(), static_cast<int>(bytes.size()));
  if (!in) throw BundleError(std::string("the WAV cannot be read: ") + SDL_GetError());
  SDL_AudioSpec spec;
  Uint8* data = nullptr;
  Uint32 length = 0;
  // The 1 makes SDL close the stream itself, on failure too, so no path here has to free it.
  if (!SDL_LoadWAV_RW(in, 1, &spec, &data, &length))
    throw BundleError(std::string("the WAV does not decode: ") + SDL_GetError());
  // Frees SDL's buffer on every way out, including the throws below.
  std::unique_ptr<Uint8, void (*)(Uint8*)> owned(data, [](Uint8* p) { SDL_FreeWAV(p); });
  // Bytes for one sample of every channel: 16-bit stereo gives 16 / 8 * 2 = 4. Zero must be
  // refused before the division that follows.
  int frameBytes = SDL_AUDIO_BITSIZE(spec.format) / 8 * spec.channels;
  if (frameBytes <= 0) throw BundleError("the WAV has no sample format");
  CheckShape(spec.channels, spec.freq, length / frameBytes);

  SDL_AudioCVT cvt;
  // Channels and rate are the same on both sides, so only the sample format changes; fitting the
  // rate to the device is left to AudioSource.
  if (SDL_BuildAudioCVT(&cvt, spec.format, spec.channels, spec.freq, AUDIO_S16SYS, spec.channels,
                        spec.freq) < 0) {
    throw BundleError(std::string("the WAV's format is not supported: ") + SDL_GetError());
  }
  // SDL converts in place and may need len_mult times the input size on the way, so the buffer is
  // sized for that and not for the result.
  std::vector<Uint8> buffer(static_cast<std::size_t>(length) * std::max(1, cvt.len_mult));
  std::memcpy(buffer.data(), data, length);
  cvt.len = static_cast<int>(length);
  cvt.buf = buffer.data();
  if (cvt.needed && SDL_ConvertAudio(&cvt) < 0)
    throw BundleError(std::string("the WAV does not convert: ") + SDL_GetError());
  // 1000 bytes of 8-bit stereo are 500 frames and convert to 2000 bytes, that is 1000 samples.
  // Without a conversion the bytes are already in the target format.
  std::size_t outBytes = cvt.needed ? static_cast<std::size_t>(cvt.len_cvt) : length;
  auto samples = std::make_shared<AudioSamples>();
  samples->channels = spec.channels;
  samples->frequency = spec.freq;
  samples->samples.resize(outBytes / sizeof(std::int16_t));
  std::memcpy(samples->samples.data(), buffer.data(),
              samples->samples.size() * sizeof(std::int16_t));
  return samples;
}

std::shared_ptr<const AudioSamples> AudioDecoder::DecodeOgg(std::string_view bytes) {
  MemoryStream stream{bytes};
  // There is no close callback, since the memory belongs to the caller.
  ov_callbacks callbacks{ReadMemory, SeekMemory, nullptr, TellMemory};
  OggVorbis_File file;
  if (ov_open_callbacks(&stream, &file, nullptr, 0, callbacks) != 0)
    throw BundleError("not an Ogg Vorbis stream");
  // Made only after a successful open, and declared after file so that ov_clear runs while file
  // still exists.
  std::unique_ptr<OggVorbis_File, int (*)(OggVorbis_File*)> owned(&file, ov_clear);
  vorbis_info* info = ov_info(&file, -1);
  if (!info) throw BundleError("the Ogg Vorbis stream has no header");
  ogg_int64_t total = ov_pcm_total(&file, -1);
  if (total < 0) throw BundleError("the Ogg Vorbis stream's length is unknown");
  CheckShape(info->channels, static_cast<int>(info->rate), static_cast<std::uint64_t>(total));
  auto samples = std::make_shared<AudioSamples>();
  samples->channels = info->channels;
  samples->frequency = static_cast<int>(info->rate);
  samples->samples.reserve(static_cast<std::size_t>(total) * info->channels);
  // In samples, not frames: 57,600,000 for stereo.
  const std::size_t limit = AudioDecoder::kMaxFrames * info->channels;
  char block[16384];
  int section = 0;
  for (;;) {
    // Asks for signed 16-bit words in the machine's own byte order, so a block can be copied
    // straight into the samples. One call may return less than a full block.
    long got = ov_read(&file, block, sizeof block, SDL_BYTEORDER == SDL_BIG_ENDIAN, 2, 1, &section);
    if (got == 0) break;
    if (got < 0) throw BundleError("the Ogg Vorbis stream is damaged");
    // A chained Ogg stream may change its format between sections, but the result has a single
    // channel count for all its samples.
    if (ov_info(&file, -1)->channels != samples->channels)
      throw BundleError("the Ogg Vorbis stream changes its channels");
    std::size_t count = static_cast<std::size_t>(got) / sizeof(std::int16_t);
    // Checked again on what is really decoded, before the vector grows, so the bound does not rest
    // on the total reported earlier.
    if (samples->samples.size() + count > limit)
      throw BundleError("the sound is longer than the limit");
    std::size_t at = samples->samples.size();
    samples->samples.resize(at + count);
    std::memcpy(samples->samples.data() + at, block, count * sizeof(std::int16_t));
  }
  return samples;
}

}  // namespace quill::engine
