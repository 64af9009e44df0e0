/*
 * Counts a fault before logging it, so the listener sees the new total.
 */
#include "engine/runtime/ContentErrors.h"

#include "engine/runtime/Log.h"

namespace quill::engine {

void ContentErrors::Report(const std::string& message) {
  ++count_;
  LogError(message);
  if (listener_) listener_(message);
}

}  // namespace quill::engine
