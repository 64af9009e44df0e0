/*
 * Turns template text into a checked TemplateNode tree, and a tree back into JSON. LoadFile reads
 * the bytes and hands them to Parse, which parses the JSON under a nesting limit and then walks it
 * with ReadNode and its helpers. These throw a TemplateFault at the first thing they cannot
 * accept, unknown keys included, and Parse turns it into a logged message and a null result, so no
 * half-read tree gets out. Optional keys left out keep the structs' defaults. NodeToJson writes
 * only keys that ReadNode accepts and keeps to the same depth limit.
 */
#include "engine/templates/Template.h"

#include <nlohmann/json.hpp>

#include <fstream>
#include <sstream>
#include <stdexcept>

#include "engine/runtime/Log.h"
#include "engine/scene/JsonLines.h"

namespace quill::engine {
namespace {

using nlohmann::json;

// Thrown only inside this file and caught by Parse.
struct TemplateFault {
  // A path from the root, such as root/children[1]/components[0]; ReadNode adds a step for each
  // component or child it enters.
  std::string where;
  std::string what;
};

Vector3 ReadVector3(const json& value, const std::string& where, std::string_view key) {
  // The size is tested before the elements, since indexing a const JSON array does not check
  // bounds. Whole numbers pass as well, so [0, 1, 2.5] is accepted.
  if (!value.is_array() || value.size() != 3 || !value[0].is_number() || !value[1].is_number() ||
      !value[2].is_number()) {
    throw TemplateFault{where, "\"" + std::string(key) + "\" must be an array of three numbers"};
  }
  return {value[0].get<float>(), value[1].get<float>(), value[2].get<float>()};
}

void ReadTransform(const json& object, TemplateNode& node, const std::string& where) {
  if (!object.is_object()) throw TemplateFault{where, "\"transform\" must be an object"};
  for (const auto& [key, value] : object.items()) {
    if (key == "localPosition") {
      node.localPosition = ReadVector3(value, where, key);
    } else if (key == "localEulerAngles") {
      node.localEulerAngles = ReadVector3(value, where, key);
    } else if (key == "localScale") {
      node.localScale = ReadVector3(value, where, key);
    } else {
      throw TemplateFault{where, "unknown transform key \"" + key + "\""};
    }
  }
}

TemplateComponent ReadComponent(const json& object, const std::string& where) {
  if (!object.is_object()) throw TemplateFault{where, "a component must be an object"};
  TemplateComponent component;
  // Looked up before the loop because the type is required; the loop alone would not notice that
  // it is missing.
  auto type = object.find("type");
  if (type == object.end() || !type->is_string() || type->get<std::string>().empty()) {
    throw TemplateFault{where, "a component needs a non-empty string \"type\""};
  }
  component.type = type->get<std::string>();
  for (const auto& [key, value] : object.items()) {
    if (key == "type") continue;
    if (key == "enabled") {
      if (!value.is_boolean()) throw TemplateFault{where, "\"enabled\" must be true or false"};
      component.enabled = value.get<bool>();
    } else if (key == "fields") {
      if (!value.is_object()) throw TemplateFault{where, "\"fields\" must be an object"};
      component.fields = value;
    } else {
      throw TemplateFault{where, "unknown component key \"" + key + "\""};
    }
  }
  return component;
}

TemplateNode ReadNode(const json& object, const std::string& where, int depth) {
  // The root is depth 0, so a node at depth 64 is still read and one at 65 is refused, before the
  // recursion goes further.
  if (depth > Template::kMaxDepth) throw TemplateFault{where, "objects nest deeper than the limit"};
  if (!object.is_object())
    throw TemplateFault{where, "an object description must be a JSON object"};
  TemplateNode node;
  auto name = object.find("name");
  if (name == object.end() || !name->is_string())
    throw TemplateFault{where, "\"name\" must be a string"};
  node.name = name->get<std::string>();
  // items() runs in the sorted key order of nlohmann::json, not that of the file: with faults
  // under both "components" and "children", the one under "children" is reported.
  for (const auto& [key, value] : object.items()) {
    // The name was read above; "format" is accepted at any level, whatever its value.
    if (key == "name" || key == "format") continue;
    if (key == "active") {
      if (!value.is_boolean()) throw TemplateFault{where, "\"active\" must be true or false"};
      node.active = value.get<bool>();
    } else if (key == "transform") {
      ReadTransform(value, node, where);
    } else if (key == "components") {
      if (!value.is_array()) throw TemplateFault{where, "\"components\" must be an array"};
      for (std::size_t i = 0; i < value.size(); ++i) {
        node.components.push_back(
            ReadComponent(value[i], where + "/components[" + std::to_string(i) + "]"));
      }
    } else if (key == "children") {
      if (!value.is_array()) throw TemplateFault{where, "\"children\" must be an array"};
      for (std::size_t i = 0; i < value.size(); ++i) {
        node.children.push_back(
            ReadNode(value[i], where + "/children[" + std::to_string(i) + "]", depth + 1));
      }
    } else {
      throw TemplateFault{where, "unknown key \"" + key + "\""};
    }
  }
  return node;
}

TemplateLoadResult Fail(std::string message) {
  LogError(message);
  return {nullptr, std::move(message)};
}

json NodeToJson(const TemplateNode& node, int depth) {
  if (depth > Template::kMaxDepth)
    throw std::length_error("objects nest deeper than a template holds (" +
                            std::to_string(Template::kMaxDepth) + " levels)");
  // Starts as an empty array, not as a default null, so that a node without components writes []
  // and passes ReadNode's is_array test when read back.
  json components = json::array();
  for (const TemplateComponent& c : node.components) {
    // nlohmann::json makes an object of a braced list whose items are all pairs starting with a
    // string.
    components.push_back({{"type", c.type}, {"enabled", c.enabled}, {"fields", *c.fields}});
  }
  json children = json::array();
  for (const TemplateNode& child : node.children) children.push_back(NodeToJson(child, depth + 1));
  auto vec = [](Vector3 v) { return json::array({v.x, v.y, v.z}); };
  return {{"name", node.name},
          {"active", node.active},
          {"transform",
           {{"localPosition", vec(node.localPosition)},
            {"localEulerAngles", vec(node.localEulerAngles)},
            {"localScale", vec(node.localScale)}}},
          {"components", components},
          {"children", children}};
}

}  // namespace

// Takes the tree apart with a heap list in place of the call stack. Each node popped hands its
// children to the list and is then destroyed with none, so the destructor goes only one level deep
// into itself: a chain of 10,000 nodes never has more than one entry in the list.
TemplateNode::~TemplateNode() {
  std::vector<TemplateNode> pending = std::move(children);
  while (!pending.empty()) {
    TemplateNode last = std::move(pending.back());
    pending.pop_back();
    for (TemplateNode& child : last.children) pending.push_back(std::move(child));
    last.children.clear();  // emptied shells: no recursion
  }
}

TemplateLoadResult Template::Parse(std::string_view text, std::string_view nameForErrors) {
  const std::string source(nameForErrors);
  if (text.size() > kMaxFileBytes)
    return Fail("Template \"" + source + "\" is larger than the limit");
  json document;
  try {
    // Field values may nest too, and copying a JSON value recurses: the depth is bounded
    // while parsing, which itself does not recurse.
    document = json::parse(text, [](int depth, json::parse_event_t, json&) {
      if (depth > kMaxJsonDepth) throw TemplateFault{};
      return true;
    });
  } catch (const TemplateFault&) {
    return Fail("Template \"" + source + "\" nests deeper than the limit (" +
                std::to_string(kMaxJsonDepth) + " levels of JSON)");
  } catch (const json::exception& e) {
    return Fail("Template \"" + source + "\" is not valid JSON: " + e.what());
  }
  try {
    TemplateNode root = ReadNode(document, "root", 0);
    // The text is kept with the tree so that LineOf can later find the line of a name in it.
    return {std::make_shared<const Template>(source, std::move(root), std::string(text)), {}};
  } catch (const TemplateFault& fault) {
    return Fail("Template \"" + source + "\" at " + fault.where + ": " + fault.what);
  } catch (const json::exception& e) {
    return Fail("Template \"" + source + "\": " + e.what());
  }
}

TemplateLoadResult Template::LoadFile(const std::filesystem::path& path) {
  const std::string source = path.string();
  // The error_code form reports a missing file through ec, where the other overload would throw.
  std::error_code ec;
  std::uintmax_t size = std::filesystem::file_size(path, ec);
  if (ec) return Fail("Template \"" + source + "\" cannot be read: " + ec.message());
  if (size > kMaxFileBytes) return Fail("Template \"" + source + "\" is larger than the limit");
  std::ifstream in(path, std::ios::binary);
  if (!in) return Fail("Template \"" + source + "\" cannot be opened");
  std::ostringstream text;
  text << in.rdbuf();
  // An empty file does not set bad(), so it goes on to Parse and is refused there as invalid JSON.
  if (in.bad()) return Fail("Template \"" + source + "\" cannot be read");
  return Parse(text.str(), source);
}

int Template::LineOf(std::string_view token, int fromLine) const {
  return LineOfJsonString(text_, token, fromLine);
}

nlohmann::json Template::ToJson() const {
  return NodeToJson(root_, 0);
}

}  // namespace quill::engine
