#pragma once
// A local control channel for the desktop activity, so that a developer can drive the
// vendor log-in and pay paths by hand: a Unix-domain stream socket in the data folder
// that only processes of the same user may use (file mode 0600 and a peer-credential
// check). It speaks one JSON object per line; the protocol is in src/platform/README.md.
//
// Main thread only: Poll() runs once per frame, never blocks, and hands every command to
// the owner through the callbacks. Malformed lines get an error reply; a line longer
// than kMaxLineBytes closes that connection.

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "platform/ActivityScenario.h"

namespace quill::platform {

class ActivityControlSocket {
 public:
  static constexpr std::size_t kMaxLineBytes = 64 * 1024;
  static constexpr std::size_t kMaxClients = 8;

  struct Handlers {
    // {"send": message}: post the message now.
    std::function<void(const ActivityMessage&)> send;
    // {"answer": method, "messages": [...]}: the answer to the next call of method.
    std::function<void(const std::string& method, ActivityScenario::Answer)> queueAnswer;
  };

  ActivityControlSocket(std::string path, Handlers handlers);
  ~ActivityControlSocket();
  ActivityControlSocket(const ActivityControlSocket&) = delete;
  ActivityControlSocket& operator=(const ActivityControlSocket&) = delete;

  // Listening; false when the socket could not be made (the reason is logged).
  bool listening() const { return listenFd_ >= 0; }
  const std::string& path() const { return path_; }
  std::size_t clientCount() const { return clients_.size(); }

  void Poll();
  // Tells every connected client about a call the host made into the activity.
  void Broadcast(const std::string& jsonLine);

 private:
  struct Client {
    int fd = -1;
    std::string pending;
  };

  bool Listen();
  void AcceptAll();
  bool ReadFrom(Client& client);  // false: close it
  void HandleLine(Client& client, const std::string& line);
  static void Reply(Client& client, const std::string& jsonLine);
  void Close(Client& client);

  std::string path_;
  Handlers handlers_;
  int listenFd_ = -1;
  std::vector<Client> clients_;
};

}  // namespace quill::platform
