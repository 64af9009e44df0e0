#include "web/WebHttp.h"

#include "engine/Log.h"

namespace quill::web {

WebHttpSend TransportHttpSend() {
  return [](const WebHttpCall& call, WebHttpDone done) {
    engine::LogError("web: no HTTP client in this build, " + call.url + " not requested");
    WebHttpAnswer answer;
    answer.error = "no HTTP client";
    done(std::move(answer));
  };
}

}  // namespace quill::web
