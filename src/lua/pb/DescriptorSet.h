#pragma once
// The parts of a serialized FileDescriptorSet that the module uses, flattened: nested types
// appear as types of their own with fully qualified names.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quill::lua::pb {

struct FieldProto {
  std::string name;
  int64_t number = 0;
  int label = 0;
  int type = 0;
  std::string typeName;
  std::optional<std::string> defaultValue;
  std::optional<bool> packed;
  int oneofIndex = -1;
  bool proto3Optional = false;
};

struct MessageProto {
  std::string fullName;
  std::vector<FieldProto> fields;
  std::vector<std::string> oneofs;
  bool mapEntry = false;
  bool proto3 = false;
};

struct EnumProto {
  std::string fullName;
  std::vector<std::pair<std::string, int32_t>> values;
};

struct DescriptorSet {
  std::vector<MessageProto> messages;
  std::vector<EnumProto> enums;
};

// Parses the bytes; on malformed input returns nullopt and sets error.
std::optional<DescriptorSet> ParseDescriptorSet(std::string_view bytes, std::string& error);

}  // namespace quill::lua::pb
