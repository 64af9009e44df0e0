/*
 * Runs HTTP transfers on one worker thread around a libcurl multi handle, which after construction
 * is driven only by that thread. Other threads reach it through a command queue guarded by
 * `mutex_`: they append a start or an abort and wake the worker, which takes the whole queue, adds
 * or removes easy handles, lets libcurl work and then collects what has finished. Sinks are called
 * with `mutex_` released, so a sink may itself start or abort a transfer.
 */
#include "transport/HttpEngine.h"

namespace quill::transport {

namespace {

std::mutex sharedMutex;
// Weak, so that the engine lives only as long as some request holds it.
std::weak_ptr<HttpEngine> shared;

// Connections per host: enough for parallel downloads, few enough that a burst of
// requests queues and reuses them instead of opening one each.
constexpr long kMaxHostConnections = 8;
constexpr long kConnectionCache = 32;

}  // namespace

// The lock spans both lookup and creation, so two first callers at the same moment get the same
// engine.
std::shared_ptr<HttpEngine> HttpEngine::Shared() {
  std::lock_guard lock(sharedMutex);
  std::shared_ptr<HttpEngine> engine = shared.lock();
  if (!engine) {
    engine = std::make_shared<HttpEngine>();
    shared = engine;
  }
  return engine;
}

HttpEngine::HttpEngine() {
  // A function-level static runs once per process however many engines follow, and before the
  // first multi handle is made.
  static const bool initialised = curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK;
  (void)initialised;
  multi_ = curl_multi_init();
  curl_multi_setopt(multi_, CURLMOPT_MAX_HOST_CONNECTIONS, kMaxHostConnections);
  curl_multi_setopt(multi_, CURLMOPT_MAXCONNECTS, kConnectionCache);
  // Started last, because Run() uses `multi_` at once.
  thread_ = std::thread([this] { Run(); });
}

HttpEngine::~HttpEngine() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  // Cuts short a poll that could otherwise sleep for up to a second before seeing `stopping_`.
  curl_multi_wakeup(multi_);
  if (thread_.get_id() == std::this_thread::get_id()) {
    thread_.detach();
  } else {
    thread_.join();
  }
  // Order matters to libcurl: easy handles leave the multi handle, then are freed with their
  // transfers, and the multi handle goes last.
  for (auto& [id, transfer] : running_) curl_multi_remove_handle(multi_, transfer->easy());
  running_.clear();
  curl_multi_cleanup(multi_);
}

std::uint64_t HttpEngine::Start(HttpTransferSpec spec, HttpTransfer::Sink sink) {
  std::uint64_t id = 0;
  {
    std::lock_guard lock(mutex_);
    // Ids begin at 1 and are handed out under the same lock as the push, so queue order follows id
    // order.
    id = ++nextId_;
    commands_.push_back(
        Command{id, std::make_unique<HttpTransfer>(id, std::move(spec), std::move(sink))});
  }
  curl_multi_wakeup(multi_);
  return id;
}

// The abort queues behind the Start of the same id, so the worker always knows the transfer by the
// time it handles the abort, even when both arrive in one batch.
void HttpEngine::Abort(std::uint64_t id) {
  {
    std::lock_guard lock(mutex_);
    commands_.push_back(Command{id, nullptr});
  }
  curl_multi_wakeup(multi_);
}

void HttpEngine::Run() {
  for (;;) {
    {
      std::lock_guard lock(mutex_);
      if (stopping_) return;
    }
    TakeCommands();
    int running = 0;
    curl_multi_perform(multi_, &running);
    TakeFinished();
    // Sleeps until a socket is ready, a wakeup or one second. A wakeup sent before the poll begins
    // is remembered, so a command queued just after TakeCommands() is not left waiting.
    curl_multi_poll(multi_, nullptr, 0, 1000, nullptr);
  }
}

void HttpEngine::TakeCommands() {
  std::vector<Command> commands;
  {
    std::lock_guard lock(mutex_);
    // Swapping empties the queue in one step and lets the commands run without the lock.
    commands.swap(commands_);
  }
  for (Command& command : commands) {
    if (command.transfer) {
      curl_multi_add_handle(multi_, command.transfer->easy());
      running_.emplace(command.id, std::move(command.transfer));
      continue;
    }
    const auto found = running_.find(command.id);
    if (found == running_.end()) continue;  // already ended
    curl_multi_remove_handle(multi_, found->second->easy());
    found->second->ReportAborted();
    running_.erase(found);
  }
}

void HttpEngine::TakeFinished() {
  int left = 0;
  while (CURLMsg* message = curl_multi_info_read(multi_, &left)) {
    if (message->msg != CURLMSG_DONE) continue;
    HttpTransfer* transfer = nullptr;
    curl_easy_getinfo(message->easy_handle, CURLINFO_PRIVATE, &transfer);
    // Copied first, since `message` is no longer valid once its handle is removed.
    const CURLcode result = message->data.result;
    curl_multi_remove_handle(multi_, message->easy_handle);
    transfer->Complete(result);
    // Destroys the transfer, so this must come after Complete() has sent its End event.
    running_.erase(transfer->id());
  }
}

}  // namespace quill::transport
