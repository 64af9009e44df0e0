/*
 * Recycles read buffers last in, first out, and counts their capacity so the pool's memory stays
 * bounded.
 */
#include "transport/MessageBufferPool.h"

namespace quill::transport {

boost::beast::flat_buffer MessageBufferPool::Take(std::size_t sizeHint) {
  {
    std::lock_guard lock(mutex_);
    if (!free_.empty()) {
      boost::beast::flat_buffer buffer = std::move(free_.back());
      free_.pop_back();
      keptBytes_ -= buffer.capacity();
      return buffer;
    }
  }
  boost::beast::flat_buffer buffer;
  buffer.reserve(sizeHint);
  return buffer;
}

void MessageBufferPool::Give(boost::beast::flat_buffer&& buffer) {
  buffer.clear();
  std::lock_guard lock(mutex_);
  // With 3 MiB kept, a 1 MiB buffer still fits, while a 2 MiB one stays with the caller and is not
  // pooled.
  if (free_.size() >= kMaxKept || keptBytes_ + buffer.capacity() > kMaxKeptBytes) return;
  keptBytes_ += buffer.capacity();
  free_.push_back(std::move(buffer));
}

}  // namespace quill::transport
