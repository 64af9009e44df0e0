/*
 * Carries JSON messages between one debugger client and the caller over non-blocking loopback
 * sockets. Listen comes first; after that Poll accepts a client, gathers its bytes in inbox_ and
 * has TakeMessages cut complete messages out of it, while Send frames and writes replies. Drop is
 * the common way out for a client that leaves, breaks the framing or stops reading: it closes the
 * socket and empties inbox_, so the next client starts clean.
 */
#include "DapChannel.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <stdexcept>

#include "engine/runtime/Log.h"

namespace quill::app {

namespace {
// A message body larger than this is refused (the client is dropped): requests are small.
constexpr std::size_t kMaxMessageBytes = 16 * 1024 * 1024;
}  // namespace

DapChannel::~DapChannel() {
  Drop();
  if (listener_ >= 0) close(listener_);
}

void DapChannel::Listen(std::uint16_t port) {
  // Non-blocking, so that Accept cannot hang when a connection vanishes between poll and accept4.
  listener_ = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (listener_ < 0) throw std::runtime_error(std::string("socket: ") + std::strerror(errno));
  const int yes = 1;
  setsockopt(listener_, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(port);
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      listen(listener_, 1) != 0)
    throw std::runtime_error("cannot listen on 127.0.0.1:" + std::to_string(port) + ": " +
                             std::strerror(errno));
  socklen_t length = sizeof address;
  getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length);
  port_ = ntohs(address.sin_port);
}

void DapChannel::Accept() {
  sockaddr_in peer{};
  socklen_t length = sizeof peer;
  const int fd =
      accept4(listener_, reinterpret_cast<sockaddr*>(&peer), &length, SOCK_NONBLOCK | SOCK_CLOEXEC);
  if (fd < 0) return;
  // Bound to the loopback address, so only this machine can reach it; a peer outside
  // 127.0.0.0/8 (a forwarded or translated connection) is refused all the same.
  if (peer.sin_family != AF_INET || (ntohl(peer.sin_addr.s_addr) >> 24) != 127) {
    engine::LogWarning("Debugger: a connection from outside the loopback address was refused");
    close(fd);
    return;
  }
  // The extra connection is accepted and closed at once; left in the queue, it would keep the
  // listener readable and each Poll would return immediately.
  if (client_ >= 0) {  // one client at a time
    close(fd);
    return;
  }
  const int yes = 1;
  setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &yes, sizeof yes);
  client_ = fd;
  inbox_.clear();
  engine::LogInfo("Debugger: a client attached");
}

void DapChannel::Drop() {
  if (client_ < 0) return;
  close(client_);
  client_ = -1;
  inbox_.clear();
}

std::vector<nlohmann::json> DapChannel::Poll(int timeoutMs) {
  std::vector<nlohmann::json> messages;
  pollfd fds[2] = {{listener_, POLLIN, 0}, {client_, POLLIN, 0}};
  // Fixed before Accept runs, so a client accepted in this call is first read in the next one.
  const int count = client_ >= 0 ? 2 : 1;
  if (poll(fds, count, timeoutMs) <= 0) return messages;
  if (fds[0].revents & POLLIN) Accept();
  if (count == 2 && (fds[1].revents & (POLLIN | POLLHUP | POLLERR))) {
    std::array<char, 65536> chunk;
    // Reads until the socket is empty. Leaving on EINTR loses nothing, because the next poll
    // reports the remaining bytes again.
    for (;;) {
      const ssize_t n = read(client_, chunk.data(), chunk.size());
      if (n > 0) {
        inbox_.append(chunk.data(), static_cast<std::size_t>(n));
        continue;
      }
      if (n == 0 || (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)) {
        // Complete messages that arrived just before the close are still delivered; this must
        // precede Drop, which clears inbox_.
        TakeMessages(messages);
        engine::LogInfo("Debugger: the client went away");
        Drop();
        return messages;
      }
      break;
    }
    TakeMessages(messages);
  }
  return messages;
}

// For "Content-Length: 2", a blank line and "{}", end is 17, the body starts at 21 and 23 bytes
// are needed. Anything shorter stays in inbox_ until more arrives.
void DapChannel::TakeMessages(std::vector<nlohmann::json>& out) {
  for (;;) {
    const std::size_t end = inbox_.find("\r\n\r\n");
    if (end == std::string::npos) {
      if (inbox_.size() > 4096) Drop();  // no header is that long
      return;
    }
    std::size_t length = 0;
    bool found = false;
    for (std::size_t at = 0; at < end;) {
      std::size_t eol = inbox_.find("\r\n", at);
      // The last header line ends where the blank line starts; at then moves past end and the loop
      // stops.
      if (eol == std::string::npos || eol > end) eol = end;
      const std::string line = inbox_.substr(at, eol - at);
      if (line.rfind("Content-Length:", 0) == 0) {
        try {
          length = std::stoul(line.substr(15));
          found = true;
        } catch (const std::exception&) {
        }
      }
      at = eol + 2;
    }
    // Without a length there is no telling where the next message begins, so the client is
    // dropped. A length of -1 also ends here, since stoul wraps it to a huge value.
    if (!found || length > kMaxMessageBytes) {
      engine::LogWarning("Debugger: a message without a usable Content-Length; client dropped");
      Drop();
      return;
    }
    if (inbox_.size() < end + 4 + length) return;
    nlohmann::json message = nlohmann::json::parse(
        inbox_.begin() + static_cast<std::ptrdiff_t>(end + 4),
        inbox_.begin() + static_cast<std::ptrdiff_t>(end + 4 + length), nullptr, false);
    // Removed before the body is judged, so a malformed one is skipped and the next message can
    // still be read.
    inbox_.erase(0, end + 4 + length);
    if (message.is_object())
      out.push_back(std::move(message));
    else
      engine::LogWarning("Debugger: a message that is not a JSON object was ignored");
  }
}

void DapChannel::Send(const nlohmann::json& message) {
  if (client_ < 0) return;
  // The replace handler substitutes invalid UTF-8, where the default would throw.
  const std::string body = message.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
  const std::string text = "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
  std::size_t sent = 0;
  while (sent < text.size()) {
    const ssize_t n = send(client_, text.data() + sent, text.size() - sent, MSG_NOSIGNAL);
    if (n > 0) {
      sent += static_cast<std::size_t>(n);
      continue;
    }
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) {
      pollfd p{client_, POLLOUT, 0};
      // A full socket buffer gets up to a second to drain. Giving up drops the client, because
      // half a message would spoil the framing of what follows.
      if (poll(&p, 1, 1000) > 0) continue;
    }
    engine::LogInfo("Debugger: the client stopped reading; dropped");
    Drop();
    return;
  }
}

}  // namespace quill::app
