// HTTPRequest as scripts reach it, made by GameUtils.NewHttpRequest(url, finishCall):
// set the method, headers, body and time-out, then Send(); finishCall(status, body, error)
// follows once. Scripts need not keep the object: it lives until it has ended.
#include <stdexcept>

#include "lua/Bind.h"
#include "util/ScriptHttpRequests.h"

namespace quill::util {
namespace {

using transport::HttpMethod;
using transport::HttpRequest;
using transport::HttpRequestState;

HttpMethod MethodNamed(const std::string& name) {
  if (name == "GET") return HttpMethod::Get;
  if (name == "POST") return HttpMethod::Post;
  if (name == "PUT") return HttpMethod::Put;
  if (name == "DELETE") return HttpMethod::Delete;
  if (name == "HEAD") return HttpMethod::Head;
  throw std::invalid_argument("SetMethod: unknown method \"" + name +
                              "\" (accepted: GET, POST, PUT, DELETE, HEAD)");
}

const char* StateName(HttpRequestState state) {
  switch (state) {
    case HttpRequestState::Initial:
      return "Initial";
    case HttpRequestState::Queued:
      return "Queued";
    case HttpRequestState::Processing:
      return "Processing";
    case HttpRequestState::Finished:
      return "Finished";
    case HttpRequestState::Error:
      return "Error";
    case HttpRequestState::Aborted:
      return "Aborted";
    case HttpRequestState::TimedOut:
      return "TimedOut";
  }
  return "Error";
}

}  // namespace

QUILL_LUA_BINDINGS(HTTPRequest) {
  m.Class<HttpRequest>("HTTPRequest")
      .Doc("an HTTP request made by GameUtils.NewHttpRequest: configure it, then Send()")
      .Method("SetHeader", [](HttpRequest& r, const std::string& name,
                              const std::string& value) { r.SetHeader(name, value); })
      .Doc("adds a request header")
      .Method("SetMethod",
              [](HttpRequest& r, const std::string& name) { r.SetMethod(MethodNamed(name)); })
      .Doc("\"GET\", \"POST\", \"PUT\", \"DELETE\" or \"HEAD\", before Send")
      .Method("SetBody", [](HttpRequest& r, const std::string& body) { r.SetBody(body); })
      .Doc("the request body (bytes in a Lua string; sent by POST and PUT)")
      .Method("SetTimeout",
              [](HttpRequest& r, double seconds) {
                if (!(seconds >= 0)) {
                  throw std::invalid_argument("SetTimeout: expected seconds >= 0");
                }
                r.SetTimeout(std::chrono::milliseconds(static_cast<long long>(seconds * 1000)));
              })
      .Doc("the whole request must end within this many seconds (0: no limit of its own)")
      .Method("DisableCache", [](HttpRequest& r) { r.DisableCache(); })
      .Doc("asks the server and caches on the way for a fresh answer")
      .Method("Send", [](HttpRequest& r) { ScriptHttpRequests::Instance().Send(r); })
      .Doc(
          "starts it (once); finishCall(status, body, error) follows, also if the script "
          "drops the object")
      .Method("Abort", [](HttpRequest& r) { r.Abort(); })
      .Doc("ends it; finishCall(0, \"\", \"aborted\") follows")
      .Property("Uri", [](HttpRequest& r) { return r.url(); })
      .Doc("the address")
      .Property("State", [](HttpRequest& r) { return std::string(StateName(r.state())); })
      .Doc(
          "\"Initial\", \"Queued\", \"Processing\", \"Finished\", \"Error\", \"Aborted\" "
          "or \"TimedOut\"");
}

}  // namespace quill::util
