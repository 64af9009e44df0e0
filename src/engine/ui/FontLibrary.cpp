/*
 * Resolves font names to shared fonts and remembers both successes and failures, so a repeated
 * lookup does not go back to the file. Find checks loaded_ and failed_ before loading, and falls
 * back to Default, which walks the candidate list a single time.
 */
#include "engine/ui/FontLibrary.h"

#include "engine/runtime/Log.h"

namespace quill::engine::ui {

FontLibrary::FontLibrary() = default;

const std::vector<std::string>& FontLibrary::DefaultCandidates() {
  static const std::vector<std::string> candidates = {
      "/usr/share/fonts/truetype/wqy/wqy-microhei.ttc",
      "/usr/share/fonts/truetype/wqy/wqy-zenhei.ttc",
      "/usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc",
      "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf",
  };
  return candidates;
}

void FontLibrary::Register(const std::string& name, const std::string& path) {
  aliases_[name] = path;
  // Dropping both remembered outcomes makes the next Find load from the new path, even if the name
  // failed before.
  loaded_.erase(name);
  failed_.erase(name);
}

std::shared_ptr<Font> FontLibrary::Default() {
  if (defaultTried_) return default_;
  // Set before the loop so that total failure is remembered too: later calls return null without
  // new attempts or log lines.
  defaultTried_ = true;
  for (const std::string& path : DefaultCandidates()) {
    std::string error;
    if ((default_ = Font::Load(path, error))) return default_;
  }
  LogError("No font could be loaded; texts measure and draw as empty");
  return nullptr;
}

std::shared_ptr<Font> FontLibrary::Find(const std::string& name) {
  if (name.empty()) return Default();
  if (auto it = loaded_.find(name); it != loaded_.end()) return it->second;
  if (failed_.count(name)) return Default();
  auto alias = aliases_.find(name);
  // A name without an alias is used as the path itself.
  std::string path = alias == aliases_.end() ? name : alias->second;
  std::string error;
  if (std::shared_ptr<Font> font = Font::Load(path, error)) {
    loaded_[name] = font;
    return font;
  }
  failed_[name] = true;
  LogError("Font \"" + name + "\" could not be loaded: " + error + "; using the default font");
  return Default();
}

}  // namespace quill::engine::ui
