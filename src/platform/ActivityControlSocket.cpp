#include "platform/ActivityControlSocket.h"

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include <nlohmann/json.hpp>

#include "engine/runtime/Log.h"

namespace quill::platform {
namespace {

void SetNonBlocking(int fd) {
  const int flags = fcntl(fd, F_GETFL, 0);
  fcntl(fd, F_SETFL, flags | O_NONBLOCK);
  fcntl(fd, F_SETFD, FD_CLOEXEC);
}

bool PeerIsThisUser(int fd) {
  ucred credentials{};
  socklen_t length = sizeof credentials;
  // The kernel supplies these credentials, not the client; if they cannot be read, the connection
  // counts as another user's.
  if (getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &credentials, &length) != 0) return false;
  return credentials.uid == geteuid();
}

std::string ErrorLine(const std::string& why) {
  const nlohmann::json reply = {{"ok", false}, {"error", why}};
  // An indent of -1 keeps the reply on one line, and replace stops dump from throwing when the
  // text quotes bytes that are not UTF-8.
  return reply.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) + "\n";
}

}  // namespace

ActivityControlSocket::ActivityControlSocket(std::string path, Handlers handlers)
    : path_(std::move(path)), handlers_(std::move(handlers)) {
  // Listen can fail after the descriptor is open; closing it here keeps listening() false, which
  // Poll and the destructor rely on.
  if (!Listen() && listenFd_ >= 0) {
    close(listenFd_);
    listenFd_ = -1;
  }
}

ActivityControlSocket::~ActivityControlSocket() {
  for (Client& client : clients_) {
    if (client.fd >= 0) close(client.fd);
  }
  // The path is removed just when this object was listening, so one that refused a foreign file
  // leaves it alone.
  if (listenFd_ >= 0) {
    close(listenFd_);
    unlink(path_.c_str());
  }
}

