/*
 * Plays the named sound through the shared AudioManager on a click, and reads and writes that name
 * as a template field.
 */
#include "resources/UIButtonSound.h"

#include <nlohmann/json.hpp>

#include "engine/scene/ComponentRegistry.h"
#include "resources/AudioManager.h"

namespace quill::resources {

QUILL_REGISTER_COMPONENT(UIButtonSound);

void UIButtonSound::OnPointerClick() {
  AudioManager::Instance()->PlayOneShot(soundName, 1);
}

void UIButtonSound::ReadFields(const nlohmann::json& fields) {
  // A template without the field keeps the name set in the header.
  if (auto it = fields.find("soundName"); it != fields.end()) {
    if (!it->is_string()) throw std::runtime_error("\"soundName\" must be a string");
    soundName = it->get<std::string>();
  }
}

nlohmann::json UIButtonSound::WriteFields() const {
  return {{"soundName", soundName}};
}

}  // namespace quill::resources
