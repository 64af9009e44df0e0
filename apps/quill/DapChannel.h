#pragma once
// The debugger's connection: a TCP listener on the loopback address only, one client at a
// time, Debug Adapter Protocol framing ("Content-Length: N" + blank line + a JSON body).
// Everything runs on the caller's thread (the main thread): Poll waits at most as long as
// it is told, so the frame loop polls with 0 and a stopped debugger with a short wait.

#include <cstdint>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace quill::app {

class DapChannel {
 public:
  DapChannel() = default;
  ~DapChannel();
  DapChannel(const DapChannel&) = delete;
  DapChannel& operator=(const DapChannel&) = delete;

  // Binds 127.0.0.1:port (0: a free port); throws std::runtime_error naming the fault.
  void Listen(std::uint16_t port);
  std::uint16_t port() const { return port_; }
  bool connected() const { return client_ >= 0; }

  // Accepts a waiting client and reads what it sent, waiting up to `timeoutMs`; the
  // messages complete by then. A client that went away is dropped (connected() false).
  std::vector<nlohmann::json> Poll(int timeoutMs);
  void Send(const nlohmann::json& message);

 private:
  void Accept();
  void Drop();
  void TakeMessages(std::vector<nlohmann::json>& out);

  int listener_ = -1;
  int client_ = -1;
  std::uint16_t port_ = 0;
  std::string inbox_;
};

}  // namespace quill::app
