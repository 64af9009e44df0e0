/*
 * Stores the calls a widget event has bound by method name, converts them from and to JSON, and
 * delivers them. Only names are kept: CheckBindings and InvokeBound both look up the receiving
 * components through Receivers at the time they run, so a handler that appears after the check is
 * still reached.
 */
#include "engine/ui/UIEvent.h"

#include <nlohmann/json.hpp>

#include <stdexcept>

#include "engine/runtime/Log.h"

namespace quill::engine::ui {

namespace {
// Climbs from the owner and stops at the first object with a match. If the parent and grandparent
// both handle the method, only the parent's components are returned, but all of its matching ones.
std::vector<Component*> Receivers(const GameObject& owner, const std::string& method) {
  for (const GameObject* o = &owner; o; o = o->parent()) {
    std::vector<Component*> found;
    for (std::size_t i = 0; i < o->componentCount(); ++i) {
      Component* c = o->GetComponentAt(i);
      if (c && !c->isBeingDestroyed() && c->HasMessageHandler(method)) found.push_back(c);
    }
    if (!found.empty()) return found;
  }
  return {};
}
}  // namespace

void UIEventBindings::ReadBindings(const nlohmann::json& list, const std::string& field) {
  if (!list.is_array()) throw std::invalid_argument("field \"" + field + "\" must be a list");
  // Cleared after the list check, so a value that is not a list leaves the old bindings in place.
  bound_.clear();
  for (const auto& item : list) {
    if (!item.is_object() || !item.contains("method") || !item["method"].is_string())
      throw std::invalid_argument("each entry of \"" + field + "\" must be {\"method\": name}");
    bound_.push_back({item["method"].get<std::string>()});
  }
}

nlohmann::json UIEventBindings::WriteBindings() const {
  nlohmann::json list = nlohmann::json::array();
  // The double braces make the JSON library build an object with one key instead of an array of
  // two strings.
  for (const BoundCall& call : bound_) list.push_back({{"method", call.method}});
  return list;
}

void UIEventBindings::CheckBindings(const GameObject& owner, const std::string& widget) const {
  for (const BoundCall& call : bound_) {
    if (Receivers(owner, call.method).empty())
      LogError(widget + " on \"" + owner.name() + "\" is bound to \"" + call.method +
               "\", which no component on it or above it has; the binding does nothing");
  }
}

void UIEventBindings::InvokeBound(const GameObject& owner, const std::string& text) const {
  Handle<GameObject> alive(const_cast<GameObject*>(&owner));
  for (const BoundCall& call : bound_) {
    // An earlier call may have destroyed the owner, and the next lookup would start from it.
    if (!alive) return;
    for (Component* receiver : Receivers(owner, call.method)) {
      // Receivers were collected before any of them ran, so one may be gone by its turn.
      Handle<Component> live(receiver);
      if (!live) continue;
      // A throwing handler is logged and the remaining receivers and bindings still run.
      try {
        receiver->InvokeMessage(call.method, text);
      } catch (const std::exception& e) {
        LogError("\"" + call.method + "\" of " + receiver->TypeName() + " on \"" +
                 receiver->name() + "\" failed: " + e.what());
      }
    }
  }
}

}  // namespace quill::engine::ui
