#pragma once
// The HTTP client's response cache switch, a process-wide setting as on the phone: the
// start-up component turns it off, and every HTTP request the transport makes honours it
// (no conditional requests, no stored answers).

namespace quill::transport {

void SetResponseCacheEnabled(bool enabled) noexcept;
bool ResponseCacheEnabled() noexcept;

}  // namespace quill::transport
