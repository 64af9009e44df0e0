#pragma once
// The one I/O thread that runs every WebSocket connection of the process. Clients share
// it through Shared(); it starts with the first client and stops (joined) when the last
// one is gone, so a test that made none leaves no thread behind.

#include <memory>
#include <thread>

#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>

namespace quill::transport {

class IoThread {
 public:
  static std::shared_ptr<IoThread> Shared();

  IoThread();
  ~IoThread();
  IoThread(const IoThread&) = delete;
  IoThread& operator=(const IoThread&) = delete;

  boost::asio::io_context& context() noexcept { return context_; }
  bool isIoThread() const noexcept { return std::this_thread::get_id() == thread_.get_id(); }

 private:
  boost::asio::io_context context_{1};
  boost::asio::executor_work_guard<boost::asio::io_context::executor_type> work_;
  std::thread thread_;
};

}  // namespace quill::transport
