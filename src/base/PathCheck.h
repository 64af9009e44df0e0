#pragma once
// Paths come from scripts as counted strings and may hold a NUL byte; the system calls
// would stop reading at it and act on a different, shorter path. Such a path is refused.

#include <string_view>

namespace quill::base {

// Throws std::invalid_argument naming `operation` when `path` holds a NUL byte.
void RequireNulFreePath(std::string_view path, std::string_view operation);

}  // namespace quill::base
