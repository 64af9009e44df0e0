// HttpRequestMgr and HttpRequestDownload as scripts reach them: the create and stop
// operations, the five callbacks, resServerUrl, and CreateTextRequests. Ids are numbers;
// a bytes result is a Lua string. A callback is set by assigning a function (nil clears
// it); reading one tells whether it is set.
#include "lua/Bind.h"
#include "update/HttpRequestDownload.h"
#include "update/HttpRequestMgr.h"

namespace quill {
namespace {

template <class T, class Builder>
Builder& SharedMembers(Builder& c) {
  return c
      // CreateTextRequest(url): GET url; OnDownLoadTextFinish(id, text) or OnDownloadError.
      .Method("CreateTextRequest",
              [](T& m, const std::string& url) { return m.CreateTextRequest(url); })
      // CreateBytesRequest(url): GET url; OnDownLoadBytesFinish(id, bytes) or OnDownloadError.
      .Method("CreateBytesRequest",
              [](T& m, const std::string& url) { return m.CreateBytesRequest(url); })
      // CreateFileRequest(url, savePath): appends the body to savePath; progress, then
      // OnDownLoadFileFinish(id) or OnDownloadError.
      .Method("CreateFileRequest",
              [](T& m, const std::string& url, const std::string& path) {
                return m.CreateFileRequest(url, path);
              })
      // StopRequest(id): ends a running request; nothing is reported for it afterwards.
      .Method("StopRequest", [](T& m, std::int64_t id) { m.StopRequest(id); })
      // StopAllRequest(): the same for every running request.
      .Method("StopAllRequest", [](T& m) { m.StopAllRequest(); })
      // OnDownloadProgress = function(id, receivedBytes, totalBytes), for file requests.
      .Property(
          "OnDownloadProgress", [](T& m) { return static_cast<bool>(m.OnDownloadProgress); },
          [](T& m, decltype(T::OnDownloadProgress) f) { m.OnDownloadProgress = std::move(f); })
      // OnDownLoadFileFinish = function(id): a file request completed.
      .Property(
          "OnDownLoadFileFinish", [](T& m) { return static_cast<bool>(m.OnDownLoadFileFinish); },
          [](T& m, decltype(T::OnDownLoadFileFinish) f) { m.OnDownLoadFileFinish = std::move(f); })
      // OnDownLoadTextFinish = function(id, text): UTF-8, invalid bytes as U+FFFD.
      .Property(
          "OnDownLoadTextFinish", [](T& m) { return static_cast<bool>(m.OnDownLoadTextFinish); },
          [](T& m, decltype(T::OnDownLoadTextFinish) f) { m.OnDownLoadTextFinish = std::move(f); })
      // OnDownLoadBytesFinish = function(id, bytes): a bytes request completed.
      .Property(
          "OnDownLoadBytesFinish", [](T& m) { return static_cast<bool>(m.OnDownLoadBytesFinish); },
          [](T& m, decltype(T::OnDownLoadBytesFinish) f) {
            m.OnDownLoadBytesFinish = std::move(f);
          })
      // OnDownloadError = function(id, message, code): HTTP status, socket errno, or 0.
      .Property(
          "OnDownloadError", [](T& m) { return static_cast<bool>(m.OnDownloadError); },
          [](T& m, decltype(T::OnDownloadError) f) { m.OnDownloadError = std::move(f); });
}

}  // namespace

QUILL_LUA_BINDINGS(HttpRequestMgr) {
  auto mgr = m.Class<HttpRequestMgr>("HttpRequestMgr")
                 // HttpRequestMgr.New(): a manager of its own, ids from 1.
                 .Constructor<>()
                 // HttpRequestMgr.Instance: the shared manager.
                 .StaticProperty("Instance", [] { return &HttpRequestMgr::Instance(); })
                 // resServerUrl: a base address scripts keep here; the manager never uses it.
                 .Property("resServerUrl", &HttpRequestMgr::resServerUrl);
  SharedMembers<HttpRequestMgr>(mgr);

  auto download =
      m.Class<HttpRequestDownload>("HttpRequestDownload")
          // HttpRequestDownload.New(): a download manager, ids from 1.
          .Constructor<>()
          // CreateTextRequests(url): GET url over the second stack; OnDownLoadTextFinish or
          // OnDownloadError; cannot be stopped.
          .Method("CreateTextRequests", [](HttpRequestDownload& d, const std::string& url) {
            return d.CreateTextRequests(url);
          });
  SharedMembers<HttpRequestDownload>(download);
}

}  // namespace quill
