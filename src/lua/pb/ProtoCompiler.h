#pragma once
// Compiles .proto text into a serialized FileDescriptorSet with libprotoc's parser, for
// scripts that load schemas as text (the "protoc" module). Imports are found, in order,
// among the texts given by name, in the include folders, and among the well-known files
// built into libprotobuf ("google/protobuf/descriptor.proto", "google/protobuf/any.proto",
// ...). Import names stay inside the include folders: absolute names and "." or ".."
// parts are refused, and only regular files of a bounded size are read.
#include <map>
#include <string>
#include <vector>

namespace quill::lua::pb {

class ProtoCompiler {
 public:
  static constexpr size_t kMaxFileBytes = 16 << 20;

  ProtoCompiler(std::vector<std::string> includePaths, std::map<std::string, std::string> texts)
      : includePaths_(std::move(includePaths)), texts_(std::move(texts)) {}

  // Compiles the named file (one of the texts, or found in the include folders). The set
  // holds the file alone, or with every file it imports (directly or not) before it.
  // False with a message ("name:line:column: what", one line per fault) on a fault.
  bool Compile(const std::string& name, bool withImports, std::string& descriptorSet,
               std::string& error) const;

 private:
  std::vector<std::string> includePaths_;
  std::map<std::string, std::string> texts_;
};

}  // namespace quill::lua::pb
