/*
 * Holds one process-wide atomic flag, on at start, that different threads can set and read without
 * a lock.
 */
#include "transport/HttpCache.h"

#include <atomic>

namespace quill::transport {

namespace {
std::atomic<bool> cacheEnabled{true};
}  // namespace

void SetResponseCacheEnabled(bool enabled) noexcept {
  cacheEnabled.store(enabled);
}
bool ResponseCacheEnabled() noexcept {
  return cacheEnabled.load();
}

}  // namespace quill::transport
