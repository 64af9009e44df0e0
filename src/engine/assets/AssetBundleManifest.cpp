/*
 * Reads a JSON manifest of bundles and their dependencies, and answers which bundles another one
 * needs. Parsing checks the shape of the document and throws std::runtime_error at the first
 * fault, so no partial data comes out. The transitive query walks the direct lists depth first and
 * returns dependencies in an order fit for loading.
 */
#include "engine/assets/AssetBundleManifest.h"

#include <algorithm>
#include <functional>
#include <set>
#include <stdexcept>

#include <nlohmann/json.hpp>

namespace quill::engine {

AssetBundleManifest::Data AssetBundleManifest::Parse(std::string_view text) {
  using nlohmann::json;
  json document;
  try {
    document = json::parse(text);
  } catch (const json::exception& e) {
    throw std::runtime_error(std::string("the manifest is not valid JSON: ") + e.what());
  }
  if (!document.is_object()) throw std::runtime_error("the manifest must be a JSON object");
  Data data;
  auto bundles = document.find("bundles");
  if (bundles == document.end() || !bundles->is_object())
    throw std::runtime_error("the manifest needs an object \"bundles\"");
  for (const auto& [name, entry] : bundles->items()) {
    // The key is created before the list is looked for, so a bundle without dependencies still
    // counts as a bundle.
    std::vector<std::string>& deps = data.dependencies[name];
    if (!entry.is_object()) throw std::runtime_error("bundle \"" + name + "\" must be an object");
    auto list = entry.find("dependencies");
    if (list == entry.end()) continue;
    if (!list->is_array())
      throw std::runtime_error("the dependencies of \"" + name + "\" must be an array");
    for (const json& d : *list) {
      if (!d.is_string())
        throw std::runtime_error("the dependencies of \"" + name + "\" must be names");
      deps.push_back(d.get<std::string>());
    }
  }
  auto variants = document.find("variants");
  if (variants != document.end()) {
    if (!variants->is_array()) throw std::runtime_error("\"variants\" must be an array");
    for (const json& v : *variants) {
      if (!v.is_string()) throw std::runtime_error("\"variants\" must hold bundle names");
      data.variants.push_back(v.get<std::string>());
    }
  }
  return data;
}

std::vector<std::string> AssetBundleManifest::GetAllAssetBundles() const {
  std::vector<std::string> names;
  for (const auto& [name, deps] : data_.dependencies) names.push_back(name);
  return names;
}

// A bundle the manifest does not list gives an empty result, the same as one without dependencies.
std::vector<std::string> AssetBundleManifest::GetDirectDependencies(std::string_view bundle) const {
  auto it = data_.dependencies.find(bundle);
  return it == data_.dependencies.end() ? std::vector<std::string>{} : it->second;
}

// Each dependency follows its own dependencies, except where a cycle is cut, and appears once; the
// bundle itself is left out. If A needs B and C, and B needs C, the result for A is C, B.
std::vector<std::string> AssetBundleManifest::GetAllDependencies(
    std::string_view bundle, std::vector<std::string>* cycle) const {
  std::vector<std::string> order;
  std::set<std::string, std::less<>> done;
  std::vector<std::string> path{std::string(bundle)};
  // Depth first with the path on a stack of our own, so a deep or circular graph cannot
  // exhaust the C++ stack.
  struct Frame {
    std::vector<std::string> deps;
    std::size_t next = 0;
  };
  std::vector<Frame> stack;
  stack.push_back({GetDirectDependencies(bundle)});
  done.insert(std::string(bundle));
  while (!stack.empty()) {
    Frame& top = stack.back();
    if (top.next == top.deps.size()) {
      if (stack.size() > 1) order.push_back(path.back());
      stack.pop_back();
      path.pop_back();
      continue;
    }
    // Copied rather than referenced, because the push_back below may move the frames and leave
    // `top` dangling.
    std::string dep = top.deps[top.next++];
    auto onPath = std::find(path.begin(), path.end(), dep);
    // Must come before the `done` test: names on the path are in `done` too, and would be skipped
    // without the cycle being seen.
    if (onPath != path.end()) {
      if (cycle && cycle->empty()) {
        // Only the first cycle is reported, closed by its starting name: A needing B and B needing
        // A gives A, B, A.
        cycle->assign(onPath, path.end());
        cycle->push_back(dep);
      }
      continue;
    }
    if (done.count(dep)) continue;
    done.insert(dep);
    path.push_back(dep);
    stack.push_back({GetDirectDependencies(dep)});
  }
  return order;
}

}  // namespace quill::engine
