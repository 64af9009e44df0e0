/*
 * The hook overrides all funnel into Note, which puts the object's current name before the hook
 * and appends to a vector the caller owns, so recorders sharing one vector give a single
 * interleaved sequence.
 */
#pragma once
// A component that writes every hook it receives to a shared journal, as
// "<object>.<hook>", so tests can assert the exact order across objects.

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/scene/Behaviour.h"
#include "engine/scene/GameObject.h"

namespace quill::engine::testing {

class Recorder : public Behaviour {
  QUILL_COMPONENT(Recorder)
  explicit Recorder(std::vector<std::string>* journal = nullptr) : journal_(journal) {}

  void Awake() override { Note("Awake"); }
  void OnEnable() override { Note("OnEnable"); }
  void Start() override { Note("Start"); }
  void FixedUpdate() override { Note("FixedUpdate"); }
  void Update() override { Note("Update"); }
  void LateUpdate() override { Note("LateUpdate"); }
  void OnDisable() override { Note("OnDisable"); }
  void OnDestroy() override { Note("OnDestroy"); }
  void OnApplicationFocus(bool focus) override { Note(focus ? "Focus(true)" : "Focus(false)"); }
  void OnApplicationPause(bool paused) override { Note(paused ? "Pause(true)" : "Pause(false)"); }
  void OnApplicationQuit() override { Note("Quit"); }

  void ReadFields(const nlohmann::json& fields) override {
    // A missing key leaves label as it is. A value that is not a string makes get throw, which the
    // template tests use to provoke a logged read failure.
    if (fields.contains("label")) label = fields.at("label").get<std::string>();
  }
  nlohmann::json WriteFields() const override { return {{"label", label}}; }

  void SetJournal(std::vector<std::string>* journal) { journal_ = journal; }

  std::string label;

 private:
  void Note(const char* hook) {
    // Without a journal the hook is dropped. The vector is borrowed, so it must outlive any hook
    // that can still fire.
    if (journal_) journal_->push_back(name() + "." + hook);
  }
  std::vector<std::string>* journal_;
};

}  // namespace quill::engine::testing
