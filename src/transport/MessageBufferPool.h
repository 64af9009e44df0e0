#pragma once
// Read buffers that travel with WebSocket messages from the I/O thread to the main thread
// and come back empty, so a steady stream of messages is read without allocating and
// handed over without copying.

#include <cstddef>
#include <mutex>
#include <vector>

#include <boost/beast/core/flat_buffer.hpp>

namespace quill::transport {

class MessageBufferPool {
 public:
  // Any thread. An empty buffer: one that came back, or a new one with room for `sizeHint`
  // bytes (the previous message's size), so reading into it does not grow it step by step.
  boost::beast::flat_buffer Take(std::size_t sizeHint);
  // Any thread. Keeps up to kMaxKept buffers with kMaxKeptBytes of room in all, so a burst
  // of messages does not pin its memory.
  void Give(boost::beast::flat_buffer&& buffer);

  static constexpr std::size_t kMaxKeptBytes = 4u << 20;
  static constexpr std::size_t kMaxKept = 1024;

 private:
  std::mutex mutex_;
  std::vector<boost::beast::flat_buffer> free_;  // guarded
  std::size_t keptBytes_ = 0;                    // guarded
};

}  // namespace quill::transport