bool ActivityControlSocket::Listen() {
  sockaddr_un address{};
  if (path_.empty() || path_.size() >= sizeof address.sun_path) {
    engine::LogError("Activity control socket: the path \"" + path_ + "\" is empty or too long");
    return false;
  }
  // A socket left by an earlier run is replaced; anything else at that path is not ours.
  struct stat existing {};
  // lstat does not follow a symbolic link, so a link counts as not a socket even when it points to
  // one.
  if (lstat(path_.c_str(), &existing) == 0) {
    if (!S_ISSOCK(existing.st_mode)) {
      engine::LogError("Activity control socket: \"" + path_ +
                       "\" exists and is not a socket; not listening");
      return false;
    }
    unlink(path_.c_str());
  }
  listenFd_ = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (listenFd_ < 0) {
    engine::LogError(std::string("Activity control socket: ") + std::strerror(errno));
    return false;
  }
  address.sun_family = AF_UNIX;
  std::memcpy(address.sun_path, path_.c_str(), path_.size() + 1);
  // Mode 0600 before listen(): until then nobody can connect, and after it only this user.
  if (bind(listenFd_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      chmod(path_.c_str(), 0600) != 0 || listen(listenFd_, 4) != 0) {
    engine::LogError("Activity control socket: cannot listen on \"" + path_ +
                     "\": " + std::strerror(errno));
    return false;
  }
  engine::LogInfo("Activity control socket listening on \"" + path_ + "\"");
  return true;
}

void ActivityControlSocket::Poll() {
  if (listenFd_ < 0) return;
  AcceptAll();
  for (Client& client : clients_) {
    // Close just marks the entry with fd -1; erasing it here would upset the loop, so that waits
    // until after it.
    if (client.fd >= 0 && !ReadFrom(client)) Close(client);
  }
  std::erase_if(clients_, [](const Client& c) { return c.fd < 0; });
}

void ActivityControlSocket::AcceptAll() {
  while (true) {
    const int fd = accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
    if (fd < 0) return;
    if (!PeerIsThisUser(fd)) {
      engine::LogWarning("Activity control socket: a connection from another user was refused");
      close(fd);
      continue;
    }
    if (clients_.size() >= kMaxClients) {
      Client refused{fd, {}};
      Reply(refused, ErrorLine("too many control connections"));
      close(fd);
      continue;
    }
    SetNonBlocking(fd);
    clients_.push_back({fd, {}});
  }
}

bool ActivityControlSocket::ReadFrom(Client& client) {
  char buffer[4096];
  while (true) {
    const ssize_t n = recv(client.fd, buffer, sizeof buffer, 0);
    if (n == 0) return false;
    if (n < 0) return errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR;
    client.pending.append(buffer, static_cast<std::size_t>(n));
    // One read may bring several lines or part of one: if {}, a newline and {"se arrive together,
    // {} is handled and {"se waits in pending for the rest.
    for (std::size_t end = client.pending.find('\n'); end != std::string::npos;
         end = client.pending.find('\n')) {
      std::string line = client.pending.substr(0, end);
      client.pending.erase(0, end + 1);
      if (!line.empty() && line.back() == '\r') line.pop_back();
      if (!line.empty()) HandleLine(client, line);
    }
    // What is left here has no newline yet. 65536 bytes may still wait for one; 65537 close the
    // connection.
    if (client.pending.size() > kMaxLineBytes) {
      Reply(client, ErrorLine("line longer than 64 KiB; connection closed"));
      return false;
    }
  }
}

void ActivityControlSocket::HandleLine(Client& client, const std::string& line) {
  // A line can pass the limit in the same read that brings its newline; it is then refused here
  // and the connection stays open.
  if (line.size() > kMaxLineBytes) {
    Reply(client, ErrorLine("line longer than 64 KiB"));
    return;
  }
  const nlohmann::json command = nlohmann::json::parse(line, nullptr, false);
  if (command.is_discarded() || !command.is_object()) {
    Reply(client, ErrorLine("a command is one JSON object per line"));
    return;
  }
  try {
    if (auto send = command.find("send"); send != command.end()) {
      const ActivityMessage message = ActivityScenario::ReadMessage(*send, "send");
      if (handlers_.send) handlers_.send(message);
    } else if (auto answer = command.find("answer"); answer != command.end()) {
      if (!answer->is_string() || answer->get_ref<const std::string&>().empty()) {
        throw std::invalid_argument("\"answer\" must name an activity method");
      }
      auto messages = command.find("messages");
      if (messages == command.end()) throw std::invalid_argument("\"messages\" is missing");
      // Read in full before the handler runs, so one faulty message makes the whole answer fail
      // and nothing is queued.
      ActivityScenario::Answer queued = ActivityScenario::ReadAnswer(*messages, "messages");
      if (handlers_.queueAnswer)
        handlers_.queueAnswer(answer->get<std::string>(), std::move(queued));
    } else {
      throw std::invalid_argument("unknown command (expected \"send\" or \"answer\")");
    }
  } catch (const std::exception& e) {
    Reply(client, ErrorLine(e.what()));
    return;
  }
  // Sent after the handler returns, so anything it broadcasts meanwhile goes out before this line.
  Reply(client, "{\"ok\":true}\n");
}

void ActivityControlSocket::Reply(Client& client, const std::string& jsonLine) {
  // Best effort: a client that does not read its replies loses them, the host never waits.
  std::size_t sent = 0;
  while (sent < jsonLine.size()) {
    // Without MSG_NOSIGNAL, writing to a client that has gone would raise SIGPIPE, which by
    // default ends the process.
    const ssize_t n = send(client.fd, jsonLine.data() + sent, jsonLine.size() - sent, MSG_NOSIGNAL);
    if (n <= 0) return;
    sent += static_cast<std::size_t>(n);
  }
}

void ActivityControlSocket::Broadcast(const std::string& jsonLine) {
  for (Client& client : clients_) {
    if (client.fd >= 0) Reply(client, jsonLine);
  }
}

void ActivityControlSocket::Close(Client& client) {
  if (client.fd >= 0) close(client.fd);
  client.fd = -1;
}

}  // namespace quill::platform
