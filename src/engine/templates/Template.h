#pragma once
// A template: a data file describing an object tree, its components and their field
// values (the format is described in README.md beside this file). Parsing checks the
// whole structure, so a template that loaded can always be instantiated; faults are
// reported with the file's name and the place in the tree, and never thrown.

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "engine/math/Vector3.h"
#include "engine/scene/JsonFields.h"

namespace quill::engine {

struct TemplateComponent {
  std::string type;
  bool enabled = true;
  JsonFields fields;  // an object
};

struct TemplateNode {
  std::string name;
  bool active = true;
  Vector3 localPosition;
  Vector3 localEulerAngles;
  Vector3 localScale = Vector3::one();
  std::vector<TemplateComponent> components;
  std::vector<TemplateNode> children;

  TemplateNode() = default;
  TemplateNode(const TemplateNode&) = default;
  TemplateNode(TemplateNode&&) noexcept = default;
  TemplateNode& operator=(const TemplateNode&) = default;
  TemplateNode& operator=(TemplateNode&&) noexcept = default;
  // Without recursion: the description of a live object is as deep as the object.
  ~TemplateNode();
};

class Template;

struct TemplateLoadResult {
  std::shared_ptr<const Template> value;  // null on failure
  std::string error;                      // names the file and the fault

  explicit operator bool() const noexcept { return value != nullptr; }
  const Template* operator->() const noexcept { return value.get(); }
  const Template& operator*() const noexcept { return *value; }
};

class Template {
 public:
  // Deeper trees are refused: nothing a UI needs, and it bounds the recursion.
  static constexpr int kMaxDepth = 64;
  // Of the file's JSON, field values included (an object level takes two).
  static constexpr int kMaxJsonDepth = 256;
  static constexpr std::uintmax_t kMaxFileBytes = 16 * 1024 * 1024;

  // Both log the error (naming the file) as well as returning it.
  static TemplateLoadResult LoadFile(const std::filesystem::path& path);
  static TemplateLoadResult Parse(std::string_view text, std::string_view nameForErrors);

  Template(std::string source, TemplateNode root, std::string text = {})
      : source_(std::move(source)), root_(std::move(root)), text_(std::move(text)) {}

  // The file (or name) it was read from, for messages.
  const std::string& source() const noexcept { return source_; }
  const TemplateNode& root() const noexcept { return root_; }

  // A tree deeper than kMaxDepth (a description of a deep live object) is refused with
  // std::length_error: the file could not be read back.
  nlohmann::json ToJson() const;

  // The line of the first string `"token"` at or after `fromLine` in the file's text (0:
  // not found, or no text kept), for messages.
  int LineOf(std::string_view token, int fromLine = 1) const;
  // Whether the first instantiation has compared its fields with what each component reads.
  bool fieldsChecked() const noexcept { return fieldsChecked_; }
  void MarkFieldsChecked() const noexcept { fieldsChecked_ = true; }

 private:
  std::string source_;
  TemplateNode root_;
  std::string text_;
  mutable bool fieldsChecked_ = false;  // main thread only, as every template use
};

}  // namespace quill::engine
