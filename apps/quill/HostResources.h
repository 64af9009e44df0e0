#pragma once
// Where the host's own resources are: its windows' templates and pictures and a first
// scene with the UI root, found by every app that brings none of that name.

#include <filesystem>
#include <optional>

namespace quill::app {

// "host-resources" beside the program, or share/quill/host-resources beside its bin
// folder once installed; nothing when neither exists.
std::optional<std::filesystem::path> HostResourcesFolder();

}  // namespace quill::app
