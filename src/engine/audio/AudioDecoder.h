#pragma once
// Sound files to samples: WAV through SDL2's loader, Ogg Vorbis through libvorbisfile.
// Both come out as interleaved signed 16-bit samples at the file's own rate and channel
// count. Bounded: at most kMaxFrames frames and 8 channels. Throws BundleError.

#include <memory>
#include <string_view>

#include "engine/audio/AudioSamples.h"

namespace quill::engine {

struct AudioDecoder {
  static constexpr std::size_t kMaxFrames = 48000u * 60 * 10;  // ten minutes at 48 kHz
  static constexpr int kMaxChannels = 8;

  // By the file name's extension (".wav" or ".ogg", any case).
  static bool Handles(std::string_view fileName);
  static std::shared_ptr<const AudioSamples> Decode(std::string_view bytes,
                                                    std::string_view fileName);
  static std::shared_ptr<const AudioSamples> DecodeWav(std::string_view bytes);
  static std::shared_ptr<const AudioSamples> DecodeOgg(std::string_view bytes);
};

}  // namespace quill::engine
