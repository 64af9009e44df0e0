/*
 * Serves one folder over plain HTTP/1.0, one connection after another on the calling thread.
 * ServeFolder binds the loopback listener, installs the signal handlers and accepts in a loop;
 * ServeOne reads a request head, turns its target into a path below the root and sends the file or
 * an error through SendAll, after which ServeFolder closes the socket. The shared state is the
 * stop flag, which the signal handler sets and the loop reads between connections.
 */
#include "StaticServer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <csignal>
#include <cstring>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

namespace quill::pack {

namespace fs = std::filesystem;

namespace {
std::atomic<bool> stopServing{false};
extern "C" void OnStop(int) {
  stopServing = true;
}

// send may accept only part of the data, so this advances until everything is out. MSG_NOSIGNAL
// makes a closed connection an error return here instead of a SIGPIPE that would end the process.
bool SendAll(int fd, const char* data, std::size_t size) {
  while (size > 0) {
    const ssize_t n = send(fd, data, size, MSG_NOSIGNAL);
    if (n <= 0) return false;
    data += n;
    size -= static_cast<std::size_t>(n);
  }
  return true;
}

void Answer(int fd, const std::string& status, const std::string& text) {
  const std::string reply =
      "HTTP/1.0 " + status +
      "\r\nContent-Type: text/plain\r\nContent-Length: " + std::to_string(text.size()) +
      "\r\nConnection: close\r\n\r\n" + text;
  SendAll(fd, reply.data(), reply.size());
}

// "%41" and the like, as URL paths carry them.
std::string Unescape(const std::string& path) {
  std::string out;
  for (std::size_t i = 0; i < path.size(); ++i) {
    // In "/a%20b" the "%" is at index 2 and 2 + 2 < 6, so both digits exist. A "%" without two hex
    // digits after it is copied as it stands.
    if (path[i] == '%' && i + 2 < path.size() && std::isxdigit(path[i + 1]) &&
        std::isxdigit(path[i + 2])) {
      out += static_cast<char>(std::stoi(path.substr(i + 1, 2), nullptr, 16));
      i += 2;
    } else {
      out += path[i];
    }
  }
  return out;
}

void ServeOne(int fd, const fs::path& root) {
  std::string request;
  char chunk[4096];
  // Stops at the blank line that ends the head, or at about 16 KB. A client that stays silent for
  // 5 seconds or closes early gets no reply.
  while (request.find("\r\n\r\n") == std::string::npos && request.size() < 16384) {
    pollfd p{fd, POLLIN, 0};
    if (poll(&p, 1, 5000) <= 0) return;
    const ssize_t n = recv(fd, chunk, sizeof chunk, 0);
    if (n <= 0) return;
    request.append(chunk, static_cast<std::size_t>(n));
  }
  const std::size_t first = request.find(' ');
  const std::size_t second = request.find(' ', first + 1);
  if (first == std::string::npos || second == std::string::npos)
    return Answer(fd, "400 Bad Request", "bad request\n");
  const std::string method = request.substr(0, first);
  std::string target = request.substr(first + 1, second - first - 1);
  if (method != "GET" && method != "HEAD")
    return Answer(fd, "405 Method Not Allowed", "GET and HEAD only\n");
  // The query is cut off before decoding, so an encoded "%3F" stays part of the file name.
  target = Unescape(target.substr(0, target.find('?')));
  // Runs on the decoded target: "/a/%2e%2e/%2e%2e/x" becomes "../x". After normalising, a climb
  // can only stand at the front, so testing the first element is enough.
  const fs::path relative = fs::path(target).relative_path().lexically_normal();
  if (target.empty() || target[0] != '/' || relative.empty() || *relative.begin() == "..")
    return Answer(fd, "404 Not Found", "not found\n");
  const fs::path file = root / relative;
  std::error_code ec;
  if (!fs::is_regular_file(file, ec)) return Answer(fd, "404 Not Found", "not found\n");
  const std::uintmax_t size = fs::file_size(file, ec);
  const std::string head =
      "HTTP/1.0 200 OK\r\nContent-Type: application/octet-stream\r\n"
      "Content-Length: " +
      std::to_string(size) + "\r\nConnection: close\r\n\r\n";
  if (!SendAll(fd, head.data(), head.size()) || method == "HEAD") return;
  std::ifstream in(file, std::ios::binary);
  std::vector<char> buffer(1 << 16);
  while (in) {
    in.read(buffer.data(), static_cast<std::streamsize>(buffer.size()));
    // The final read usually falls short and fails the stream, but gcount still gives the bytes it
    // delivered, and they go out before the loop ends.
    if (in.gcount() > 0 && !SendAll(fd, buffer.data(), static_cast<std::size_t>(in.gcount())))
      return;
  }
}
}  // namespace

int ServeFolder(const fs::path& root, std::uint16_t port, std::ostream& out) {
  std::error_code ec;
  if (!fs::is_directory(root, ec)) {
    std::cerr << "quill-pack: " << root.string() << " is not a folder\n";
    return 2;
  }
  const int listener = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  const int yes = 1;
  setsockopt(listener, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(port);
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      listen(listener, 16) != 0) {
    std::cerr << "quill-pack: cannot listen on 127.0.0.1:" << port << ": " << std::strerror(errno)
              << "\n";
    close(listener);
    return 1;
  }
  // With port 0 the kernel picks the port, so the real number is read back for the message below.
  socklen_t length = sizeof address;
  getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length);
  std::signal(SIGINT, OnStop);
  std::signal(SIGTERM, OnStop);
  out << "quill-pack: serving " << fs::absolute(root).lexically_normal().string()
      << " at http://127.0.0.1:" << ntohs(address.sin_port) << "/ (Ctrl-C ends it)" << std::endl;
  while (!stopServing) {
    pollfd p{listener, POLLIN, 0};
    // The timeout bounds how long an idle server goes without looking at the stop flag.
    if (poll(&p, 1, 200) <= 0) continue;
    const int fd = accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0) continue;
    ServeOne(fd, root);
    close(fd);
  }
  close(listener);
  out << "quill-pack: stopped serving" << std::endl;
  return 0;
}

}  // namespace quill::pack
