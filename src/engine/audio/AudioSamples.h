#pragma once
// Decoded sound: interleaved signed 16-bit samples, shared by the clip and every source
// playing it.

#include <cstdint>
#include <vector>

namespace quill::engine {

struct AudioSamples {
  int channels = 0;
  int frequency = 0;
  std::vector<std::int16_t> samples;  // frames * channels
  std::size_t frames() const { return channels > 0 ? samples.size() / channels : 0; }
};

}  // namespace quill::engine
