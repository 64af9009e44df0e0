/*
 * Makes HTTP requests for scripts, keeps them alive while they run and reports how they end
 * through a callback. Make records a weak reference and the callback in a shared registry, Send
 * adds a strong reference, and Finish takes that one out and runs the callback. A request may
 * outlive this object, so its deleter reaches the registry weakly.
 */
#include "util/ScriptHttpRequests.h"

#include <stdexcept>

namespace quill::util {

using transport::HttpRequest;
using transport::HttpRequestState;
using transport::HttpResponse;

ScriptHttpRequests::ScriptHttpRequests() : registry_(std::make_shared<Registry>()) {}

ScriptHttpRequests::~ScriptHttpRequests() {
  // Strong references are gathered first: dropping the last one runs the deleter, which erases
  // from `made` and would disturb a loop still walking that map.
  std::vector<std::shared_ptr<HttpRequest>> alive;
  for (auto& [raw, weak] : registry_->made) {
    if (auto request = weak.lock()) alive.push_back(std::move(request));
  }
  for (auto& request : alive) request->Abandon();
  registry_->running.clear();
}

std::shared_ptr<HttpRequest> ScriptHttpRequests::Make(const std::string& url,
                                                      ScriptFinishCall finishCall) {
  // The deleter forgets the request too, so no entry outlives its object.
  std::weak_ptr<Registry> registry = registry_;
  auto request = std::shared_ptr<HttpRequest>(new HttpRequest(url), [registry](HttpRequest* r) {
    if (auto live = registry.lock()) {
      live->made.erase(r);
      live->finishCalls.erase(r);
    }
    delete r;
  });
  registry_->made.emplace(request.get(), request);
  registry_->finishCalls.emplace(request.get(), std::move(finishCall));
  request->OnFinished = [this](HttpRequest& r, HttpResponse* response) { Finish(r, response); };
  return request;
}

void ScriptHttpRequests::Send(HttpRequest& request) {
  const auto found = registry_->made.find(&request);
  if (found == registry_->made.end()) throw std::logic_error("not a script request");
  if (request.state() != HttpRequestState::Initial) return;
  // Holds the request until Finish, so a script may drop its own reference after sending.
  registry_->running[&request] = found->second.lock();
  request.Send();
}

void ScriptHttpRequests::Finish(HttpRequest& request, HttpResponse* response) {
  // A streamed response that is still arriving leaves the entries in place for the call that ends
  // the stream.
  if (response != nullptr && response->isStreamed && !response->isStreamingFinished) return;
  ScriptFinishCall call = registry_->finishCalls[&request];
  // Released after the call, which may still read the request.
  std::shared_ptr<HttpRequest> keep = std::move(registry_->running[&request]);
  registry_->running.erase(&request);
  if (!call) return;
  if (response != nullptr) {
    call(response->statusCode, std::move(response->data), std::string());
  } else {
    // Status 0 with empty data tells the script that no response came.
    call(0, {}, request.error() ? request.error()->message : std::string("request failed"));
  }
}

}  // namespace quill::util
