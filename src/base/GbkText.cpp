/*
 * Converts between GBK and UTF-8 with iconv, replacing what cannot be converted instead of
 * failing. Each call opens its own Converter, so calls share no state; it throws if iconv lacks
 * the conversion.
 */
#include "base/GbkText.h"

#include <iconv.h>

#include <cerrno>
#include <stdexcept>

namespace quill::base {
namespace {

class Converter {
 public:
  Converter(const char* to, const char* from) : cd_(iconv_open(to, from)) {
    // iconv_open reports failure as -1, not null. Throwing here also means the destructor never
    // closes that value.
    if (cd_ == reinterpret_cast<iconv_t>(-1))
      throw std::runtime_error(std::string("no iconv conversion from ") + from + " to " + to);
  }
  ~Converter() { iconv_close(cd_); }
  Converter(const Converter&) = delete;
  Converter& operator=(const Converter&) = delete;

  // Converts all of `in`; on a byte that cannot be converted, appends `replacement`, skips
  // one input byte (or, for UTF-8 input, the whole character) and goes on.
  std::string Run(std::string_view in, std::string_view replacement, bool utf8Input) {
    std::string out;
    out.reserve(in.size() * 2);
    char* src = const_cast<char*>(in.data());
    std::size_t srcLeft = in.size();
    char block[512];
    while (srcLeft > 0) {
      char* dst = block;
      std::size_t dstLeft = sizeof block;
      const std::size_t r = iconv(cd_, &src, &srcLeft, &dst, &dstLeft);
      // Output made before an error or a full block is kept. 2000 ASCII bytes take four rounds:
      // three of 512 and one of 464.
      out.append(block, static_cast<std::size_t>(dst - block));
      if (r != static_cast<std::size_t>(-1)) break;
      if (errno == E2BIG) continue;
      out.append(replacement);
      std::size_t skip = 1;
      if (utf8Input) {
        const auto lead = static_cast<unsigned char>(*src);
        // The lead byte gives the character's length, so a four-byte character becomes one "?"
        // instead of four. The clamp covers a character cut off at the end of the input.
        skip = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
        if (skip > srcLeft) skip = srcLeft;
      }
      src += skip;
      srcLeft -= skip;
      // Puts the converter back in its initial state before it resumes after the skipped bytes.
      iconv(cd_, nullptr, nullptr, nullptr, nullptr);
    }
    return out;
  }

 private:
  iconv_t cd_;
};

}  // namespace

std::string GbkToUtf8(std::string_view gbkBytes) {
  Converter converter("UTF-8", "GBK");
  return converter.Run(gbkBytes, "\xEF\xBF\xBD", false);
}

std::string Utf8ToGbk(std::string_view utf8) {
  Converter converter("GBK", "UTF-8");
  return converter.Run(utf8, "?", true);
}

}  // namespace quill::base
