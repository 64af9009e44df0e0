/*
 * Finds built-in assets by a path without extension or regard to case, and decodes them on first
 * use. FindFile and FindFolder search the main root and then the host root, and Open turns the
 * file found into assets, remembered in files_ by its full path. Load picks one asset from a file,
 * while LoadAll gathers from a file or a whole folder tree. Decoding can call Load again for
 * assets that refer to others, so Open is re-entrant and uses opening_ to stop cycles.
 */
#include "engine/assets/Resources.h"

#include <algorithm>
#include <fstream>
#include <sstream>

#include "engine/assets/AssetDecoder.h"
#include "engine/assets/AssetFileRules.h"
#include "engine/assets/AssetStore.h"
#include "engine/assets/BundleArchive.h"
#include "engine/assets/SpriteAsset.h"
#include "engine/assets/Texture2D.h"
#include "engine/runtime/Log.h"
#include "engine/runtime/World.h"
#include "engine/world/ModelAsset.h"

namespace quill::engine {
namespace fs = std::filesystem;
namespace {

constexpr std::uintmax_t kMaxFileBytes = 128u * 1024 * 1024;

std::string Lower(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

// A file that is missing or cannot be opened gives nothing, but one over the limit throws, so that
// Open reports the reason. The size is tested before any of it is read.
std::optional<std::string> ReadWhole(const fs::path& file) {
  std::error_code ec;
  std::uintmax_t size = fs::file_size(file, ec);
  if (ec) return std::nullopt;
  if (size > kMaxFileBytes) throw BundleError("\"" + file.string() + "\" is larger than the limit");
  std::ifstream in(file, std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// The child of folder whose name equals part without regard to case (an exact match
// first), or nothing.
std::optional<fs::path> ChildNamed(const fs::path& folder, std::string_view part, bool wantFolder) {
  std::error_code ec;
  fs::path exact = folder / std::string(part);
  // The type must match too, so a file named like the wanted folder does not end the search.
  if (fs::exists(exact, ec) && fs::is_directory(exact, ec) == wantFolder) return exact;
  std::vector<fs::path> matches;
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    if (it->is_directory(ec) != wantFolder) continue;
    if (Lower(it->path().filename().string()) == Lower(part)) matches.push_back(it->path());
  }
  if (matches.empty()) return std::nullopt;
  // Sorting makes the choice independent of directory order: if "icons" matches both "Icons" and
  // "ICONS", the result is "ICONS", as capitals sort first.
  std::sort(matches.begin(), matches.end());
  return matches.front();
}

// Empty parts are dropped, so "a//b/" gives "a" and "b", and an empty path gives no parts at all.
std::vector<std::string> SplitPath(std::string_view path) {
  std::vector<std::string> parts;
  std::size_t start = 0;
  while (start <= path.size()) {
    std::size_t slash = path.find('/', start);
    std::string part(path.substr(
        start, slash == std::string_view::npos ? std::string_view::npos : slash - start));
    if (!part.empty()) parts.push_back(part);
    if (slash == std::string_view::npos) break;
    start = slash + 1;
  }
  return parts;
}

// An empty path is accepted because it stands for the base folder itself; FindFileIn rules it out
// separately, since a file needs a name.
bool SafePath(std::string_view path) {
  return path.empty() || BundleArchive::IsSafeEntryName(path);
}

}  // namespace

void Resources::SetRoot(fs::path root) {
  root_ = std::move(root);
  // Forgets what was loaded, so later calls decode from the files again.
  files_.clear();
}

// Without a root set, the folder is worked out anew on each call and follows the current World's
// data path.
fs::path Resources::root() const {
  if (root_) return *root_;
  return fs::path(World::Current().application().dataPath) / "Resources";
}

void Resources::SetHostRoot(fs::path root) {
  hostRoot_ = std::move(root);
  files_.clear();
}

// The host root is only a fallback: a folder found in the main root hides one of the same path
// there, and the two are not merged.
std::optional<fs::path> Resources::FindFolder(std::string_view path) const {
  if (auto found = FindFolderIn(root(), path)) return found;
  return hostRoot_ ? FindFolderIn(*hostRoot_, path) : std::nullopt;
}

std::optional<fs::path> Resources::FindFile(std::string_view path) const {
  if (auto found = FindFileIn(root(), path)) return found;
  return hostRoot_ ? FindFileIn(*hostRoot_, path) : std::nullopt;
}

std::optional<fs::path> Resources::FindFolderIn(const fs::path& base, std::string_view path) const {
  if (!SafePath(path)) return std::nullopt;
  fs::path at = base;
  for (const std::string& part : SplitPath(path)) {
    auto child = ChildNamed(at, part, true);
    if (!child) return std::nullopt;
    at = *child;
  }
  std::error_code ec;
  if (!fs::is_directory(at, ec)) return std::nullopt;
  return at;
}

// Walks the folders as FindFolderIn does, but compares the last part with asset names instead of
// file names.
std::optional<fs::path> Resources::FindFileIn(const fs::path& base, std::string_view path) const {
  if (path.empty() || !SafePath(path)) return std::nullopt;
  std::vector<std::string> parts = SplitPath(path);
  if (parts.empty()) return std::nullopt;
  std::string last = parts.back();
  parts.pop_back();
  fs::path at = base;
  for (const std::string& part : parts) {
    auto child = ChildNamed(at, part, true);
    if (!child) return std::nullopt;
    at = *child;
  }
  // A resource is named without its extension: the files whose asset name matches.
  std::error_code ec;
  std::vector<fs::path> matches;
  for (fs::directory_iterator it(at, ec), end; !ec && it != end; it.increment(ec)) {
    if (!it->is_regular_file(ec)) continue;
    std::string file = it->path().filename().string();
    // Settings files are passed over, so they cannot be picked as the resource.
    if (AssetFileRules::IsSettingsFile(file)) continue;
    if (Lower(AssetFileRules::AssetName(file)) == Lower(last)) matches.push_back(it->path());
  }
  if (matches.empty()) return std::nullopt;
  std::sort(matches.begin(), matches.end());
  return matches.front();
}

// Returns the entry in files_, or null after logging when the file refers back to itself or cannot
// be decoded.
Resources::FileAssets* Resources::Open(const fs::path& file) {
  const std::string key = file.string();
  auto it = files_.find(key);
  if (it != files_.end()) {
    // One destroyed asset makes the whole entry stale, and the file is decoded again in full. A
    // file that yielded no assets counts as live and is not read again.
    bool allLive = std::all_of(it->second.assets.begin(), it->second.assets.end(),
                               [](const Handle<Asset>& h) { return h.Alive(); });
    if (allLive) return &it->second;
    files_.erase(it);
  }
  // The key is still listed while its own decoding is running, so finding it means that a chain of
  // references has come back to this file.
  if (std::find(opening_.begin(), opening_.end(), key) != opening_.end()) {
    LogError("Built-in resource \"" + key + "\" names itself");
    return nullptr;
  }
  opening_.push_back(key);
  // Removes the key on every way out, exceptions included. Nested calls finish before outer ones,
  // so the last element is the right one to pop.
  struct Done {
    std::vector<std::string>& opening;
    ~Done() { opening.pop_back(); }
  } done{opening_};
  const fs::path folder = file.parent_path();
  const std::string name = file.filename().string();
  auto read = [&folder](const std::string& relative) { return ReadWhole(folder / relative); };
  FileAssets loaded;
  try {
    std::vector<BundleAssetRecord> records = AssetFileRules::RecordsFor(name, read);
    std::vector<Asset*> made;
    AssetDecoder::Sources sources;
    sources.sourceName = file.parent_path().string();
    // These callbacks refer to locals of this function and must not be used after it returns. This
    // one turns a missing file into a BundleError, which the handler below logs.
    sources.read = [&read](const std::string& relative) {
      std::optional<std::string> bytes = read(relative);
      if (!bytes) throw BundleError("\"" + relative + "\" cannot be read");
      return *bytes;
    };
    // Only assets already made from this file are searched, so a record that needs a texture must
    // come after the texture's own record.
    sources.texture = [&made](const std::string& n) -> Texture2D* {
      for (Asset* a : made) {
        if (a->kind() == AssetKind::kTexture && a->name() == n) return static_cast<Texture2D*>(a);
      }
      return nullptr;
    };
    sources.sprite = [this, &folder](const std::string& n) -> SpriteAsset* {
      // An atlas names sprites of its own folder.
      std::error_code ec;
      fs::path rel = fs::relative(folder, root(), ec);
      // Load expects a path from the root: in the folder ui/icons the name "ok" becomes
      // "ui/icons/ok", and directly in the root it stays "ok".
      std::string base = rel.empty() || rel == "." ? std::string() : rel.generic_string() + "/";
      return Load<SpriteAsset>(base + n);
    };
    // Templates place models and controllers of their own folder.
    auto sibling = [this, &folder](const std::string& n) {
      std::error_code ec;
      fs::path rel = fs::relative(folder, root(), ec);
      return rel.empty() || rel == "." ? n : rel.generic_string() + "/" + n;
    };
    sources.model = [this, sibling](const std::string& n) { return Load<ModelAsset>(sibling(n)); };
    sources.controller = [this, sibling](const std::string& n) {
      return Load<AnimatorControllerAsset>(sibling(n));
    };
    for (const BundleAssetRecord& record : records) {
      Asset* asset = AssetDecoder::Decode(record, sources);
      made.push_back(asset);
      loaded.assets.emplace_back(asset);
    }
  } catch (const BundleError& e) {
    LogError("Built-in resource \"" + file.string() + "\" cannot be loaded: " + e.what());
    return nullptr;
  }
  // Stored only once every record has decoded, so a failed file is tried again, and logged again,
  // at the next request.
  return &(files_[key] = std::move(loaded));
}

Asset* Resources::Load(std::string_view path, std::optional<AssetKind> kind) {
  std::optional<fs::path> file = FindFile(path);
  if (!file) return nullptr;
  FileAssets* assets = Open(*file);
  if (!assets) return nullptr;
  // Takes the first live asset of the wanted kind in record order, or simply the first live one
  // when no kind is given.
  for (const Handle<Asset>& h : assets->assets) {
    Asset* a = h.Get();
    if (a && (!kind || a->kind() == *kind)) return a;
  }
  return nullptr;
}

// A file that matches the path wins over a folder of the same name. An empty path matches no file
// and so covers the whole root folder.
std::vector<Asset*> Resources::LoadAll(std::string_view path, std::optional<AssetKind> kind) {
  std::vector<Asset*> all;
  // A file that fails to open has been logged by Open and adds nothing; the others are still
  // collected.
  auto collect = [&](const fs::path& file) {
    if (FileAssets* assets = Open(file)) {
      for (const Handle<Asset>& h : assets->assets) {
        Asset* a = h.Get();
        if (a && (!kind || a->kind() == *kind)) all.push_back(a);
      }
    }
  };
  if (std::optional<fs::path> file = FindFile(path)) {
    collect(*file);
    return all;
  }
  std::optional<fs::path> folder = FindFolder(path);
  if (!folder) return all;
  std::vector<fs::path> files;
  std::error_code ec;
  for (fs::recursive_directory_iterator it(*folder, ec), end; !ec && it != end; it.increment(ec)) {
    if (it->is_regular_file(ec) && !AssetFileRules::IsSettingsFile(it->path().filename().string()))
      files.push_back(it->path());
  }
  // Gives callers the same order of assets whatever order the file system lists them in.
  std::sort(files.begin(), files.end());
  for (const fs::path& file : files) collect(file);
  return all;
}

}  // namespace quill::engine
