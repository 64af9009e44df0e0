#include "update/HttpRequestDownload.h"

#include <atomic>
#include <stdexcept>

#include "engine/runtime/World.h"
#include "transport/EventChannel.h"
#include "transport/Url.h"

namespace quill::update {

HttpRequestDownload::HttpRequestDownload()
    : channel_(std::make_shared<transport::EventChannel<PlainTextCompletion>>(
          engine::World::Current().mainThreadQueue(),
          [this](PlainTextCompletion& completion) { OnDownloadText(completion); })) {}

HttpRequestDownload::~HttpRequestDownload() {
  channel_->Detach();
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
  std::thread thread(
      [channel = channel_, done, urlPath, data = RequestData{std::string(), id, true}] {
        PlainTextCompletion completion{data, transport::PlainHttpGet(urlPath, {})};
        channel->Push(std::move(completion));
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
