/*
 * Checks a link, starts the opener program with it, and keeps the child's process id until the
 * child has been collected. Open reaps finished children before each new attempt, so ended
 * processes do not pile up between links. RefusalReason decides alone whether a link may go out,
 * and Open logs its answer.
 */
#include "platform/LinkOpener.h"

#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>
#include <cstring>

#include "engine/runtime/Log.h"

extern char** environ;

namespace quill::platform {
namespace {

constexpr std::size_t kMaxUrlBytes = 8192;

// Only the text is folded to lower case, so the prefix must be given in lower case.
bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
  if (text.size() < prefix.size()) return false;
  for (std::size_t i = 0; i < prefix.size(); ++i) {
    char c = text[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != prefix[i]) return false;
  }
  return true;
}

// The scheme as written, for the log line of a refusal (bounded, printable only).
std::string SchemeOf(std::string_view url) {
  const std::size_t colon = url.find(':');
  std::string scheme(
      url.substr(0, colon == std::string_view::npos ? 0 : std::min<std::size_t>(colon, 32)));
  for (char& c : scheme) {
    if (static_cast<unsigned char>(c) < 0x21 || static_cast<unsigned char>(c) > 0x7E) c = '?';
  }
  return scheme.empty() ? "(none)" : scheme;
}

}  // namespace

LinkOpener::~LinkOpener() {
  // Does not block: an opener that is still running is left to finish by itself.
  Reap();
}

std::string LinkOpener::RefusalReason(std::string_view url) {
  if (url.empty()) return "the link is empty";
  if (url.size() > kMaxUrlBytes) return "the link is longer than 8192 bytes";
  std::size_t rest = 0;
  if (StartsWithNoCase(url, "https://")) {
    rest = 8;
  } else if (StartsWithNoCase(url, "http://")) {
    rest = 7;
  } else {
    return "scheme \"" + SchemeOf(url) + "\" is not http or https";
  }
  for (char c : url) {
    // The unsigned cast keeps bytes from 0x80 up, such as raw UTF-8, from comparing as negative
    // where char is signed and being refused as control characters.
    const auto byte = static_cast<unsigned char>(c);
    if (byte <= 0x20 || byte == 0x7F) return "the link holds a space or a control character";
  }
  const std::size_t hostEnd = url.find_first_of("/?#", rest);
  const std::string_view authority =
      url.substr(rest, hostEnd == std::string_view::npos ? hostEnd : hostEnd - rest);
  const std::size_t at = authority.rfind('@');
  const std::string_view host = at == std::string_view::npos ? authority : authority.substr(at + 1);
  if (host.empty() || host[0] == ':') return "the link has no host";
  return "";
}

bool LinkOpener::Open(std::string_view url) {
  Reap();
  if (const std::string why = RefusalReason(url); !why.empty()) {
    engine::LogWarning("Link not opened: " + why);
    return false;
  }
  // argv needs writable, NUL-terminated strings, which a string_view does not promise.
  std::string link(url);
  char* argv[] = {program_.data(), link.data(), nullptr};
  pid_t pid = 0;
  const int rc = posix_spawnp(&pid, program_.c_str(), nullptr, nullptr, argv, environ);
  if (rc != 0) {
    // posix_spawnp returns the error number instead of setting errno, so the message is made from
    // rc.
    engine::LogError("Link not opened: cannot start \"" + program_ + "\": " + std::strerror(rc));
    return false;
  }
  children_.push_back(pid);
  return true;
}

std::size_t LinkOpener::Reap() {
  std::erase_if(children_, [](pid_t pid) {
    int status = 0;
    const pid_t done = waitpid(pid, &status, WNOHANG);
    // waitpid gives 0 for a child still running, which keeps it in the list. ECHILD means there is
    // no such child left to wait for, so its id is dropped too.
    return done == pid || (done < 0 && errno == ECHILD);
  });
  return children_.size();
}

void LinkOpener::WaitAll() {
  for (pid_t pid : children_) {
    int status = 0;
    // A signal can interrupt the wait, so EINTR tries again; any other failure moves on to the
    // next child.
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
  }
  children_.clear();
}

}  // namespace quill::platform
