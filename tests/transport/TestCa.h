#pragma once
// A throw-away certificate authority and one server certificate it signed, valid for the
// address 127.0.0.1 only (so "localhost" is a host-name mismatch), made with the openssl
// command in a folder of the test's own.

#include <cstdlib>
#include <stdexcept>
#include <string>

#include "../platform/TempFolder.h"

namespace quill::test {

class TestCa {
 public:
  TestCa() {
    const std::string dir = folder_.path().string();
    const std::string script =
        "cd '" + dir +
        "' && openssl req -x509 -newkey rsa:2048 -nodes -keyout ca.key -out ca.pem -days 2"
        " -subj /CN=QuillTestCA 2>/dev/null"
        " && openssl req -newkey rsa:2048 -nodes -keyout server.key -out server.csr"
        " -subj /CN=127.0.0.1 2>/dev/null"
        " && printf 'subjectAltName=IP:127.0.0.1\\n' > ext.cnf"
        " && openssl x509 -req -in server.csr -CA ca.pem -CAkey ca.key -CAcreateserial"
        " -out server.pem -days 2 -extfile ext.cnf 2>/dev/null";
    if (std::system(script.c_str()) != 0)
      throw std::runtime_error("openssl could not make the test CA");
  }
  std::string caFile() const { return folder_.File("ca.pem"); }
  std::string certFile() const { return folder_.File("server.pem"); }
  std::string keyFile() const { return folder_.File("server.key"); }

 private:
  TempFolder folder_;
};

}  // namespace quill::test
