#pragma once
// A small Debug Adapter Protocol client for tests: requests out, responses and events in,
// every read bounded by a time-out.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace {

class DapClient {
 public:
  explicit DapClient(int port) {
    fd_ = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    connected_ = connect(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
  }
  ~DapClient() { close(fd_); }
  bool connected() const { return connected_; }

  // Sends a request and returns its response (events that come first are kept).
  nlohmann::json Request(const std::string& command,
                         nlohmann::json arguments = nlohmann::json::object()) {
    const int seq = seq_++;
    const std::string body = nlohmann::json{
        {"seq", seq},
        {"type", "request"},
        {"command", command},
        {"arguments", arguments}}.dump();
    const std::string text = "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
    if (send(fd_, text.data(), text.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(text.size()))
      return {};
    for (;;) {
      nlohmann::json message = Next();
      if (message.is_null()) return {};
      if (message.value("type", "") == "response" && message.value("request_seq", -1) == seq)
        return message;
      events_.push_back(std::move(message));
    }
  }
  // The next event of that name (from those kept, then from the wire); null on time-out.
  nlohmann::json WaitEvent(const std::string& name) {
    for (;;) {
      for (auto it = events_.begin(); it != events_.end(); ++it) {
        if (it->value("event", "") == name) {
          nlohmann::json found = std::move(*it);
          events_.erase(it);
          return found;
        }
      }
      nlohmann::json message = Next();
      if (message.is_null()) return {};
      events_.push_back(std::move(message));
    }
  }

 private:
  nlohmann::json Next() {
    for (;;) {
      const std::size_t end = inbox_.find("\r\n\r\n");
      if (end != std::string::npos) {
        const std::size_t length = std::stoul(inbox_.substr(inbox_.find(':') + 1, end));
        if (inbox_.size() >= end + 4 + length) {
          nlohmann::json message = nlohmann::json::parse(inbox_.substr(end + 4, length));
          inbox_.erase(0, end + 4 + length);
          return message;
        }
      }
      pollfd p{fd_, POLLIN, 0};
      if (poll(&p, 1, 10000) <= 0) return {};
      char chunk[65536];
      const ssize_t n = read(fd_, chunk, sizeof chunk);
      if (n <= 0) return {};
      inbox_.append(chunk, static_cast<std::size_t>(n));
    }
  }

  int fd_ = -1;
  bool connected_ = false;
  int seq_ = 1;
  std::string inbox_;
  std::vector<nlohmann::json> events_;
};

// The variable of that name among a scope's or table's variables ("" when absent).
std::string ValueOf(DapClient& client, int reference, const std::string& name) {
  const nlohmann::json reply = client.Request("variables", {{"variablesReference", reference}});
  for (const nlohmann::json& v : reply["body"]["variables"])
    if (v["name"] == name) return v["value"];
  return "";
}

// Scope "Locals", "Upvalues" or "Globals" of a frame.
int ScopeOf(DapClient& client, int frameId, const std::string& scope) {
  const nlohmann::json reply = client.Request("scopes", {{"frameId", frameId}});
  for (const nlohmann::json& s : reply["body"]["scopes"])
    if (s["name"] == scope) return s["variablesReference"];
  return 0;
}

}  // namespace
