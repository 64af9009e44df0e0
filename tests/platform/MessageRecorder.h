#pragma once
// A component that records the activity messages it is sent, for the platform tests.

#include <string>
#include <utility>
#include <vector>

#include "engine/scene/Behaviour.h"
#include "platform/ActivityScenario.h"

namespace quill::test {

class MessageRecorder : public engine::Behaviour {
  QUILL_COMPONENT(MessageRecorder)

  explicit MessageRecorder(std::vector<std::string> methods) {
    for (std::string& method : methods) {
      RegisterMessageHandler(method, [this, method](const std::string& text) {
        received.push_back({name(), method, text});
      });
    }
  }
  std::vector<platform::ActivityMessage> received;
};

}  // namespace quill::test
