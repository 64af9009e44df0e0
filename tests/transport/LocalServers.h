#pragma once
// The local servers of the transport tests: nginx over a folder of files, and the fault
// server, each on 127.0.0.1 with a port of its own, stopped with the object.

#include <string>

#include "../platform/TempFolder.h"
#include "ServerProcess.h"

namespace quill::test {

inline std::string TestServerScript(const std::string& name) {
  return std::string(QUILL_SOURCE_DIR) + "/tools/testservers/" + name;
}

class NginxServer {
 public:
  // Serves `root`; HTTPS when a certificate and key are given.
  explicit NginxServer(const std::string& root, const std::string& cert = {},
                       const std::string& key = {})
      : process_(Arguments(root, cert, key)) {}
  int port() const { return process_.port(); }
  std::string Url(const std::string& path, const std::string& host = "127.0.0.1") const {
    return std::string(secure_ ? "https://" : "http://") + host + ":" + std::to_string(port()) +
           path;
  }

 private:
  std::vector<std::string> Arguments(const std::string& root, const std::string& cert,
                                     const std::string& key) {
    secure_ = !cert.empty();
    std::vector<std::string> argv = {"/usr/bin/python3", TestServerScript("nginx_server.py"), root,
                                     work_.path().string()};
    if (secure_) argv.insert(argv.end(), {"--cert", cert, "--key", key});
    return argv;
  }

  bool secure_ = false;
  TempFolder work_;
  ServerProcess process_;
};

class FaultServer {
 public:
  // HTTPS when a certificate and key are given.
  explicit FaultServer(const std::string& cert = {}, const std::string& key = {})
      : secure_(!cert.empty()), process_(Arguments(cert, key)) {}
  int port() const { return process_.port(); }
  std::string Url(const std::string& path) const {
    return std::string(secure_ ? "https" : "http") + "://127.0.0.1:" + std::to_string(port()) +
           path;
  }

 private:
  static std::vector<std::string> Arguments(const std::string& cert, const std::string& key) {
    std::vector<std::string> argv = {"/usr/bin/python3", TestServerScript("fault_server.py")};
    if (!cert.empty()) argv.insert(argv.end(), {"--cert", cert, "--key", key});
    return argv;
  }

  bool secure_;
  ServerProcess process_;
};

}  // namespace quill::test
