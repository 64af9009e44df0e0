#pragma once
// The fonts texts name, loaded once per client. A name is a registered alias or a file
// path; the default font is the first of the candidates that loads, preferring faces
// that cover Chinese. A font that does not load is logged once and its texts use the
// default font.

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/runtime/Singletion.h"
#include "engine/ui/Font.h"

namespace quill::engine::ui {

class FontLibrary : public Singletion<FontLibrary> {
 public:
  FontLibrary();

  // Font files tried, in order, for the default font.
  static const std::vector<std::string>& DefaultCandidates();

  void Register(const std::string& name, const std::string& path);
  // The named font, or the default one (logged once per name) when it does not load;
  // null only when no font at all can be loaded.
  std::shared_ptr<Font> Find(const std::string& name);
  std::shared_ptr<Font> Default();

 private:
  std::map<std::string, std::string> aliases_;
  std::map<std::string, std::shared_ptr<Font>> loaded_;
  std::map<std::string, bool> failed_;
  std::shared_ptr<Font> default_;
  bool defaultTried_ = false;
};

}  // namespace quill::engine::ui
