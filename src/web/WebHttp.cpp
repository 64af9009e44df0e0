#include "web/WebHttp.h"

#include <map>
#include <memory>

#include "transport/HttpRequest.h"

namespace quill::web {
namespace {

// Requests in flight, owned here until their completion has run.
using RequestSet = std::map<transport::HttpRequest*, std::unique_ptr<transport::HttpRequest>>;

}  // namespace

WebHttpSend TransportHttpSend() {
  auto running = std::make_shared<RequestSet>();
  return [running](const WebHttpCall& call, WebHttpDone done) {
    auto request = std::make_unique<transport::HttpRequest>(
        call.url, call.post ? transport::HttpMethod::Post : transport::HttpMethod::Get);
    for (const auto& [name, value] : call.headers) request->SetHeader(name, value);
    if (call.post) request->SetBody(std::string_view(call.body));
    if (call.timeout.count() > 0) request->SetTimeout(call.timeout);
    std::weak_ptr<RequestSet> weakSet = running;
    request->OnFinished = [weakSet, done = std::move(done)](
                              transport::HttpRequest& r,
                              transport::HttpResponse* response) mutable {
      WebHttpAnswer answer;
      if (response) {
        answer.arrived = true;
        answer.status = response->statusCode;
        answer.body.assign(response->data.begin(), response->data.end());
      } else {
        answer.error = r.error() ? r.error()->message : "request ended without an answer";
      }
      // The request may be destroyed from its own callback; everything needed afterwards
      // is moved out of the lambda first, as destroying the request destroys the lambda.
      WebHttpDone finish = std::move(done);
      if (auto set = weakSet.lock()) set->erase(&r);
      finish(std::move(answer));
    };
    transport::HttpRequest* raw = request.get();
    (*running)[raw] = std::move(request);
    raw->Send();
  };
}

}  // namespace quill::web
