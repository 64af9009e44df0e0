#include "transport/IoThread.h"

#include "transport/SharedWhileUsed.h"

namespace quill::transport {

std::shared_ptr<IoThread> IoThread::Shared() {
  return SharedWhileUsed<IoThread>::Get();
}

IoThread::IoThread() : work_(boost::asio::make_work_guard(context_)) {
  thread_ = std::thread([this] { context_.run(); });
}

IoThread::~IoThread() {
  work_.reset();
  context_.stop();
  if (thread_.joinable()) {
    if (isIoThread()) {
      thread_.detach();
    } else {
      thread_.join();
    }
  }
}

}  // namespace quill::transport
