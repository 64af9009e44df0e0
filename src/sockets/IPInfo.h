#pragma once
// One address of a socket group's pool. The group and the unit connected to it share the
// record: the unit marks it in use while it holds it.

#include <cstdint>
#include <string>

namespace quill::sockets {

struct IPInfo {
  std::int32_t index = 0;  // position in the pool when it was added
  std::string ip;          // host name or address, put unchanged into the URI
  std::string port;        // decimal text
  bool ipUsed = false;
};

}  // namespace quill::sockets
