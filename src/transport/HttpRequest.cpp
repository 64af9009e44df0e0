#include "transport/HttpRequest.h"

#include "engine/runtime/World.h"
#include "transport/EventChannel.h"
#include "transport/HttpEngine.h"
#include "transport/Url.h"

namespace quill::transport {

HttpRequest::HttpRequest(std::string url, HttpMethod method, FinishedCallback onFinished,
                         engine::MainThreadQueue* queue)
    : OnFinished(std::move(onFinished)),
      url_(std::move(url)),
      method_(method),
      queue_(queue != nullptr ? queue : &engine::World::Current().mainThreadQueue()) {}

HttpRequest::~HttpRequest() {
  Abandon();
}

void HttpRequest::Abandon() {
  if (channel_) channel_->Detach();
  if (engine_ && IsRunning()) {
    engine_->Abort(transferId_);
    state_ = HttpRequestState::Aborted;
  }
}

void HttpRequest::SetHeader(std::string name, std::string value) {
  headers_.emplace_back(std::move(name), std::move(value));
}

void HttpRequest::SetBody(std::string_view body) {
  body_ = std::string(body);
}

void HttpRequest::SetBody(std::span<const std::uint8_t> body) {
  body_.assign(body.begin(), body.end());
}

void HttpRequest::UseStreaming(std::size_t fragmentSize) {
  fragmentSize_ = fragmentSize;
}

void HttpRequest::Send() {
  if (state_ != HttpRequestState::Initial) return;
  // Set before anything can fail, so IsRunning() holds from here until the End event is delivered,
  // also for a bad address.
  state_ = HttpRequestState::Queued;
  channel_ = std::make_shared<EventChannel<HttpEvent>>(
      *queue_, [this](HttpEvent& event) { Deliver(event); });

  const UrlParseResult parsed = ParseUrl(url_);
  if (!parsed.url || parsed.url->webSocket()) {
    // Reported like a network failure, on the main thread at the usual point, so owners
    // have one path for every way a request can fail.
    HttpEvent event(HttpEvent::Kind::End);
    event.endState = HttpRequestState::Error;
    event.error.message = parsed.url
                              ? "an HTTP address starts with \"http://\" or \"https://\", not \"" +
                                    parsed.url->scheme + "://\""
                              : parsed.error;
    channel_->Push(std::move(event));
    return;
  }
  // The spec holds copies, so headers, body or time-out changed after Send() do not reach this
  // transfer.
  HttpTransferSpec spec;
  spec.url = url_;
  spec.method = method_;
  spec.headers = headers_;
  spec.body = body_;
  spec.fragmentSize = fragmentSize_;
  spec.noCache = disableCache_;
  spec.timeout = timeout_;
  spec.limits = GetTransportDefaults();
  engine_ = HttpEngine::Shared();
  // Runs on the worker thread, hence the capture of the channel and not of `this`.
  transferId_ = engine_->Start(std::move(spec), [channel = channel_](HttpEvent&& event) {
    channel->Push(std::move(event));
  });
}

void HttpRequest::Abort() {
  if (!IsRunning()) return;
  // The state stays as it is until the End event arrives. If the transfer had already ended, its
  // real outcome is reported instead. `engine_` is null after a bad address, whose Error is
  // already on its way.
  if (engine_) engine_->Abort(transferId_);
}

// A callback may destroy this request, so each is called from a copy and nothing of
// `this` is touched after it returns.
void HttpRequest::Deliver(HttpEvent& event) {
  switch (event.kind) {
    case HttpEvent::Kind::Started:
      if (state_ == HttpRequestState::Queued) state_ = HttpRequestState::Processing;
      return;
    case HttpEvent::Kind::Progress:
      if (auto callback = OnProgress) callback(*this, event.received, event.total);
      return;
    case HttpEvent::Kind::Body:
      if (auto callback = OnFinished) callback(*this, &event.response);
      return;
    case HttpEvent::Kind::End:
      DeliverEnd(event);
      return;
  }
}

void HttpRequest::DeliverEnd(HttpEvent& event) {
  // Set before the callback, so that the callback sees the final state, and a request destroyed
  // inside it is no longer running and sends no abort.
  state_ = event.endState;
  channel_->Detach();
  if (event.endState != HttpRequestState::Finished) error_ = event.error;
  auto callback = OnFinished;
  if (!callback) return;
  // Only a completed exchange has a response, and a 404 is one: it arrives as Finished with a
  // response, not as null.
  callback(*this, event.hasResponse ? &event.response : nullptr);
}

}  // namespace quill::transport
