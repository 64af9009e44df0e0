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
      .Method("CreateTextRequest",
              [](T& m, const std::string& url) { return m.CreateTextRequest(url); })
      .Method("CreateBytesRequest",
              [](T& m, const std::string& url) { return m.CreateBytesRequest(url); })
      .Method("CreateFileRequest",
              [](T& m, const std::string& url, const std::string& path) {
                return m.CreateFileRequest(url, path);
              })
      .Method("StopRequest", [](T& m, std::int64_t id) { m.StopRequest(id); })
      .Method("StopAllRequest", [](T& m) { m.StopAllRequest(); })
      .Property(
          "OnDownloadProgress", [](T& m) { return static_cast<bool>(m.OnDownloadProgress); },
          [](T& m, decltype(T::OnDownloadProgress) f) { m.OnDownloadProgress = std::move(f); })
      .Property(
          "OnDownLoadFileFinish", [](T& m) { return static_cast<bool>(m.OnDownLoadFileFinish); },
          [](T& m, decltype(T::OnDownLoadFileFinish) f) { m.OnDownLoadFileFinish = std::move(f); })
      .Property(
          "OnDownLoadTextFinish", [](T& m) { return static_cast<bool>(m.OnDownLoadTextFinish); },
          [](T& m, decltype(T::OnDownLoadTextFinish) f) { m.OnDownLoadTextFinish = std::move(f); })
      .Property(
          "OnDownLoadBytesFinish", [](T& m) { return static_cast<bool>(m.OnDownLoadBytesFinish); },
          [](T& m, decltype(T::OnDownLoadBytesFinish) f) {
            m.OnDownLoadBytesFinish = std::move(f);
          })
      .Property(
          "OnDownloadError", [](T& m) { return static_cast<bool>(m.OnDownloadError); },
          [](T& m, decltype(T::OnDownloadError) f) { m.OnDownloadError = std::move(f); });
}

}  // namespace

QUILL_LUA_BINDINGS(HttpRequestMgr) {
  auto mgr = m.Class<HttpRequestMgr>("HttpRequestMgr")
                 .Constructor<>()
                 .StaticProperty("Instance", [] { return &HttpRequestMgr::Instance(); })
                 .Property("resServerUrl", &HttpRequestMgr::resServerUrl);
  SharedMembers<HttpRequestMgr>(mgr);

  auto download =
      m.Class<HttpRequestDownload>("HttpRequestDownload")
          .Constructor<>()
          .Method("CreateTextRequests", [](HttpRequestDownload& d, const std::string& url) {
            return d.CreateTextRequests(url);
          });
  SharedMembers<HttpRequestDownload>(download);
}

}  // namespace quill
