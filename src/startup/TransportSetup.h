#pragma once
// The HTTP and WebSocket clients' settings ("transport.*" in the app package's settings; see
// the README), given to the transport when the client starts.

namespace quill::startup {

void ApplyTransportSettings();

}  // namespace quill::startup
