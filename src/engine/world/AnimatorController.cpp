/*
 * Turns the JSON text of a controller into layers, states and transitions that refer to each other
 * by index, and throws std::invalid_argument at the first fault. Parse goes through each layer in
 * a fixed order: name and weight, then its states, then the default state and transitions, because
 * these last two look states up by name. Trigger names gather in one list for the whole
 * controller, from the declared parameters and from the transitions. ClipNames then works on the
 * finished layers alone.
 */
#include "engine/world/AnimatorController.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include <nlohmann/json.hpp>

#include "engine/world/Animator.h"

namespace quill::engine {

namespace {

using nlohmann::json;

// Holds the source name so that each error says which controller and which place in it is at
// fault. Fail does not return, so code after a failed check can rely on the checked condition.
struct Reader {
  std::string source;
  [[noreturn]] void Fail(const std::string& where, const std::string& what) const {
    throw std::invalid_argument("controller \"" + source + "\" " + where + ": " + what);
  }
  // An absent optional key gives an empty text, so callers cannot tell it from a key set to "". A
  // required key set to "" also passes here; a caller that needs content must check for it.
  std::string Text(const json& o, const char* key, const std::string& where, bool required) const {
    auto it = o.find(key);
    if (it == o.end()) {
      if (required) Fail(where, std::string("\"") + key + "\" is missing");
      return {};
    }
    if (!it->is_string()) Fail(where, std::string("\"") + key + "\" must be a text");
    return it->get<std::string>();
  }
  // The fallback stands in for an absent key only. A key with the wrong type is an error, so a
  // mistyped value does not quietly become the default.
  float Number(const json& o, const char* key, const std::string& where, float fallback) const {
    auto it = o.find(key);
    if (it == o.end()) return fallback;
    if (!it->is_number() || !std::isfinite(it->get<double>()))
      Fail(where, std::string("\"") + key + "\" must be a number");
    return it->get<float>();
  }
};

}  // namespace

AnimatorController AnimatorController::Parse(std::string_view text, const std::string& source) {
  Reader r{source};
  json doc;
  try {
    doc = json::parse(text);
  } catch (const json::exception& e) {
    r.Fail("", std::string("is not valid JSON: ") + e.what());
  }
  if (!doc.is_object()) r.Fail("", "must be a JSON object");
  AnimatorController c;
  if (auto p = doc.find("parameters"); p != doc.end()) {
    if (!p->is_array()) r.Fail("", "\"parameters\" must be an array");
    for (const json& param : *p) {
      if (!param.is_object()) r.Fail("parameters", "each parameter is an object");
      const std::string name = r.Text(param, "name", "parameters", true);
      const std::string type = r.Text(param, "type", "parameter \"" + name + "\"", false);
      // A parameter without a type counts as a trigger.
      if (!type.empty() && type != "Trigger")
        r.Fail("parameter \"" + name + "\"",
               "the type must be \"Trigger\" (the only kind the animator reads)");
      c.triggers.push_back(name);
    }
  }
  auto layers = doc.find("layers");
  if (layers == doc.end() || !layers->is_array() || layers->empty())
    r.Fail("", "\"layers\" must be a non-empty array");
  // Counts over all layers, so kMaxStates bounds the whole controller: two layers of 3000 states
  // fail at the second, with 6000 against 4096.
  std::size_t stateCount = 0;
  for (std::size_t li = 0; li < layers->size(); ++li) {
    const json& l = (*layers)[li];
    std::string where = "layer " + std::to_string(li);
    if (!l.is_object()) r.Fail(where, "must be an object");
    AnimatorLayerDesc layer;
    layer.name = r.Text(l, "name", where, false);
    // The name must be settled before the states are read, since it goes into their full path
    // hashes. An unnamed third layer becomes "Layer 2".
    if (layer.name.empty()) layer.name = li == 0 ? "Base Layer" : "Layer " + std::to_string(li);
    where = "layer \"" + layer.name + "\"";
    layer.weight = std::clamp(r.Number(l, "weight", where, 1), 0.0f, 1.0f);
    auto states = l.find("states");
    if (states == l.end() || !states->is_array() || states->empty())
      r.Fail(where, "\"states\" must be a non-empty array");
    stateCount += states->size();
    if (stateCount > kMaxStates)
      r.Fail(where, "more than " + std::to_string(kMaxStates) + " states");
    for (const json& s : *states) {
      if (!s.is_object()) r.Fail(where, "each state is an object");
      AnimatorStateDesc state;
      state.name = r.Text(s, "name", where, true);
      // "Any" is reserved because a transition's "from" uses it for index -1. A "to" of "Any"
      // therefore finds no state and fails.
      if (state.name.empty() || state.name == "Any")
        r.Fail(where, "a state needs a name other than \"Any\"");
      // Names are unique within a layer, so a lookup by name has one answer. Another layer may use
      // the same name.
      for (const auto& other : layer.states) {
        if (other.name == state.name) r.Fail(where, "two states are named \"" + state.name + "\"");
      }
      const std::string sw = where + " state \"" + state.name + "\"";
      state.clip = r.Text(s, "clip", sw, false);
      state.speed = r.Number(s, "speed", sw, 1);
      if (auto loop = s.find("loop"); loop != s.end()) {
        if (!loop->is_boolean()) r.Fail(sw, "\"loop\" must be true or false");
        state.loop = loop->get<bool>();
      }
      state.shortNameHash = Animator::StringToHash(state.name);
      state.fullPathHash = Animator::StringToHash(layer.name + "." + state.name);
      layer.states.push_back(std::move(state));
    }
    // Searches the states read so far, so it may be called only after the loop above has finished.
    // Fail ends the path where nothing matches.
    auto index = [&](const std::string& name, const std::string& tw) {
      for (std::size_t i = 0; i < layer.states.size(); ++i) {
        if (layer.states[i].name == name) return static_cast<int>(i);
      }
      r.Fail(tw, "no state named \"" + name + "\"");
    };
    const std::string def = r.Text(l, "defaultState", where, false);
    layer.defaultState = def.empty() ? 0 : index(def, where);
    if (auto ts = l.find("transitions"); ts != l.end()) {
      if (!ts->is_array()) r.Fail(where, "\"transitions\" must be an array");
      for (std::size_t ti = 0; ti < ts->size(); ++ti) {
        const json& t = (*ts)[ti];
        const std::string tw = where + " transition " + std::to_string(ti);
        if (!t.is_object()) r.Fail(tw, "must be an object");
        AnimatorTransitionDesc tr;
        const std::string from = r.Text(t, "from", tw, true);
        tr.from = from == "Any" ? -1 : index(from, tw);
        tr.to = index(r.Text(t, "to", tw, true), tw);
        tr.trigger = r.Text(t, "trigger", tw, false);
        if (!tr.trigger.empty()) {
          // A trigger that no parameter declares is added here, so the list also covers names that
          // appear only in transitions.
          if (std::find(c.triggers.begin(), c.triggers.end(), tr.trigger) == c.triggers.end())
            c.triggers.push_back(tr.trigger);
          tr.triggerHash = Animator::StringToHash(tr.trigger);
        }
        tr.exitTime = r.Number(t, "exitTime", tw, -1);
        // A transition with neither condition is refused. An exitTime of 0 is enough by itself,
        // since only values below 0 mean none.
        if (tr.trigger.empty() && tr.exitTime < 0)
          r.Fail(tw, "needs a \"trigger\" or an \"exitTime\"");
        tr.duration = std::max(0.0f, r.Number(t, "duration", tw, 0));
        tr.offset = r.Number(t, "offset", tw, 0);
        layer.transitions.push_back(tr);
      }
    }
    c.layers.push_back(std::move(layer));
  }
  return c;
}

// Keeps the order of first use across layers and leaves out states without a clip.
std::vector<std::string> AnimatorController::ClipNames() const {
  std::vector<std::string> names;
  for (const auto& l : layers) {
    for (const auto& s : l.states) {
      if (!s.clip.empty() && std::find(names.begin(), names.end(), s.clip) == names.end())
        names.push_back(s.clip);
    }
  }
  return names;
}

}  // namespace quill::engine
