#include "update/HttpRequestDownload.h"

#include <atomic>
#include <stdexcept>

#include "engine/frame/MainThreadQueue.h"
#include "engine/runtime/Log.h"
#include "engine/runtime/World.h"
#include "transport/Url.h"

namespace quill::update {

HttpRequestDownload::HttpRequestDownload() : queue_(engine::World::Current().mainThreadQueue()) {}

HttpRequestDownload::~HttpRequestDownload() {
  *open_ = false;
  for (Worker& worker : workers_) worker.thread.join();
}

std::int64_t HttpRequestDownload::CreateTextRequests(const std::string& urlPath) {
  const transport::UrlParseResult parsed = transport::ParseUrl(urlPath);
  if (!parsed.url) throw std::invalid_argument("CreateTextRequests: " + parsed.error);
  if (parsed.url->webSocket()) {
    throw std::invalid_argument(
        "CreateTextRequests: expected an \"http://\" or \"https://\" "
        "address, not \"" +
        urlPath + "\"");
  }
  JoinFinishedWorkers();
  const std::int64_t id = NextGuid();
  auto done = std::make_shared<std::atomic<bool>>(false);
  std::thread thread([this, queue = &queue_, open = open_, done, urlPath,
                      data = RequestData{std::string(), id, true}] {
    auto completion = std::make_shared<PlainTextCompletion>(
        PlainTextCompletion{data, transport::PlainHttpGet(urlPath, {})});
    // Runs on the main thread at the next frame's first step, where `open` is read too.
    queue->Post([this, open, completion] {
      if (!*open) return;
      // A callback that throws (a script error) costs its own completion only.
      try {
        OnDownloadText(*completion);
      } catch (const std::exception& e) {
        engine::LogError(std::string("Exception in a transport event handler: ") + e.what());
      }
    });
    done->store(true);
  });
  workers_.push_back(Worker{std::move(thread), std::move(done)});
  return id;
}

void HttpRequestDownload::OnDownloadText(PlainTextCompletion& completion) {
  const transport::PlainHttpResult& result = completion.result;
  if (!result.ok) return ReportError(completion.data.guid, result.error, result.socketErrno);
  if (result.statusCode < 200 || result.statusCode >= 300) {
    return ReportError(completion.data.guid, result.statusMessage, result.statusCode);
  }
  ReportText(completion.data, std::move(completion.result.body));
}

std::size_t HttpRequestDownload::WorkersRunning() const {
  std::size_t running = 0;
  for (const Worker& worker : workers_) running += worker.done->load() ? 0 : 1;
  return running;
}

void HttpRequestDownload::JoinFinishedWorkers() {
  std::erase_if(workers_, [](Worker& worker) {
    if (!worker.done->load()) return false;
    worker.thread.join();
    return true;
  });
}

}  // namespace quill::update
