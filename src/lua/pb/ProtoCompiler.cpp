/*
 * Turns a .proto name into serialized descriptor bytes by letting a DescriptorPool pull in files
 * on demand. The pool asks a source-tree database, which reads through ScriptSourceTree (given
 * texts first, then folders) and falls back on the schemas linked into libprotobuf. Parse and
 * validation faults land in one FaultList, which supplies the error text when the lookup yields
 * null. On success the FileDescriptors are copied into a FileDescriptorSet, optionally with their
 * imports first, and serialized.
 */
#include "lua/pb/ProtoCompiler.h"

#include <google/protobuf/compiler/importer.h>
#include <google/protobuf/descriptor.h>
#include <google/protobuf/descriptor.pb.h>
#include <google/protobuf/descriptor_database.h>
#include <google/protobuf/io/zero_copy_stream_impl_lite.h>

#include <sys/stat.h>

#include <cstdio>
#include <deque>
#include <fstream>
#include <memory>
#include <set>

namespace quill::lua::pb {

namespace {

namespace gp = google::protobuf;

constexpr int kMaxReportedFaults = 8;

// "a/b.proto": relative, '/'-separated, no empty, "." or ".." parts.
bool IsPlainRelativeName(const std::string& name) {
  // A NUL is refused because stat stops at it, so the name checked and the path opened would
  // differ.
  if (name.empty() || name.front() == '/' || name.find('\\') != std::string::npos ||
      name.find('\0') != std::string::npos)
    return false;
  size_t start = 0;
  // The test is <= so that a trailing slash still yields a last, empty part: for "a/" start
  // reaches 2, the size, and the name is refused.
  while (start <= name.size()) {
    size_t end = name.find('/', start);
    if (end == std::string::npos) end = name.size();
    const std::string part = name.substr(start, end - start);
    if (part.empty() || part == "." || part == "..") return false;
    start = end + 1;
  }
  return true;
}

class ScriptSourceTree : public gp::compiler::SourceTree {
 public:
  ScriptSourceTree(const std::vector<std::string>& includePaths,
                   const std::map<std::string, std::string>& texts)
      : includePaths_(includePaths), texts_(texts) {}

  gp::io::ZeroCopyInputStream* Open(const std::string& filename) override {
    // Given texts win over the folders and skip the name check, since a name found here is only a
    // map key.
    if (auto it = texts_.find(filename); it != texts_.end())
      return new gp::io::ArrayInputStream(it->second.data(), static_cast<int>(it->second.size()));
    if (!IsPlainRelativeName(filename)) {
      lastError_ =
          "is not a name inside the include folders (give it relative to one, without \".\" or "
          "\"..\" parts)";
      return nullptr;
    }
    lastError_ = "File not found.";
    for (const std::string& folder : includePaths_) {
      const bool joined = folder.empty() || folder.back() == '/';
      const std::string path = joined ? folder + filename : folder + "/" + filename;
      struct stat info {};
      // A folder without the file is passed over, but the first existing path settles the search,
      // even if it is a directory or too large.
      if (stat(path.c_str(), &info) != 0) continue;
      if (!S_ISREG(info.st_mode) ||
          static_cast<size_t>(info.st_size) > ProtoCompiler::kMaxFileBytes) {
        lastError_ = "'" + path + "' is not a regular file of at most 16 MiB";
        return nullptr;
      }
      std::ifstream in(path, std::ios::binary);
      std::string bytes(static_cast<size_t>(info.st_size), '\0');
      if (!in.read(bytes.data(), info.st_size)) {
        lastError_ = "cannot read '" + path + "'";
        return nullptr;
      }
      // The stream does not copy its bytes, and push_back on a deque leaves earlier strings in
      // place, so streams already handed out stay valid. The caller owns the stream, not the
      // bytes.
      read_.push_back(std::move(bytes));
      return new gp::io::ArrayInputStream(read_.back().data(),
                                          static_cast<int>(read_.back().size()));
    }
    return nullptr;
  }

  std::string GetLastErrorMessage() override { return lastError_; }

 private:
  const std::vector<std::string>& includePaths_;
  const std::map<std::string, std::string>& texts_;
  std::deque<std::string> read_;  // files read from disk, alive while the streams are
  std::string lastError_;
};

class FaultList : public gp::compiler::MultiFileErrorCollector {
 public:
  void AddError(const std::string& filename, int line, int column,
                const std::string& message) override {
    // Counting goes on past the limit so that Text can tell how many were left out: 11 faults give
    // 8 and "(3 more)".
    if (++count_ > kMaxReportedFaults) return;
    if (!text_.empty()) text_ += '\n';
    text_ += filename;
    if (line >= 0) text_ += ":" + std::to_string(line + 1) + ":" + std::to_string(column + 1);
    text_ += ": " + message;
  }
  std::string Text() const {
    if (count_ <= kMaxReportedFaults) return text_;
    return text_ + "\n(" + std::to_string(count_ - kMaxReportedFaults) + " more)";
  }

 private:
  std::string text_;
  int count_ = 0;
};

void AddFile(const gp::FileDescriptor* file, gp::FileDescriptorSet& set) {
  gp::FileDescriptorProto* proto = set.add_file();
  file->CopyTo(proto);
  file->CopyJsonNameTo(proto);  // as protoc's --descriptor_set_out writes them
}

// Dependencies before the files that import them, each once.
void AddInOrder(const gp::FileDescriptor* file, std::set<const gp::FileDescriptor*>& seen,
                gp::FileDescriptorSet& set) {
  // Marking the file before the descent keeps shared imports single: if a imports b and c, and
  // both import d, the set reads d, b, c, a.
  if (!seen.insert(file).second) return;
  for (int i = 0; i < file->dependency_count(); ++i) AddInOrder(file->dependency(i), seen, set);
  AddFile(file, set);
}

// libprotobuf logs some parser remarks (a file without a syntax line) straight to stderr;
// scripts get their faults as error messages instead, so only its own faults are logged.
void LogLibraryFaults(gp::LogLevel level, const char* file, int line, const std::string& message) {
  if (level >= gp::LOGLEVEL_ERROR)
    std::fprintf(stderr, "libprotobuf %s:%d: %s\n", file, line, message.c_str());
}

}  // namespace

bool ProtoCompiler::Compile(const std::string& name, bool withImports, std::string& descriptorSet,
                            std::string& error) const {
  // The handler is process-wide, so a static initializer installs it once, at the first compile.
  static const bool quiet = (gp::SetLogHandler(LogLibraryFaults), true);
  (void)quiet;
  ScriptSourceTree tree(includePaths_, texts_);
  gp::DescriptorPoolDatabase builtIn(*gp::DescriptorPool::generated_pool());
  gp::compiler::SourceTreeDescriptorDatabase database(&tree, &builtIn);
  FaultList faults;
  // Both collectors must be in place before FindFileByName, which triggers the parsing.
  database.RecordErrorsTo(&faults);
  gp::DescriptorPool pool(&database, database.GetValidationErrorCollector());
  const gp::FileDescriptor* file = pool.FindFileByName(name);
  if (file == nullptr) {
    error = faults.Text();
    if (error.empty()) error = name + ": cannot be compiled";
    return false;
  }
  gp::FileDescriptorSet set;
  if (withImports) {
    std::set<const gp::FileDescriptor*> seen;
    AddInOrder(file, seen, set);
  } else {
    AddFile(file, set);
  }
  if (!set.SerializeToString(&descriptorSet)) {
    error = name + ": the descriptor set cannot be written";
    return false;
  }
  return true;
}

}  // namespace quill::lua::pb
