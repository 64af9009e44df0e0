#pragma once
// Facts about the machine the desktop client runs on, in the places a phone would give
// its model and system version.

#include <sys/socket.h>
#include <cstdint>
#include <string>
#include <vector>

namespace quill::util {

class DeviceInfo {
 public:
  // "Linux 6.1.0-18-amd64 (Debian GNU/Linux 12 (bookworm)) x86_64".
  static std::string OperatingSystem();
  // The board vendor and product from DMI ("LENOVO 20XW"), else the machine type.
  static std::string Model();

  // The addresses the host name resolves to, in resolver order (IPv4 and IPv6 only).
  static std::vector<sockaddr_storage> HostAddresses();
  // The first four bytes of the last IPv4 or IPv6 address as a little-endian integer;
  // throws std::runtime_error when there is none.
  static std::uint32_t LeadingBytesOfLastAddress(const std::vector<sockaddr_storage>& addresses);
};

}  // namespace quill::util
