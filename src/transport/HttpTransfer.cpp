/*
 * Configures one libcurl easy handle and turns what libcurl reports through it into HttpEvents for
 * the sink. The constructor sets every option; after that, header lines reach TakeHeader and body
 * bytes reach TakeBody, which gather the answer in response_ or, for a streamed 2xx answer, pass
 * it on in fragments. A callback that stops the transfer leaves its reason in ownFailure_, which
 * Complete prefers over libcurl's own result. Started comes first, Progress and Body events follow
 * as data arrives, and Complete or ReportAborted sends the End event.
 */
#include "transport/HttpTransfer.h"

#include <openssl/x509.h>
#include <strings.h>

#include <algorithm>
#include <cctype>

#include "transport/HttpCache.h"

namespace quill::transport {

namespace {

// Progress reports come at most once per this many bytes (and at the end), so a large
// download does not flood the main thread with calls.
constexpr std::uint64_t kProgressStep = 64 * 1024;

// The casts matter because isspace is undefined for a negative char, which a header byte above 127
// can be. Trimming also removes the CR LF that libcurl leaves at the end of each header line.
std::string Trim(std::string_view text) {
  while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front())))
    text.remove_prefix(1);
  while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back())))
    text.remove_suffix(1);
  return std::string(text);
}

const char* MethodName(HttpMethod method) {
  switch (method) {
    case HttpMethod::Get:
      return "GET";
    case HttpMethod::Post:
      return "POST";
    case HttpMethod::Put:
      return "PUT";
    case HttpMethod::Delete:
      return "DELETE";
    case HttpMethod::Head:
      return "HEAD";
  }
  return "GET";
}

}  // namespace

// Configure hands libcurl `this` and pointers into spec_ and errorBuffer_, so the object must stay
// at one address for as long as the handle lives.
HttpTransfer::HttpTransfer(std::uint64_t id, HttpTransferSpec spec, Sink sink)
    : id_(id), spec_(std::move(spec)), sink_(std::move(sink)), easy_(curl_easy_init()) {
  Configure();
}

HttpTransfer::~HttpTransfer() {
  // The handle goes first: libcurl does not copy the header list, so the list must outlive the
  // handle that refers to it.
  curl_easy_cleanup(easy_);
  curl_slist_free_all(headerList_);
}

