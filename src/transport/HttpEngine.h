#pragma once
// The HTTP client's worker thread: one libcurl multi handle that runs every transfer of
// the process, so connections to a host are pooled and reused. Requests share it through
// Shared(); it starts with the first request and stops (joined) when the last one is gone.

#include <curl/curl.h>

#include <condition_variable>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "transport/HttpTransfer.h"

namespace quill::transport {

class HttpEngine {
 public:
  static std::shared_ptr<HttpEngine> Shared();

  HttpEngine();
  ~HttpEngine();
  HttpEngine(const HttpEngine&) = delete;
  HttpEngine& operator=(const HttpEngine&) = delete;

  // Any thread. The sink is called on the worker thread; its last event is an End.
  std::uint64_t Start(HttpTransferSpec spec, HttpTransfer::Sink sink);
  // Any thread. A transfer not yet ended reports Aborted; an unknown id is ignored.
  void Abort(std::uint64_t id);

 private:
  struct Command {
    std::uint64_t id;
    std::unique_ptr<HttpTransfer> transfer;  // null: abort `id`
  };

  void Run();
  void TakeCommands();
  void TakeFinished();

  CURLM* multi_;
  std::mutex mutex_;
  std::vector<Command> commands_;  // guarded
  std::uint64_t nextId_ = 0;       // guarded
  bool stopping_ = false;          // guarded
  // Worker thread only.
  std::map<std::uint64_t, std::unique_ptr<HttpTransfer>> running_;
  std::thread thread_;
};

}  // namespace quill::transport
