#pragma once
// A widget event (a click, a value change): listeners added in code, and calls bound by
// name in a template. A bound call names a method; it goes to every component, on the
// widget's object or the nearest ancestor that has one, that registered a message handler
// of that name, with the event's value as text ("true"/"false" for a toggle, the number
// for a slider, empty for a click). A binding that finds no handler is logged when the
// widget wakes and then does nothing.
//
// Listeners run in the order they were added, from a snapshot: one removed while the
// event runs is skipped, one added runs from the next time on.

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "engine/scene/GameObject.h"

namespace quill::engine::ui {

struct BoundCall {
  std::string method;
};

// The part that does not depend on the event's arguments.
class UIEventBindings {
 public:
  const std::vector<BoundCall>& bound() const noexcept { return bound_; }
  void Bind(std::string method) { bound_.push_back({std::move(method)}); }
  // Reads a list of {"method": name}; throws on another shape.
  void ReadBindings(const nlohmann::json& list, const std::string& field);
  nlohmann::json WriteBindings() const;
  // Logs, naming the widget, each binding that no handler will receive.
  void CheckBindings(const GameObject& owner, const std::string& widget) const;
  void InvokeBound(const GameObject& owner, const std::string& text) const;

 private:
  std::vector<BoundCall> bound_;
};

template <class... Args>
class UIEvent : public UIEventBindings {
 public:
  using Listener = std::function<void(Args...)>;
  using ListenerId = std::uint64_t;

  ListenerId AddListener(Listener listener) {
    ListenerId id = nextId_++;
    listeners_.push_back({id, std::move(listener)});
    return id;
  }
  void RemoveListener(ListenerId id) {
    std::erase_if(listeners_, [id](const Entry& e) { return e.id == id; });
  }
  // Listeners added in code only; template bindings stay.
  void RemoveAllListeners() { listeners_.clear(); }
  std::size_t listenerCount() const noexcept { return listeners_.size(); }

  // `owner` is the widget's object, for the bound calls; `text` the value as text.
  void Invoke(const GameObject* owner, const std::string& text, Args... args) {
    std::vector<Entry> snapshot = listeners_;
    Handle<GameObject> alive(const_cast<GameObject*>(owner));
    for (const Entry& entry : snapshot) {
      if (!StillListening(entry.id)) continue;
      entry.listener(args...);
    }
    if (GameObject* o = alive.Get()) InvokeBound(*o, text);
  }

 private:
  struct Entry {
    ListenerId id;
    Listener listener;
  };
  bool StillListening(ListenerId id) const {
    for (const Entry& e : listeners_) {
      if (e.id == id) return true;
    }
    return false;
  }

  std::vector<Entry> listeners_;
  ListenerId nextId_ = 1;
};

}  // namespace quill::engine::ui
