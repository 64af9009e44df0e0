#pragma once
// How this machine reaches the internet, read from the kernel: the default routes in
// /proc/net/route and /proc/net/ipv6_route, and the interfaces (getifaddrs) that carry
// them. The file system roots are parameters so tests can describe a machine of their own.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quill::util {

class NetworkProbe {
 public:
  enum class Reach { None, LocalAreaNetwork, CarrierData };

  struct Interface {
    std::string name;
    bool up = false;
    bool hasAddress = false;  // an IPv4 or IPv6 address
  };

  struct Paths {
    std::string ipv4RouteTable = "/proc/net/route";
    std::string ipv6RouteTable = "/proc/net/ipv6_route";
    std::string sysClassNet = "/sys/class/net";
  };

  NetworkProbe() = default;
  NetworkProbe(Paths paths, std::vector<Interface> interfaces)
      : paths_(std::move(paths)), interfaces_(std::move(interfaces)), interfacesGiven_(true) {}

  // None when no default route leaves through an interface that is up and addressed.
  // Wi-Fi and cable count as the local-area network, mobile broadband as carrier data.
  Reach Reachability() const;

  // The interfaces named by default routes, IPv4 ones first, in table order.
  std::vector<std::string> DefaultRouteInterfaces() const;
  bool IsWireless(std::string_view name) const;
  bool IsCarrier(std::string_view name) const;

  // Default-route interfaces named in the text of a route table.
  static std::vector<std::string> ParseIpv4DefaultRoutes(std::string_view table);
  static std::vector<std::string> ParseIpv6DefaultRoutes(std::string_view table);
  // The machine's interfaces as getifaddrs reports them.
  static std::vector<Interface> SystemInterfaces();

 private:
  std::optional<Interface> FindInterface(std::string_view name) const;

  Paths paths_;
  std::vector<Interface> interfaces_;
  bool interfacesGiven_ = false;
};

}  // namespace quill::util
