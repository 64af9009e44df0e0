/*
 * Turns a folder tree into zip bundles plus one manifest archive, in passes that run one after the
 * other. Pack has FindBundles read the bundle settings and hand the files out to their bundles,
 * then compares the resulting names with each other and with the manifest's, and only then starts
 * writing. WriteBundle turns a bundle's files into index records and archive entries, and
 * WriteManifest runs last over the same list. BundleSource carries what the passes share. Faults
 * found here are thrown as std::runtime_error, but a dependency that is not among the bundles only
 * adds a warning.
 */
#include "engine/assets/BundlePacker.h"

#include <algorithm>
#include <fstream>
#include <map>
#include <set>
#include <sstream>

#include <nlohmann/json.hpp>

#include "engine/assets/AssetBundleManifest.h"
#include "engine/assets/AssetFileRules.h"
#include "engine/assets/BundleArchive.h"
#include "engine/assets/BundleIndex.h"
#include "engine/assets/BundleZipWriter.h"

namespace quill::engine {
namespace fs = std::filesystem;
namespace {

using nlohmann::json;

// The cast to unsigned char matters: std::tolower is undefined for the negative values that a
// plain char can hold for bytes above 127.
std::string Lower(std::string text) {
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

// Gives nothing when the path is no regular file or cannot be opened, while an empty file gives an
// empty string. Binary mode keeps line ends as they are on every platform.
std::optional<std::string> ReadWhole(const fs::path& file) {
  std::error_code ec;
  if (!fs::is_regular_file(file, ec)) return std::nullopt;
  std::ifstream in(file, std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

struct BundleSource {
  fs::path folder;
  std::string name;
  std::vector<std::string> dependencies;
  // Kept beside the name, which already ends in the variant once ReadBundleSettings returns;
  // WriteManifest uses it to fill the variants list.
  bool hasVariant = false;
  std::vector<std::string> files;  // relative to folder, '/' separated, sorted
};

// Starts with the folder's path below src as the name and lets the settings override it. An
// unknown key is an error, so a misspelt one is not silently ignored.
BundleSource ReadBundleSettings(const fs::path& src, const fs::path& folder) {
  BundleSource bundle;
  bundle.folder = folder;
  std::string relative = fs::relative(folder, src).generic_string();
  if (relative == ".")
    throw std::runtime_error("\"" + src.string() + "\" itself cannot be a bundle");
  bundle.name = Lower(relative);
  fs::path settingsFile = folder / "bundle.json";
  json settings;
  try {
    settings = json::parse(*ReadWhole(settingsFile));
  } catch (const json::exception& e) {
    throw std::runtime_error("\"" + settingsFile.string() + "\" is not valid JSON: " + e.what());
  }
  if (!settings.is_object())
    throw std::runtime_error("\"" + settingsFile.string() + "\" must be a JSON object");
  std::string variant;
  for (const auto& [key, value] : settings.items()) {
    if (key == "name") {
      // A dot is refused because it separates the name from the variant in the finished name.
      if (!value.is_string() || !BundleArchive::IsSafeEntryName(value.get<std::string>()) ||
          value.get<std::string>().find('.') != std::string::npos)
        throw std::runtime_error("\"" + settingsFile.string() +
                                 "\": \"name\" must be a bundle path");
      bundle.name = Lower(value.get<std::string>());
    } else if (key == "variant") {
      if (!value.is_string() || value.get<std::string>().empty() ||
          value.get<std::string>().find_first_of("./") != std::string::npos)
        throw std::runtime_error("\"" + settingsFile.string() +
                                 "\": \"variant\" must be a plain name");
      variant = Lower(value.get<std::string>());
      bundle.hasVariant = true;
    } else if (key == "dependencies") {
      if (!value.is_array())
        throw std::runtime_error("\"" + settingsFile.string() +
                                 "\": \"dependencies\" must be an array");
      for (const json& d : value) {
        // Unlike "name", a dependency may hold a dot, since it can point at a variant such as
        // "art.hd". Lower case makes it comparable with the finished names in Pack.
        if (!d.is_string() || !BundleArchive::IsSafeEntryName(d.get<std::string>()))
          throw std::runtime_error("\"" + settingsFile.string() +
                                   "\": dependencies are bundle names");
        bundle.dependencies.push_back(Lower(d.get<std::string>()));
      }
    } else {
      throw std::runtime_error("\"" + settingsFile.string() + "\": unknown key \"" + key + "\"");
    }
  }
  // Joined after the loop so that the result does not depend on the order of the keys: name "Art"
  // with variant "HD" gives "art.hd".
  if (bundle.hasVariant) bundle.name += "." + variant;
  return bundle;
}

std::vector<BundleSource> FindBundles(const fs::path& src) {
  std::vector<fs::path> folders;
  for (auto it = fs::recursive_directory_iterator(src); it != fs::recursive_directory_iterator();
       ++it) {
    if (it->is_directory() && fs::is_regular_file(it->path() / "bundle.json"))
      folders.push_back(it->path());
  }
  // Directory iteration has no fixed order. Sorting the folders here and each bundle's files below
  // keeps the output the same from run to run.
  std::sort(folders.begin(), folders.end());
  std::vector<BundleSource> bundles;
  for (const fs::path& folder : folders) bundles.push_back(ReadBundleSettings(src, folder));
  // Each file belongs to its nearest bundle folder.
  for (auto it = fs::recursive_directory_iterator(src); it != fs::recursive_directory_iterator();
       ++it) {
    if (!it->is_regular_file()) continue;
    // A bundle folder qualifies when the relative path does not start with "..", so all that
    // qualify lie on the file's own path and the longest is the deepest. With bundles at art and
    // art/ui, the file art/ui/icons/a.png goes to art/ui as "icons/a.png". A file under no bundle
    // folder is left out.
    BundleSource* owner = nullptr;
    for (BundleSource& b : bundles) {
      fs::path rel = fs::relative(it->path(), b.folder);
      if (!rel.empty() && *rel.begin() != ".." &&
          (!owner || b.folder.string().size() > owner->folder.string().size()))
        owner = &b;
    }
    if (owner) owner->files.push_back(fs::relative(it->path(), owner->folder).generic_string());
  }
  for (BundleSource& b : bundles) std::sort(b.files.begin(), b.files.end());
  return bundles;
}

void WriteBundle(const BundleSource& source, const fs::path& out) {
  BundleIndex index;
  index.name = source.name;
  std::set<std::pair<std::string, int>> seen;
  std::vector<std::string> entries;
  auto read = [&source](const std::string& relative) {
    return ReadWhole(source.folder / relative);
  };
  for (const std::string& file : source.files) {
    if (!BundleArchive::IsSafeEntryName(file))
      throw std::runtime_error("\"" + file + "\" has a name a bundle cannot hold");
    std::vector<BundleAssetRecord> records;
    try {
      records = AssetFileRules::RecordsFor(file, read);
    } catch (const std::exception& e) {
      throw std::runtime_error("\"" + (source.folder / file).string() + "\": " + e.what());
    }
    for (BundleAssetRecord& r : records) {
      // Names clash without regard to case, but only within one kind: a texture and a sprite may
      // both be called "hero".
      auto key = std::make_pair(Lower(r.name), static_cast<int>(r.kind));
      if (!seen.insert(key).second)
        throw std::runtime_error("bundle \"" + source.name + "\" has two " +
                                 std::string(AssetKindName(r.kind)) + " assets named \"" + r.name +
                                 "\" (\"" + file + "\")");
      // Several records can refer to the same file, which is then packed once, at the place of its
      // first use.
      if (!r.file.empty() && std::find(entries.begin(), entries.end(), r.file) == entries.end())
        entries.push_back(r.file);
      index.assets.push_back(std::move(r));
    }
  }
  // A bundle name can contain slashes: "base/fonts" becomes the file fonts in the folder base
  // below out, which may not exist yet.
  fs::path target = out / source.name;
  fs::create_directories(target.parent_path());
  BundleZipWriter writer(target);
  writer.Add(std::string(BundleIndex::kEntryName), index.ToJson().dump());
  for (const std::string& entry : entries) writer.Add(entry, *read(entry));
  writer.Finish();
}

void WriteManifest(const std::vector<BundleSource>& bundles, const fs::path& out,
                   const std::string& manifestName) {
  json list = json::object();
  json variants = json::array();
  for (const BundleSource& b : bundles) {
    // Gives entries of the form "art.hd": {"dependencies": ["base/fonts"]}, keyed by the full name
    // including the variant.
    list[b.name] = {{"dependencies", b.dependencies}};
    if (b.hasVariant) variants.push_back(b.name);
  }
  json manifest = {{"bundles", list}, {"variants", variants}};
  BundleIndex index;
  index.name = manifestName;
  // The manifest is packed like any bundle, with an index that lists it as the single asset.
  BundleAssetRecord record;
  record.name = std::string(AssetBundleManifest::kAssetName);
  record.kind = AssetKind::kManifest;
  record.file = "manifest.json";
  index.assets.push_back(record);
  fs::create_directories(out);
  BundleZipWriter writer(out / manifestName);
  writer.Add(std::string(BundleIndex::kEntryName), index.ToJson().dump());
  writer.Add("manifest.json", manifest.dump());
  writer.Finish();
}

}  // namespace

BundlePacker::Result BundlePacker::Pack(const fs::path& src, const fs::path& out,
                                        const std::string& manifestName) {
  if (!fs::is_directory(src)) throw std::runtime_error("\"" + src.string() + "\" is not a folder");
  Result result;
  std::vector<BundleSource> bundles = FindBundles(src);
  std::set<std::string> names;
  for (const BundleSource& b : bundles) {
    // These checks come before anything is written. Comparing exactly is enough, because
    // ReadBundleSettings has put the names in lower case; manifestName has not been through it and
    // is lowered for the comparison.
    if (!names.insert(b.name).second)
      throw std::runtime_error("two folders make the bundle \"" + b.name + "\"");
    if (b.name == Lower(manifestName))
      throw std::runtime_error("a bundle may not be named like the manifest \"" + manifestName +
                               "\"");
  }
  for (const BundleSource& b : bundles) {
    for (const std::string& d : b.dependencies) {
      if (!names.count(d))
        result.warnings.push_back("bundle \"" + b.name + "\" depends on \"" + d +
                                  "\", which is not built here");
    }
  }
  for (const BundleSource& b : bundles) {
    WriteBundle(b, out);
    result.bundles.push_back(b.name);
  }
  // Comes after the bundles, so an existing manifest is replaced only when every bundle the new
  // one lists has been written.
  WriteManifest(bundles, out, manifestName);
  return result;
}

}  // namespace quill::engine
