// HTTPRequest as scripts reach it, made by GameUtils.NewHttpRequest(url, finishCall):
// set the method, headers, body and time-out, then Send(); finishCall(status, body, error)
// follows once. Scripts need not keep the object: it lives until it has ended.
#include <stdexcept>

#include "lua/Bind.h"
#include "transport/ScriptHttpRequests.h"

namespace quill::transport {
namespace {

// Matches whole names in upper case only: "POST" is accepted, while "post" or an empty name throws
// with the accepted list in the message.
HttpMethod MethodNamed(const std::string& name) {
  if (name == "GET") return HttpMethod::Get;
  if (name == "POST") return HttpMethod::Post;
  if (name == "PUT") return HttpMethod::Put;
  if (name == "DELETE") return HttpMethod::Delete;
  if (name == "HEAD") return HttpMethod::Head;
  throw std::invalid_argument("SetMethod: unknown method \"" + name +
                              "\" (accepted: GET, POST, PUT, DELETE, HEAD)");
}

// The names are what scripts compare against, so they must stay in step with the State property's
// text below. With no default case, a compiler can warn when a new state is left out.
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
  // Reached only by a value outside the enum.
  return "Error";
}

}  // namespace

QUILL_LUA_BINDINGS(HTTPRequest) {
  m.Class<HttpRequest>("HTTPRequest")
      // SetHeader(name, value): one more request header.
      .Method("SetHeader", [](HttpRequest& r, const std::string& name,
                              const std::string& value) { r.SetHeader(name, value); })
      // SetMethod("GET" | "POST" | "PUT" | "DELETE" | "HEAD"), before Send.
      .Method("SetMethod",
              [](HttpRequest& r, const std::string& name) { r.SetMethod(MethodNamed(name)); })
      // SetBody(bytes): the request body (a Lua string; sent by POST and PUT).
      .Method("SetBody", [](HttpRequest& r, const std::string& body) { r.SetBody(body); })
      // SetTimeout(seconds): the whole request must end within this.
      .Method("SetTimeout",
              [](HttpRequest& r, double seconds) {
                if (!(seconds >= 0)) {
                  throw std::invalid_argument("SetTimeout: expected seconds >= 0");
                }
                r.SetTimeout(std::chrono::milliseconds(static_cast<long long>(seconds * 1000)));
              })
      // DisableCache(): ask for a fresh answer.
      .Method("DisableCache", [](HttpRequest& r) { r.DisableCache(); })
      // Send(): starts it (once).
      .Method("Send", [](HttpRequest& r) { ScriptHttpRequests::Instance().Send(r); })
      // Abort(): ends it; finishCall(0, "", "aborted") follows.
      .Method("Abort", [](HttpRequest& r) { r.Abort(); })
      // Uri: the address (read-only).
      .Property("Uri", [](HttpRequest& r) { return r.url(); })
      // State: "Initial", "Queued", "Processing", "Finished", "Error", "Aborted", "TimedOut".
      .Property("State", [](HttpRequest& r) { return std::string(StateName(r.state())); });
}

}  // namespace quill::transport
