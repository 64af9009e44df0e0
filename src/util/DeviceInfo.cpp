#include "util/DeviceInfo.h"

#include <netdb.h>
#include <netinet/in.h>
#include <sys/utsname.h>
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <stdexcept>

namespace quill::util {
namespace {

// A missing or unreadable file yields an empty string, which Model takes as "not known". Trailing
// blanks and carriage returns are cut, and the result is capped at 200 bytes.
std::string FirstLine(const char* path) {
  std::ifstream in(path);
  std::string line;
  if (in) std::getline(in, line);
  while (!line.empty() && (line.back() == ' ' || line.back() == '\r')) line.pop_back();
  return line.substr(0, 200);
}

std::string OsReleasePrettyName() {
  std::ifstream in("/etc/os-release");
  for (std::string line; std::getline(in, line);) {
    // rfind with position 0 tests for a prefix only; the prefix is 12 characters long, hence
    // substr(12) below.
    if (line.rfind("PRETTY_NAME=", 0) == 0) {
      std::string value = line.substr(12);
      // The size test keeps size() - 2 from wrapping around on a value of one character.
      if (value.size() >= 2 && (value.front() == '"' || value.front() == '\''))
        value = value.substr(1, value.size() - 2);
      return value.substr(0, 200);
    }
  }
  return "";
}

}  // namespace

std::string DeviceInfo::OperatingSystem() {
  // The kernel's name and release come first, then the distribution's name in brackets if it is
  // known, then the machine type.
  utsname names{};
  if (uname(&names) != 0) return "Linux";
  std::string text = std::string(names.sysname) + " " + names.release;
  if (const std::string pretty = OsReleasePrettyName(); !pretty.empty())
    text += " (" + pretty + ")";
  return text + " " + names.machine;
}

std::string DeviceInfo::Model() {
  const std::string vendor = FirstLine("/sys/class/dmi/id/sys_vendor");
  const std::string product = FirstLine("/sys/class/dmi/id/product_name");
  // The space goes in only when both parts exist, so a single known part stands without a stray
  // blank.
  std::string model = vendor.empty() ? product : product.empty() ? vendor : vendor + " " + product;
  if (!model.empty()) return model;
  utsname names{};
  return uname(&names) == 0 ? std::string("PC ") + names.machine : "PC";
}

std::vector<sockaddr_storage> DeviceInfo::HostAddresses() {
  std::vector<sockaddr_storage> result;
  // The buffer is zeroed and one byte is held back, so the name ends in a zero even if gethostname
  // cuts it short.
  char name[256] = {};
  if (gethostname(name, sizeof name - 1) != 0) return result;
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  // Without a socket type, getaddrinfo lists each address once for every type it supports.
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* list = nullptr;
  if (getaddrinfo(name, nullptr, &hints, &list) != 0) return result;
  for (addrinfo* a = list; a; a = a->ai_next) {
    // The length test guards the memcpy below, which copies ai_addrlen bytes into a fixed-size
    // storage.
    if ((a->ai_family != AF_INET && a->ai_family != AF_INET6) ||
        a->ai_addrlen > sizeof(sockaddr_storage))
      continue;
    sockaddr_storage storage{};
    std::memcpy(&storage, a->ai_addr, a->ai_addrlen);
    result.push_back(storage);
  }
  freeaddrinfo(list);
  return result;
}

std::uint32_t DeviceInfo::LeadingBytesOfLastAddress(
    const std::vector<sockaddr_storage>& addresses) {
  const unsigned char* bytes = nullptr;
  // Each match replaces the one before, so the last address wins. The pointer refers into the
  // caller's vector, which stays unchanged during the call.
  for (const sockaddr_storage& address : addresses) {
    if (address.ss_family == AF_INET) {
      bytes = reinterpret_cast<const unsigned char*>(
          &reinterpret_cast<const sockaddr_in*>(&address)->sin_addr);
    } else if (address.ss_family == AF_INET6) {
      bytes = reinterpret_cast<const unsigned char*>(
          &reinterpret_cast<const sockaddr_in6*>(&address)->sin6_addr);
    }
  }
  if (!bytes) throw std::runtime_error("GetIP: the device has no IPv4 or IPv6 address");
  // The shifts fix the order whatever the host's byte order is: leading bytes 1, 2, 3, 4 give
  // 0x04030201.
  return static_cast<std::uint32_t>(bytes[0]) | static_cast<std::uint32_t>(bytes[1]) << 8 |
         static_cast<std::uint32_t>(bytes[2]) << 16 | static_cast<std::uint32_t>(bytes[3]) << 24;
}

}  // namespace quill::util
