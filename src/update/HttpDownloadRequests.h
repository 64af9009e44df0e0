#pragma once
// What HttpRequestMgr and HttpRequestDownload share: ids from 1, the running requests by
// id, text, bytes and file requests on the HTTP client, and the five callbacks scripts
// assign. Results reach the callbacks on the main thread at the first step of a frame.
//
// Failures of every kind reach OnDownloadError(id, message, code): an HTTP error status
// (code: the status), a network failure (code: the socket errno, 0 when not a socket
// error), a time-out (code 0), a target file that cannot be written (code 0). The id is
// then no longer registered.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "transport/HttpRequest.h"

namespace quill::update {

using DelegateProgress = std::function<void(std::int64_t requestID, float progress, float size)>;
using DelegateFileFinish = std::function<void(std::int64_t requestID)>;
using DelegateTextFinish = std::function<void(std::int64_t requestID, std::string txt)>;
using DelegateBytesFinish =
    std::function<void(std::int64_t requestID, std::vector<std::uint8_t> bytes)>;
using DelegateError = std::function<void(std::int64_t requestID, std::string msg, int code)>;

// The tag of each request.
struct RequestData {
  std::string savePath;
  std::int64_t guid = 0;
  bool isTxt = false;
};

class HttpDownloadRequests {
 public:
  // A file request streams its body in fragments of this size.
  static constexpr std::size_t kFileFragmentSize = 1048576;

  HttpDownloadRequests() = default;
  virtual ~HttpDownloadRequests();
  HttpDownloadRequests(const HttpDownloadRequests&) = delete;
  HttpDownloadRequests& operator=(const HttpDownloadRequests&) = delete;

  DelegateProgress OnDownloadProgress;
  DelegateFileFinish OnDownLoadFileFinish;
  DelegateTextFinish OnDownLoadTextFinish;
  DelegateBytesFinish OnDownLoadBytesFinish;
  DelegateError OnDownloadError;

  std::int64_t CreateTextRequest(const std::string& urlPath);
  std::int64_t CreateBytesRequest(const std::string& urlPath);
  // Appends to `savePath` (created when missing); what the file held stays in front.
  std::int64_t CreateFileRequest(const std::string& urlPath, const std::string& savePath);
  // No callback fires for a stopped id; an id that is not registered is ignored.
  void StopRequest(std::int64_t guid);
  void StopAllRequest();

  bool IsRegistered(std::int64_t guid) const { return m_requestSave.count(guid) > 0; }
  std::size_t RegisteredCount() const { return m_requestSave.size(); }

 protected:
  std::int64_t NextGuid() { return ++m_nextGUID; }
  void ReportError(std::int64_t id, const std::string& message, int code);
  void ReportText(const RequestData& data, std::vector<std::uint8_t> body);

 private:
  std::int64_t CreateMemoryRequest(const std::string& urlPath, bool isTxt);
  void OnTextStep(transport::HttpRequest& request, transport::HttpResponse* response);
  void OnFileStep(transport::HttpRequest& request, transport::HttpResponse* response);
  void ReportFailure(const RequestData& data, const transport::HttpRequest& request);
  // Takes the request out of the registry; it lives until the returned pointer goes.
  std::unique_ptr<transport::HttpRequest> Unregister(std::int64_t id);

  std::int64_t m_nextGUID = 0;
  std::map<std::int64_t, std::unique_ptr<transport::HttpRequest>> m_requestSave;
};

}  // namespace quill::update
