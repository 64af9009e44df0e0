/*
 * Creates script requests, keeps the sent ones alive and passes their outcome to the script's
 * callback. Maps keyed by the request's address link the steps: Make registers, Send takes
 * ownership, Finish releases it.
 */
#include "transport/ScriptHttpRequests.h"

#include <stdexcept>

namespace quill::transport {

// made_ holds only a weak pointer, so a request dropped before Send is destroyed at once.
std::shared_ptr<HttpRequest> ScriptHttpRequests::Make(const std::string& url,
                                                      ScriptFinishCall finishCall) {
  // The deleter forgets the request here too, so no entry outlives its object.
  auto request = std::shared_ptr<HttpRequest>(new HttpRequest(url), [this](HttpRequest* r) {
    made_.erase(r);
    finishCalls_.erase(r);
    delete r;
  });
  made_.emplace(request.get(), request);
  finishCalls_.emplace(request.get(), std::move(finishCall));
  request->OnFinished = [this](HttpRequest& r, HttpResponse* response) { Finish(r, response); };
  return request;
}

void ScriptHttpRequests::Send(HttpRequest& request) {
  const auto found = made_.find(&request);
  if (found == made_.end()) throw std::logic_error("not a script request");
  if (request.state() != HttpRequestState::Initial) return;
  // Held before the start, so the script may drop its own reference from here on.
  running_[&request] = found->second.lock();
  request.Send();
}

void ScriptHttpRequests::Finish(HttpRequest& request, HttpResponse* response) {
  if (response != nullptr && response->isStreamed && !response->isStreamingFinished) return;
  // A copy, independent of the map entry that the deleter erases.
  ScriptFinishCall call = finishCalls_[&request];
  // Released after the call, which may still read the request.
  std::shared_ptr<HttpRequest> keep = std::move(running_[&request]);
  running_.erase(&request);
  if (!call) return;
  if (response != nullptr) {
    call(response->statusCode, std::move(response->data), std::string());
  } else {
    call(0, {}, request.error() ? request.error()->message : std::string("request failed"));
  }
}

}  // namespace quill::transport
