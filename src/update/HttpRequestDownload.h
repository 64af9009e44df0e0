#pragma once
// The download manager scripts create as plain objects. Besides what HttpRequestMgr does,
// CreateTextRequests fetches a text over a second, independent HTTP stack on a worker
// thread; its result crosses to the main thread (at the first step of a frame) before
// OnDownLoadTextFinish, and its failures reach OnDownloadError like the others.

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "transport/PlainHttpGet.h"
#include "update/HttpDownloadRequests.h"

namespace quill::engine {
class MainThreadQueue;
}  // namespace quill::engine

namespace quill::update {

// The completion of one CreateTextRequests, as it crosses to the main thread.
struct PlainTextCompletion {
  RequestData data;
  transport::PlainHttpResult result;
};

class HttpRequestDownload : public HttpDownloadRequests {
 public:
  HttpRequestDownload();
  // Waits for the worker threads still reading (each is bounded by the connect and stall
  // time-outs); their results are dropped.
  ~HttpRequestDownload() override;

  // Throws std::invalid_argument for an address the stack cannot fetch; such a request
  // gets no id. Cannot be stopped.
  std::int64_t CreateTextRequests(const std::string& urlPath);
  // The completion step of CreateTextRequests, on the main thread.
  void OnDownloadText(PlainTextCompletion& completion);

  std::size_t WorkersRunning() const;

 private:
  struct Worker {
    std::thread thread;
    std::shared_ptr<std::atomic<bool>> done;
  };
  void JoinFinishedWorkers();

  engine::MainThreadQueue& queue_;
  // Main thread only: false once this manager is gone, so that a completion still in the
  // queue is dropped.
  std::shared_ptr<bool> open_ = std::make_shared<bool>(true);
  std::vector<Worker> workers_;
};

}  // namespace quill::update
