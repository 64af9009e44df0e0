/*
 * Turns the asynchronous engine into a blocking call: it starts a transfer whose sink stores the
 * End event in a shared record, then sleeps on a condition variable until that record is marked
 * ended. It must not be called on the engine's worker thread, which has to be free to deliver that
 * event.
 */
#include "transport/HttpGetBlocking.h"

#include <condition_variable>
#include <mutex>

#include "transport/HttpEngine.h"
#include "transport/Url.h"

namespace quill::transport {

namespace {

// Shared by the caller and the sink, so neither can outlive it; `mutex` guards `ended` and
// `result`.
struct Waiter {
  std::mutex mutex;
  std::condition_variable done;
  bool ended = false;
  HttpBlockingResult result;
};

}  // namespace

HttpBlockingResult HttpGetBlocking(const std::string& url, std::chrono::milliseconds timeout) {
  const UrlParseResult parsed = ParseUrl(url);
  // A bad address returns at once with the default state, Error, and starts no transfer.
  if (!parsed.url || parsed.url->webSocket()) {
    HttpBlockingResult result;
    result.error.message =
        parsed.url ? "an HTTP address starts with \"http://\" or \"https://\"" : parsed.error;
    return result;
  }
  HttpTransferSpec spec;
  spec.url = url;
  spec.timeout = timeout;
  spec.limits = GetTransportDefaults();
  auto waiter = std::make_shared<Waiter>();
  std::shared_ptr<HttpEngine> engine = HttpEngine::Shared();
  engine->Start(std::move(spec), [waiter](HttpEvent&& event) {
    // Started, Progress and Body events are dropped; the End event carries the whole body.
    if (event.kind != HttpEvent::Kind::End) return;
    std::lock_guard lock(waiter->mutex);
    waiter->result.state = event.endState;
    if (event.hasResponse) {
      waiter->result.response = std::move(event.response);
    } else {
      waiter->result.error = std::move(event.error);
    }
    waiter->ended = true;
    waiter->done.notify_all();
  });
  std::unique_lock lock(waiter->mutex);
  // The predicate covers spurious wakeups and an End that arrives before the wait begins.
  waiter->done.wait(lock, [&] { return waiter->ended; });
  return std::move(waiter->result);
}

}  // namespace quill::transport