void HttpTransfer::Configure() {
  curl_easy_setopt(easy_, CURLOPT_URL, spec_.url.c_str());
  // Lets code that holds only the easy handle find its transfer again through CURLINFO_PRIVATE.
  curl_easy_setopt(easy_, CURLOPT_PRIVATE, this);
  curl_easy_setopt(easy_, CURLOPT_ERRORBUFFER, errorBuffer_);
  // Keeps libcurl from using signals for time-outs, which is unsafe in a program with several
  // threads.
  curl_easy_setopt(easy_, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(easy_, CURLOPT_PROTOCOLS_STR, "http,https");
  // A redirect never leaves TLS: what was asked for over https is not fetched in clear.
  const bool secure = strncasecmp(spec_.url.c_str(), "https:", 6) == 0;
  curl_easy_setopt(easy_, CURLOPT_REDIR_PROTOCOLS_STR, secure ? "https" : "http,https");
  curl_easy_setopt(easy_, CURLOPT_FOLLOWLOCATION, 1L);
  // The eleventh redirect fails the transfer, so a redirect loop ends.
  curl_easy_setopt(easy_, CURLOPT_MAXREDIRS, 10L);
  curl_easy_setopt(easy_, CURLOPT_HTTP_VERSION, CURL_HTTP_VERSION_1_1);
  curl_easy_setopt(easy_, CURLOPT_ACCEPT_ENCODING, "");
  curl_easy_setopt(easy_, CURLOPT_HEADERFUNCTION, &HttpTransfer::OnHeader);
  curl_easy_setopt(easy_, CURLOPT_HEADERDATA, this);
  curl_easy_setopt(easy_, CURLOPT_WRITEFUNCTION, &HttpTransfer::OnBody);
  curl_easy_setopt(easy_, CURLOPT_WRITEDATA, this);
  ConfigureTls();
  ConfigureTimeouts();
  ConfigureMethod();
  ConfigureHeaders();
}

void HttpTransfer::ConfigureTls() {
  curl_easy_setopt(easy_, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(easy_, CURLOPT_SSL_VERIFYHOST, 2L);
  if (!spec_.limits.extraCaFile.empty()) {
    // The extra authorities as the CA file and the system's hashed store as the CA path:
    // both are trusted, and libcurl reuses a connection only for the same pair.
    curl_easy_setopt(easy_, CURLOPT_CAINFO, spec_.limits.extraCaFile.c_str());
    curl_easy_setopt(easy_, CURLOPT_CAPATH, X509_get_default_cert_dir());
  }
}

// Sets three separate limits: one for connecting, one for a stall and, where one applies, one for
// the whole transfer.
void HttpTransfer::ConfigureTimeouts() {
  curl_easy_setopt(easy_, CURLOPT_CONNECTTIMEOUT_MS,
                   static_cast<long>(spec_.limits.connectTimeout.count()));
  // libcurl counts a stall in whole seconds below the limit.
  const long stallSeconds =
      std::max<long>(1, static_cast<long>((spec_.limits.stallTimeout.count() + 999) / 1000));
  // Rounded up to whole seconds and at least 1, since 0 would switch the stall check off: 1500 ms
  // gives (1500 + 999) / 1000 = 2, and 0 ms gives 0, raised to 1.
  curl_easy_setopt(easy_, CURLOPT_LOW_SPEED_LIMIT,
                   std::max<long>(1, static_cast<long>(spec_.limits.lowSpeedLimit)));
  curl_easy_setopt(easy_, CURLOPT_LOW_SPEED_TIME, stallSeconds);
  std::chrono::milliseconds whole = spec_.timeout;
  // The default whole-request limit applies only to bodies kept in memory. A streamed request
  // without its own time-out may run as long as data keeps flowing, bounded by the connect and
  // stall limits.
  if (whole.count() <= 0 && spec_.fragmentSize == 0) whole = spec_.limits.requestTimeout;
  if (whole.count() > 0)
    curl_easy_setopt(easy_, CURLOPT_TIMEOUT_MS, static_cast<long>(whole.count()));
}

void HttpTransfer::ConfigureMethod() {
  switch (spec_.method) {
    case HttpMethod::Get:
      curl_easy_setopt(easy_, CURLOPT_HTTPGET, 1L);
      break;
    case HttpMethod::Head:
      curl_easy_setopt(easy_, CURLOPT_NOBODY, 1L);
      break;
    default:
      // POSTFIELDS makes libcurl send a body, and CUSTOMREQUEST puts the real verb on the request
      // line. libcurl keeps only the pointer to the body, which stays valid because spec_ lives as
      // long as the handle. The explicit size lets the body contain zero bytes.
      curl_easy_setopt(easy_, CURLOPT_CUSTOMREQUEST, MethodName(spec_.method));
      curl_easy_setopt(easy_, CURLOPT_POSTFIELDS, spec_.body.data());
      curl_easy_setopt(easy_, CURLOPT_POSTFIELDSIZE_LARGE,
                       static_cast<curl_off_t>(spec_.body.size()));
      break;
  }
}

void HttpTransfer::ConfigureHeaders() {
  bool hasExpect = false;
  for (const auto& [name, value] : spec_.headers) {
    // Repeated names are kept as separate lines. curl_slist_append copies the text, so the
    // temporary string may go.
    headerList_ = curl_slist_append(headerList_, (name + ": " + value).c_str());
    hasExpect = hasExpect || strcasecmp(name.c_str(), "Expect") == 0;
  }
  // A POST waits for no "100 Continue"; the servers we talk to answer at once.
  if (!hasExpect) headerList_ = curl_slist_append(headerList_, "Expect:");
  if (spec_.noCache || !ResponseCacheEnabled()) {
    headerList_ = curl_slist_append(headerList_, "Cache-Control: no-cache");
    headerList_ = curl_slist_append(headerList_, "Pragma: no-cache");
  }
  curl_easy_setopt(easy_, CURLOPT_HTTPHEADER, headerList_);
}

std::size_t HttpTransfer::OnHeader(char* data, std::size_t size, std::size_t count, void* self) {
  return static_cast<HttpTransfer*>(self)->TakeHeader(std::string_view(data, size * count));
}

std::size_t HttpTransfer::OnBody(char* data, std::size_t size, std::size_t count, void* self) {
  return static_cast<HttpTransfer*>(self)->TakeBody(data, size * count);
}

// Returning fewer bytes than given makes libcurl end the transfer with a write error.
std::size_t HttpTransfer::TakeHeader(std::string_view line) {
  // The count is not reset by a new status line, so the limit covers the headers of all redirects
  // and interim responses together.
  headerBytes_ += line.size();
  if (headerBytes_ > spec_.limits.maxHeaderBytes) {
    ownFailure_ = "the response headers exceed the limit of " +
                  std::to_string(spec_.limits.maxHeaderBytes) + " bytes";
    return 0;
  }
  if (!started_) {
    started_ = true;
    sink_(HttpEvent(HttpEvent::Kind::Started));
  }
  if (line.starts_with("HTTP/")) {
    // A new response (after a redirect or a 100 Continue): forget the previous one.
    response_.headers.clear();
    TakeStatusLine(line);
    return line.size();
  }
  const auto colon = line.find(':');
  if (colon != std::string_view::npos) {
    response_.headers.emplace_back(Trim(line.substr(0, colon)), Trim(line.substr(colon + 1)));
  }
  return line.size();
}

// "HTTP/1.1 404 Not Found": the code and the reason phrase, or the standard phrase when
// the server sent none.
void HttpTransfer::TakeStatusLine(std::string_view line) {
  // For "HTTP/1.1 404 Not Found", rest is "404 Not Found": the digits build 4, 40, 404, and what
  // follows the third character, trimmed, is the phrase. A line without a space leaves the code at
  // 0.
  const auto firstSpace = line.find(' ');
  const std::string_view rest =
      firstSpace == std::string_view::npos ? std::string_view() : line.substr(firstSpace + 1);
  response_.statusCode = 0;
  for (std::size_t i = 0;
       i < rest.size() && i < 3 && std::isdigit(static_cast<unsigned char>(rest[i])); ++i) {
    response_.statusCode = response_.statusCode * 10 + (rest[i] - '0');
  }
  response_.statusMessage = rest.size() > 3 ? Trim(rest.substr(3)) : std::string();
  if (response_.statusMessage.empty()) {
    response_.statusMessage = std::string(StandardReasonPhrase(response_.statusCode));
  }
}

std::size_t HttpTransfer::TakeBody(const char* data, std::size_t size) {
  const std::size_t given = size;
  // The length is read with the first body bytes, when the headers are complete; libcurl gives -1
  // when it is unknown, which becomes 0.
  if (received_ == 0) {
    curl_off_t length = -1;
    curl_easy_getinfo(easy_, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length);
    total_ = length > 0 ? static_cast<std::uint64_t>(length) : 0;
  }
  received_ += size;
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(data);
  // Only a 2xx body is streamed. An error page goes to memory even in streaming mode, and under
  // the memory limit.
  if (Streaming()) {
    while (size > 0) {
      // fragment_ is always shorter than fragmentSize here, so room is at least 1 and the loop
      // advances. With a size of 10 and 7 bytes waiting, 15 new bytes fill and flush one fragment
      // with 3, flush another with 10 and leave 2 waiting.
      const std::size_t room = spec_.fragmentSize - fragment_.size();
      const std::size_t take = std::min(room, size);
      fragment_.insert(fragment_.end(), bytes, bytes + take);
      bytes += take;
      size -= take;
      if (fragment_.size() == spec_.fragmentSize) FlushFragment();
    }
  } else {
    if (response_.data.size() + size > spec_.limits.maxMemoryBody) {
      ownFailure_ = "the response body exceeds the limit of " +
                    std::to_string(spec_.limits.maxMemoryBody) + " bytes for a body kept in memory";
      return 0;
    }
    response_.data.insert(response_.data.end(), bytes, bytes + size);
  }
  ReportProgress(false);
  // The original size, because the streaming loop has counted `size` down to 0 and libcurl would
  // take that for a failure.
  return given;
}

void HttpTransfer::FlushFragment() {
  // Status and headers are copied, not moved, since later fragments and the End event need them
  // too.
  HttpEvent event(HttpEvent::Kind::Body);
  event.hasResponse = true;
  event.response.statusCode = response_.statusCode;
  event.response.statusMessage = response_.statusMessage;
  event.response.headers = response_.headers;
  event.response.isStreamed = true;
  event.response.fragments.push_back(std::move(fragment_));
  // A moved-from vector has no guaranteed content; clearing it makes the next fragment start
  // empty.
  fragment_.clear();
  sink_(std::move(event));
}

// Unforced reports wait for 64 KiB of new bytes or for the announced length to be reached. The
// forced one sends whatever is still unreported, and nothing if the last report already covered it
// or the body was empty.
void HttpTransfer::ReportProgress(bool force) {
  if (!force && received_ - progressSent_ < kProgressStep && received_ != total_) return;
  if (force && received_ == progressSent_) return;
  progressSent_ = received_;
  HttpEvent event(HttpEvent::Kind::Progress);
  event.received = received_;
  event.total = total_;
  sink_(std::move(event));
}

void HttpTransfer::Complete(CURLcode result) {
  HttpEvent event(HttpEvent::Kind::End);
  if (result == CURLE_OK) {
    // Sent before End, so the owner sees the final byte count before the outcome.
    ReportProgress(true);
    event.hasResponse = true;
    event.endState = HttpRequestState::Finished;
    curl_easy_getinfo(easy_, CURLINFO_NUM_CONNECTS, &response_.connectionsOpened);
    // The End event carries the rest that filled no fragment: 25 bytes in fragments of 10 give two
    // Body events and 5 bytes here. An exact multiple leaves the last batch empty.
    if (spec_.fragmentSize > 0 && response_.IsSuccess()) {
      response_.isStreamed = true;
      response_.isStreamingFinished = true;
      if (!fragment_.empty()) response_.fragments.push_back(std::move(fragment_));
    }
    event.response = std::move(response_);
    sink_(std::move(event));
    return;
  }
  event.error.curlCode = result;
  // Checked first, because libcurl knows only that a callback refused data and would report a
  // plain write error.
  if (!ownFailure_.empty()) {
    event.endState = HttpRequestState::Error;
    event.error.message = ownFailure_;
  } else if (result == CURLE_OPERATION_TIMEDOUT) {
    event.endState = HttpRequestState::TimedOut;
    event.error.message = std::string("timed out: ") +
                          (errorBuffer_[0] != '\0' ? errorBuffer_ : curl_easy_strerror(result));
  } else {
    event.endState = HttpRequestState::Error;
    long osErrno = 0;
    curl_easy_getinfo(easy_, CURLINFO_OS_ERRNO, &osErrno);
    event.error.socketErrno = static_cast<int>(osErrno);
    // errorBuffer_ holds the more detailed text but may be empty, in which case the general text
    // for the code is used.
    event.error.message = errorBuffer_[0] != '\0' ? errorBuffer_ : curl_easy_strerror(result);
  }
  sink_(std::move(event));
}

void HttpTransfer::ReportAborted() {
  HttpEvent event(HttpEvent::Kind::End);
  event.endState = HttpRequestState::Aborted;
  event.error.message = "aborted";
  sink_(std::move(event));
}

}  // namespace quill::transport
