#pragma once
// The HTTP requests scripts make (GameUtils.NewHttpRequest): script-owned objects that
// also keep themselves alive while they run, so a script may send one and drop it, and
// still hear how it ended. One per World.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/runtime/Singletion.h"
#include "transport/HttpRequest.h"

namespace quill::transport {

// finishCall(status, body, error): the HTTP status and the body bytes as they came
// (status 0 and an empty body when there was no response), and the error message ("" when
// a response arrived, whatever its status).
using ScriptFinishCall =
    std::function<void(int status, std::vector<std::uint8_t> body, std::string error)>;

class ScriptHttpRequests : public engine::Singletion<ScriptHttpRequests> {
 public:
  ScriptHttpRequests();
  // Requests that scripts still hold are abandoned: they report nothing once the World
  // that would deliver it is gone.
  ~ScriptHttpRequests();
  ScriptHttpRequests(const ScriptHttpRequests&) = delete;
  ScriptHttpRequests& operator=(const ScriptHttpRequests&) = delete;

  // A GET request for `url`, not yet sent.
  std::shared_ptr<HttpRequest> Make(const std::string& url, ScriptFinishCall finishCall);
  // Sends `request` and holds it until it has ended.
  void Send(HttpRequest& request);
  std::size_t RunningCount() const { return registry_->running.size(); }

 private:
  // Shared with the requests' deleters, which may run after this service is gone (the
  // Lua state that owns a request can outlive the World).
  struct Registry {
    std::map<HttpRequest*, std::weak_ptr<HttpRequest>> made;
    std::map<HttpRequest*, std::shared_ptr<HttpRequest>> running;
    std::map<HttpRequest*, ScriptFinishCall> finishCalls;
  };
  void Finish(HttpRequest& request, HttpResponse* response);

  std::shared_ptr<Registry> registry_;
};

}  // namespace quill::transport
