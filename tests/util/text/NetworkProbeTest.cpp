// Reachability from route tables and interfaces of a machine described by the test.
#include <gtest/gtest.h>

#include <unistd.h>
#include <filesystem>
#include <fstream>
#include <string>

#include "util/NetworkProbe.h"

namespace quill::util {
namespace {

namespace fs = std::filesystem;

// Column titles in the layout Linux uses for /proc/net/route, tab-separated. A case that passes
// this line alone describes a machine with no IPv4 routes.
constexpr const char* kRouteHeader =
    "Iface\tDestination\tGateway \tFlags\tRefCnt\tUse\tMetric\tMask\t\tMTU\tWindow\tIRTT\n";

// A zero destination with a zero mask is what makes this a default route. Addresses are hex with
// the first octet in the lowest byte, so 0101A8C0 reads as 192.168.1.1. The flags are hex bits, 1
// for up and 2 for gateway: "0003" is a usable route, and "0002" keeps the gateway but is down.
std::string Ipv4Default(const std::string& iface, const char* flags = "0003") {
  return iface + "\t00000000\t0101A8C0\t" + flags + "\t0\t0\t600\t00000000\t0\t0\t0\n";
}
std::string Ipv4Subnet(const std::string& iface) {
  return iface + "\t0001A8C0\t00000000\t0001\t0\t0\t600\t00FFFFFF\t0\t0\t0\n";
}
// One line in the layout of /proc/net/ipv6_route: destination and prefix length, source and prefix
// length, next hop, metric, reference count, use, flags, interface. Destination ::/0 makes it a
// default route, and flags 3 again mean up and gateway.
std::string Ipv6Default(const std::string& iface) {
  return std::string(32, '0') + " 00 " + std::string(32, '0') +
         " 00 fe800000000000000000000000000001 00000400 00000001 00000000 00000003 " + iface + "\n";
}
// Also has destination ::/0, so the destination alone cannot tell it from a real default route.
// The flags do: the reject bit 0x0200 is set and the up bit 0x0001 is not.
std::string Ipv6RejectOnLoopback() {
  return std::string(32, '0') + " 00 " + std::string(32, '0') + " 00 " + std::string(32, '0') +
         " ffffffff 00000001 00000000 00200200       lo\n";
}

class Machine {
 public:
  Machine()
      : root_(fs::temp_directory_path() /
              ("quill-net-" + std::to_string(getpid()) + "-" + std::to_string(counter_++))) {
    // Creates the root folder along with "sys". This must come before the writes, since an
    // ofstream does not create missing folders.
    fs::create_directories(root_ / "sys");
    Write("route", kRouteHeader);
    Write("ipv6_route", "");
  }
  ~Machine() { fs::remove_all(root_); }

  // Replaces the whole file. The temporary stream closes at the end of the statement, so a probe
  // made afterwards reads the complete text.
  void Write(const std::string& name, const std::string& text) {
    std::ofstream(root_ / name) << text;
  }
  void MarkWireless(const std::string& iface) {
    fs::create_directories(root_ / "sys" / iface / "wireless");
  }

  // Each interface is given as its name, whether it is up and whether it has an address. They come
  // from the test, so the result does not depend on the network of the machine running it.
  NetworkProbe Probe(std::vector<NetworkProbe::Interface> interfaces) const {
    NetworkProbe::Paths paths;
    paths.ipv4RouteTable = (root_ / "route").string();
    paths.ipv6RouteTable = (root_ / "ipv6_route").string();
    paths.sysClassNet = (root_ / "sys").string();
    return NetworkProbe(paths, std::move(interfaces));
  }

 private:
  static inline int counter_ = 0;
  fs::path root_;
};

using Reach = NetworkProbe::Reach;

TEST(NetworkProbe, ClassifiesTheDefaultRoutesInterface) {
  const struct {
    const char* name;
    std::string route;
    std::string ipv6;
    std::vector<NetworkProbe::Interface> interfaces;
    const char* wireless;
    Reach expected;
  } cases[] = {
      {"wifi by name",
       std::string(kRouteHeader) + Ipv4Default("wlp2s0"),
       "",
       {{"wlp2s0", true, true}},
       "",
       Reach::LocalAreaNetwork},
      {"wifi by sysfs",
       std::string(kRouteHeader) + Ipv4Default("radio0"),
       "",
       {{"radio0", true, true}},
       "radio0",
       Reach::LocalAreaNetwork},
      {"cable",
       std::string(kRouteHeader) + Ipv4Default("eth0"),
       "",
       {{"eth0", true, true}},
       "",
       Reach::LocalAreaNetwork},
      {"modem",
       std::string(kRouteHeader) + Ipv4Default("wwan0"),
       "",
       {{"wwan0", true, true}},
       "",
       Reach::CarrierData},
      {"wifi beats modem",
       std::string(kRouteHeader) + Ipv4Default("wwan0") + Ipv4Default("wlan0"),
       "",
       {{"wwan0", true, true}, {"wlan0", true, true}},
       "",
       Reach::LocalAreaNetwork},
      {"no default route",
       std::string(kRouteHeader) + Ipv4Subnet("eth0"),
       "",
       {{"eth0", true, true}},
       "",
       Reach::None},
      {"route down",
       std::string(kRouteHeader) + Ipv4Default("eth0", "0002"),
       "",
       {{"eth0", true, true}},
       "",
       Reach::None},
      {"interface down",
       std::string(kRouteHeader) + Ipv4Default("eth0"),
       "",
       {{"eth0", false, true}},
       "",
       Reach::None},
      {"no address",
       std::string(kRouteHeader) + Ipv4Default("eth0"),
       "",
       {{"eth0", true, false}},
       "",
       Reach::None},
      {"interface gone",
       std::string(kRouteHeader) + Ipv4Default("eth9"),
       "",
       {{"eth0", true, true}},
       "",
       Reach::None},
      {"ipv6 only",
       kRouteHeader,
       Ipv6Default("eth0"),
       {{"eth0", true, true}},
       "",
       Reach::LocalAreaNetwork},
      {"ipv6 reject route",
       kRouteHeader,
       Ipv6RejectOnLoopback(),
       {{"lo", true, true}},
       "",
       Reach::None},
      {"empty tables", "", "", {{"eth0", true, true}}, "", Reach::None},
      {"garbage", "not a\nroute table\n\x01\x02", "zz", {{"eth0", true, true}}, "", Reach::None},
  };
  for (const auto& c : cases) {
    // A fresh machine for each case, so a wireless mark or table cannot carry over into the next
    // one.
    Machine machine;
    machine.Write("route", c.route);
    machine.Write("ipv6_route", c.ipv6);
    if (*c.wireless) machine.MarkWireless(c.wireless);
    EXPECT_EQ(machine.Probe(c.interfaces).Reachability(), c.expected) << c.name;
  }
}

// Files that cannot be opened must give the same answer as empty tables, although eth0 is up and
// has an address.
TEST(NetworkProbe, MissingTablesMeanNoInternet) {
  NetworkProbe::Paths paths;
  paths.ipv4RouteTable = "/nonexistent/route";
  paths.ipv6RouteTable = "/nonexistent/ipv6_route";
  EXPECT_EQ(NetworkProbe(paths, {{"eth0", true, true}}).Reachability(), Reach::None);
}

}  // namespace
}  // namespace quill::util
