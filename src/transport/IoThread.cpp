/*
 * Keeps one io_context thread behind a weak_ptr, so its holders alone decide how long it runs.
 */
#include "transport/IoThread.h"

#include <mutex>

namespace quill::transport {

namespace {
std::mutex sharedMutex;
std::weak_ptr<IoThread> shared;
}  // namespace

std::shared_ptr<IoThread> IoThread::Shared() {
  std::lock_guard lock(sharedMutex);
  std::shared_ptr<IoThread> thread = shared.lock();
  if (!thread) {
    thread = std::make_shared<IoThread>();
    shared = thread;
  }
  return thread;
}

// The work guard exists before the thread starts; without it run() would find nothing to do and
// return at once.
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
