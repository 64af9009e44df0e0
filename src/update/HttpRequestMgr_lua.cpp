// HttpRequestMgr and HttpRequestDownload as scripts reach them: the create and stop
// operations, the five callbacks, resServerUrl, and CreateTextRequests. Ids are numbers;
// a bytes result is a Lua string. A callback is set by assigning a function (nil clears
// it); reading one tells whether it is set.
#include "lua/Bind.h"
#include "update/HttpRequestDownload.h"
#include "update/HttpRequestMgr.h"

// HttpRequestMgr.Instance belongs to the World, which outlives every Lua state in it.
QUILL_LUA_OUTLIVES_STATES(quill::update::HttpRequestMgr);

namespace quill::update {
namespace {

// A callback property: assigned a function (or nil), read as whether one is set.
#define QUILL_CALLBACK_PROPERTY(Name)                        \
  Property(                                                  \
      #Name, [](T& m) { return static_cast<bool>(m.Name); }, \
      [](T& m, decltype(T::Name) f) { m.Name = std::move(f); })

template <class T, class Builder>
Builder& SharedMembers(Builder& c) {
  return c
      .Method("CreateTextRequest",
              [](T& m, const std::string& url) { return m.CreateTextRequest(url); })
      .Doc("GET url; OnDownLoadTextFinish(id, text) or OnDownloadError follows; returns the id")
      .Method("CreateBytesRequest",
              [](T& m, const std::string& url) { return m.CreateBytesRequest(url); })
      .Doc("GET url; OnDownLoadBytesFinish(id, bytes) or OnDownloadError follows; returns the id")
      .Method("CreateFileRequest",
              [](T& m, const std::string& url, const std::string& path) {
                return m.CreateFileRequest(url, path);
              })
      .Doc(
          "GET url appended to savePath; progress, then OnDownLoadFileFinish(id) or "
          "OnDownloadError; returns the id")
      .Method("StopRequest", [](T& m, std::int64_t id) { m.StopRequest(id); })
      .Doc("ends a running request; nothing is reported for it afterwards (unknown ids: ignored)")
      .Method("StopAllRequest", [](T& m) { m.StopAllRequest(); })
      .Doc("stops every running request")
      .QUILL_CALLBACK_PROPERTY(OnDownloadProgress)
      .Doc("function(id, receivedBytes, totalBytes), for file requests")
      .QUILL_CALLBACK_PROPERTY(OnDownLoadFileFinish)
      .Doc("function(id): a file request completed")
      .QUILL_CALLBACK_PROPERTY(OnDownLoadTextFinish)
      .Doc("function(id, text): a text request completed (UTF-8, invalid bytes as U+FFFD)")
      .QUILL_CALLBACK_PROPERTY(OnDownLoadBytesFinish)
      .Doc("function(id, bytes): a bytes request completed")
      .QUILL_CALLBACK_PROPERTY(OnDownloadError)
      .Doc(
          "function(id, message, code): code is the HTTP status, the socket errno, or 0 "
          "(time-out, file error)");
}

#undef QUILL_CALLBACK_PROPERTY

}  // namespace

QUILL_LUA_BINDINGS(HttpRequestMgr) {
  auto mgr = m.Class<HttpRequestMgr>("HttpRequestMgr")
                 .Doc("downloads texts, bytes and files over HTTP, followed by request id")
                 .Constructor<>()
                 .Doc("a manager of its own, with ids from 1")
                 .StaticProperty("Instance", [] { return &HttpRequestMgr::Instance(); })
                 .Doc("the shared manager")
                 .Property("resServerUrl", &HttpRequestMgr::resServerUrl)
                 .Doc("a base address scripts keep here; the manager never uses it");
  SharedMembers<HttpRequestMgr>(mgr);

  auto download =
      m.Class<HttpRequestDownload>("HttpRequestDownload")
          .Doc("a download manager made by scripts; also fetches texts over a second stack")
          .Constructor<>()
          .Doc("a download manager with ids from 1")
          .Method("CreateTextRequests",
                  [](HttpRequestDownload& d, const std::string& url) {
                    return d.CreateTextRequests(url);
                  })
          .Doc(
              "GET url over the second stack; OnDownLoadTextFinish or OnDownloadError; "
              "cannot be stopped; a refused address raises");
  SharedMembers<HttpRequestDownload>(download);
}

}  // namespace quill::update
