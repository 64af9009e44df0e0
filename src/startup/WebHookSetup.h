#pragma once
// Gives the web service client what it needs of the layers above it: the device's id and
// network state from the utility library, and the browser of the activity.

namespace quill::startup {

void InstallWebHooks();

}  // namespace quill::startup
