#include "update/HttpDownloadRequests.h"

#include <cerrno>
#include <cstring>
#include <fstream>

#include "base/TextEncoding.h"
#include "engine/runtime/Log.h"

namespace quill::update {

namespace {

// The pointer form of any_cast gives null for an empty or foreign tag instead of throwing. Since
// Unregister clears the tag, a step that arrives after it is ignored.
const RequestData* DataOf(const transport::HttpRequest& request) {
  return std::any_cast<RequestData>(&request.Tag);
}

// Appends the fragments in order and closes the file; false with `error` set when the file
// cannot be opened or written.
bool AppendFragments(const std::string& path,
                     const std::vector<std::vector<std::uint8_t>>& fragments, std::string& error) {
  std::ofstream out(path, std::ios::binary | std::ios::app);
  if (!out) {
    error = "cannot open \"" + path + "\" for writing: " + std::strerror(errno);
    return false;
  }
  for (const auto& fragment : fragments) {
    out.write(reinterpret_cast<const char*>(fragment.data()),
              static_cast<std::streamsize>(fragment.size()));
  }
  // Closing by hand flushes the buffer while the stream state can still be tested; the destructor
  // would hide a failure such as a full disk. Fragments written before an error stay in the file.
  out.close();
  if (!out) {
    error = "cannot write \"" + path + "\": " + std::strerror(errno);
    return false;
  }
  return true;
}

}  // namespace

HttpDownloadRequests::~HttpDownloadRequests() = default;

std::int64_t HttpDownloadRequests::CreateTextRequest(const std::string& urlPath) {
  return CreateMemoryRequest(urlPath, true);
}

std::int64_t HttpDownloadRequests::CreateBytesRequest(const std::string& urlPath) {
  return CreateMemoryRequest(urlPath, false);
}

// The isTxt flag travels in the tag, so both kinds share one handler and differ only in the
// callback chosen at the end.
std::int64_t HttpDownloadRequests::CreateMemoryRequest(const std::string& urlPath, bool isTxt) {
  const std::int64_t id = NextGuid();
  auto request = std::make_unique<transport::HttpRequest>(urlPath);
  request->Tag = RequestData{std::string(), id, isTxt};
  request->OnFinished = [this](transport::HttpRequest& r, transport::HttpResponse* response) {
    OnTextStep(r, response);
  };
  request->Send();
  m_requestSave.emplace(id, std::move(request));
  return id;
}

std::int64_t HttpDownloadRequests::CreateFileRequest(const std::string& urlPath,
                                                     const std::string& savePath) {
  const std::int64_t id = NextGuid();
  auto request = std::make_unique<transport::HttpRequest>(urlPath);
  request->Tag = RequestData{savePath, id, false};
  request->OnFinished = [this](transport::HttpRequest& r, transport::HttpResponse* response) {
    OnFileStep(r, response);
  };
  request->OnProgress = [this, id](transport::HttpRequest&, std::uint64_t received,
                                   std::uint64_t total) {
    // The callback is copied before the call, so a script may assign or clear OnDownloadProgress
    // from inside it without destroying the function that is running. The other callbacks follow
    // the same pattern.
    if (auto callback = OnDownloadProgress) {
      // A float holds whole numbers exactly only up to 16777216, so beyond 16 MiB the reported
      // byte counts are rounded.
      callback(id, static_cast<float>(received), static_cast<float>(total));
    }
  };
  request->UseStreaming(kFileFragmentSize);
  request->DisableCache();
  request->Send();
  m_requestSave.emplace(id, std::move(request));
  return id;
}

void HttpDownloadRequests::StopRequest(std::int64_t guid) {
  // Destroying the request aborts its transfer and drops whatever it had still to report.
  Unregister(guid);
}

void HttpDownloadRequests::StopAllRequest() {
  m_requestSave.clear();
}

// Returns null for an unknown id. The caller decides how long the request lives: StopRequest drops
// the result and so destroys it at once, while the step handlers hold it until they return,
// because they are running inside its OnFinished and still use its response.
std::unique_ptr<transport::HttpRequest> HttpDownloadRequests::Unregister(std::int64_t id) {
  const auto found = m_requestSave.find(id);
  if (found == m_requestSave.end()) return nullptr;
  std::unique_ptr<transport::HttpRequest> request = std::move(found->second);
  m_requestSave.erase(found);
  request->Tag.reset();
  return request;
}

void HttpDownloadRequests::OnTextStep(transport::HttpRequest& request,
                                      transport::HttpResponse* response) {
  const RequestData* tag = DataOf(request);
  if (tag == nullptr) return;
  // A copy is needed because Unregister resets the tag that the pointer refers to.
  const RequestData data = *tag;
  // With the id already gone, a callback that stops this same id finds nothing and cannot destroy
  // the request under the running handler.
  const auto keep = Unregister(data.guid);  // before any callback
  if (response == nullptr) return ReportFailure(data, request);
  if (!response->IsSuccess()) {
    return ReportError(data.guid, response->statusMessage, response->statusCode);
  }
  if (data.isTxt) {
    if (auto callback = OnDownLoadTextFinish) callback(data.guid, response->DataAsText());
  } else if (auto callback = OnDownLoadBytesFinish) {
    callback(data.guid, std::move(response->data));
  }
}

// May run several times for one request. The id stays registered between fragments, so StopRequest
// still works halfway through, and each failure path unregisters before reporting.
void HttpDownloadRequests::OnFileStep(transport::HttpRequest& request,
                                      transport::HttpResponse* response) {
  const RequestData* tag = DataOf(request);
  if (tag == nullptr) return;
  const RequestData data = *tag;
  if (response == nullptr) {
    const auto keep = Unregister(data.guid);
    return ReportFailure(data, request);
  }
  if (!response->IsSuccess()) {
    const auto keep = Unregister(data.guid);
    return ReportError(data.guid, response->statusMessage, response->statusCode);
  }
  std::string writeError;
  if (!response->fragments.empty() &&
      !AppendFragments(data.savePath, response->fragments, writeError)) {
    // The transfer is pointless once its file cannot take the data: end it and say so.
    const auto keep = Unregister(data.guid);
    engine::LogError("Download " + request.url() + ": " + writeError);
    return ReportError(data.guid, writeError, 0);
  }
  // Reached after any fragments of this step are on disk, so the finish callback sees the complete
  // file. A final step without fragments also ends here.
  if (!response->isStreamingFinished) return;
  const auto keep = Unregister(data.guid);
  if (auto callback = OnDownLoadFileFinish) callback(data.guid);
}

void HttpDownloadRequests::ReportFailure(const RequestData& data,
                                         const transport::HttpRequest& request) {
  // The fallback covers a request that failed without leaving error details; its code is then 0.
  const transport::HttpError error =
      request.error() ? *request.error() : transport::HttpError{"request failed", 0, 0};
  if (request.state() == transport::HttpRequestState::TimedOut) {
    return ReportError(data.guid, error.message, 0);
  }
  ReportError(data.guid, error.message, error.socketErrno);
}

void HttpDownloadRequests::ReportError(std::int64_t id, const std::string& message, int code) {
  if (auto callback = OnDownloadError) callback(id, message, code);
}

void HttpDownloadRequests::ReportText(const RequestData& data, std::vector<std::uint8_t> body) {
  if (data.isTxt) {
    if (auto callback = OnDownLoadTextFinish) {
      const std::string_view raw(reinterpret_cast<const char*>(body.data()), body.size());
      callback(data.guid, base::SanitizeUtf8(raw));
    }
  } else if (auto callback = OnDownLoadBytesFinish) {
    callback(data.guid, std::move(body));
  }
}

}  // namespace quill::update
