/*
 * Turns a script name into a relative file name, tries it under the candidate folders in order and
 * returns the text of the first file that can be read. Read and DescribeMissing both go through
 * FileName and the virtual Candidates, so an override of Candidates changes the search and the
 * error text together. Nothing is cached: each Read goes to the disk again.
 */
#include "lua/ScriptLoader.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace quill::lua {

void ScriptLoader::AddSearchPath(const std::string& dir) {
  // A repeated folder keeps its first place in the order. The comparison is textual, so "scripts"
  // and "scripts/" count as two folders.
  if (std::find(searchPaths_.begin(), searchPaths_.end(), dir) == searchPaths_.end())
    searchPaths_.push_back(dir);
}

std::string ScriptLoader::FileName(const std::string& name) {
  auto endsWith = [&](const char* suffix) {
    std::string s(suffix);
    return name.size() >= s.size() && name.compare(name.size() - s.size(), s.size(), s) == 0;
  };
  if (endsWith(".lua") || endsWith(".bytes")) return name;
  std::string file = name;
  // A name with a slash keeps its dots: "ui/v1.2" becomes "ui/v1.2.lua". That also leaves the ".."
  // in "../x" intact for Read to refuse.
  if (file.find('/') == std::string::npos) std::replace(file.begin(), file.end(), '.', '/');
  return file + ".lua";
}

std::vector<std::string> ScriptLoader::Candidates(const std::string& file) const {
  std::vector<std::string> paths;
  for (const std::string& dir : searchPaths_) paths.push_back(dir + "/" + file);
  return paths;
}

std::optional<ScriptSource> ScriptLoader::Read(const std::string& name) const {
  std::string file = FileName(name);
  // Script names come from scripts; a name may not climb out of the script folders.
  if (file.empty() || file[0] == '/') return std::nullopt;
  // Whole path parts are compared, so "a..b/c.lua" passes while "a/../b.lua" is refused.
  for (const auto& part : std::filesystem::path(file))
    if (part == "..") return std::nullopt;
  for (const std::string& path : Candidates(file)) {
    if (auto text = ReadWhole(path)) return ScriptSource{std::move(*text), path};
  }
  return std::nullopt;
}

namespace {
bool SameIgnoringCase(const std::string& a, const std::string& b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           // tolower is undefined for negative values other than EOF, which a plain char can hold
           // for non-ASCII bytes, hence the casts.
           return std::tolower(static_cast<unsigned char>(x)) ==
                  std::tolower(static_cast<unsigned char>(y));
         });
}

// `relative` below `folder` with each part matched without regard to case; empty when
// there is no such file.
std::string FindIgnoringCase(const std::filesystem::path& folder,
                             const std::filesystem::path& relative) {
  std::filesystem::path found = folder;
  std::error_code ec;
  for (const auto& part : relative) {
    std::filesystem::path match;
    // A folder that cannot be opened sets ec and ends the loop, leaving match empty, so it counts
    // as no match.
    for (std::filesystem::directory_iterator it(found, ec), end; !ec && it != end;
         it.increment(ec)) {
      if (SameIgnoringCase(it->path().filename().string(), part.string())) {
        match = it->path();
        break;
      }
    }
    if (match.empty()) return {};
    found = match;
  }
  return std::filesystem::is_regular_file(found, ec) ? found.string() : std::string();
}
}  // namespace

std::string ScriptLoader::DescribeMissing(const std::string& name) const {
  const std::string file = FileName(name);
  std::string folders, caseHint;
  for (const std::string& path : Candidates(file)) {
    // Recovers the folder by cutting "/" and the file name off the candidate: "scripts/Main.lua"
    // has 16 characters, less 8 and 1 leaves "scripts". An override of Candidates must therefore
    // return paths ending in "/" + file.
    const std::string folder = path.size() > file.size() + 1
                                   ? path.substr(0, path.size() - file.size() - 1)
                                   : std::string(".");
    const std::string shown = std::filesystem::path(folder).lexically_normal().string();
    folders += (folders.empty() ? "" : ", ") + shown;
    if (caseHint.empty()) {
      const std::string other = FindIgnoringCase(folder, file);
      if (!other.empty())
        caseHint = "; " + std::filesystem::path(other).lexically_normal().string() +
                   " differs only in letter case (names are case-sensitive)";
    }
  }
  return "no script '" + file + "' in the script folders (" +
         (folders.empty() ? std::string("none") : folders) + ")" + caseHint;
}

std::optional<std::string> ScriptLoader::ReadWhole(const std::string& path) {
  std::error_code ec;
  // Opening a directory as a stream can succeed, so it is ruled out first.
  if (!std::filesystem::is_regular_file(path, ec)) return std::nullopt;
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream text;
  // For an empty file this sets failbit on text, not on in, so the result is an empty string
  // rather than nullopt.
  text << in.rdbuf();
  if (in.bad()) return std::nullopt;
  return text.str();
}

}  // namespace quill::lua
