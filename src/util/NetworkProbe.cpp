/*
 * Decides whether the machine is online, and over what kind of link, by joining two kernel
 * sources. The route tables name the interfaces that carry a default route, and the interface list
 * tells which of those are up and have an address. Reachability walks the names in route order and
 * classifies each by its name or its sysfs entry. Unreadable sources count as empty, so a failure
 * shows up as no connection rather than an exception.
 */
#include "util/NetworkProbe.h"

#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace quill::util {
namespace {

constexpr unsigned kRouteUp = 0x1;  // RTF_UP

std::string ReadSmallFile(const std::string& path) {
  // A missing file, such as the IPv6 table on a kernel without IPv6, reads as empty text and so as
  // no routes.
  std::ifstream in(path);
  if (!in) return {};
  std::ostringstream text;
  text << in.rdbuf();
  return text.str().substr(0, 1 << 20);
}

std::vector<std::string> Fields(std::string_view line) {
  std::vector<std::string> fields;
  std::istringstream in{std::string(line)};
  for (std::string field; in >> field;) fields.push_back(field);
  return fields;
}

// Visits lines without their newline. A final newline adds no empty line: "a\nb\n" visits "a" and
// "b".
template <class Visit>
void ForEachLine(std::string_view text, Visit&& visit) {
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    visit(text.substr(0, end));
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 1);
  }
}

bool StartsWith(std::string_view text, std::string_view prefix) {
  return text.starts_with(prefix);
}

}  // namespace

std::vector<std::string> NetworkProbe::ParseIpv4DefaultRoutes(std::string_view table) {
  // Iface Destination Gateway Flags RefCnt Use Metric Mask ...  (hexadecimal fields)
  std::vector<std::string> names;
  bool header = true;
  ForEachLine(table, [&](std::string_view line) {
    if (header) {
      header = false;
      return;
    }
    const auto f = Fields(line);
    // Short lines and lines with unreadable flags are skipped, so one odd row doesn't hide the
    // others.
    if (f.size() < 8) return;
    unsigned long flags = 0;
    try {
      flags = std::stoul(f[3], nullptr, 16);
    } catch (...) {
      return;
    }
    // The mask must be zero as well as the destination: a route covering only the lower half of
    // the address space also has destination 00000000, but mask 00000080. Flags 0003 pass, since
    // bit 0x1 is set.
    if (f[1] == "00000000" && f[7] == "00000000" && (flags & kRouteUp) && f[0] != "lo") {
      names.push_back(f[0]);
    }
  });
  return names;
}

// Flags sit in the ninth field and the interface in the tenth; a default route is 32 zero digits
// with prefix length "00".
std::vector<std::string> NetworkProbe::ParseIpv6DefaultRoutes(std::string_view table) {
  // dest prefixlen src srcprefixlen nexthop metric refcnt use flags iface  (no header)
  std::vector<std::string> names;
  ForEachLine(table, [&](std::string_view line) {
    const auto f = Fields(line);
    if (f.size() < 10) return;
    unsigned long flags = 0;
    try {
      flags = std::stoul(f[8], nullptr, 16);
    } catch (...) {
      return;
    }
    // The kernel lists a reject route ::/0 on "lo" when there is no IPv6 default route.
    if (f[0] == std::string(32, '0') && f[1] == "00" && (flags & kRouteUp) && f[9] != "lo") {
      names.push_back(f[9]);
    }
  });
  return names;
}

std::vector<NetworkProbe::Interface> NetworkProbe::SystemInterfaces() {
  std::vector<Interface> result;
  ifaddrs* list = nullptr;
  if (getifaddrs(&list) != 0) return result;
  for (ifaddrs* a = list; a; a = a->ifa_next) {
    if (!a->ifa_name) continue;
    // getifaddrs lists an interface once per address, so entries are merged by name. The name is
    // copied into a string and outlives freeifaddrs.
    auto it = std::find_if(result.begin(), result.end(),
                           [a](const Interface& i) { return i.name == a->ifa_name; });
    if (it == result.end()) {
      result.push_back({a->ifa_name, false, false});
      it = result.end() - 1;
    }
    // IFF_UP alone means enabled by the administrator; a port with its cable unplugged can be up
    // without running.
    it->up = it->up || ((a->ifa_flags & IFF_UP) && (a->ifa_flags & IFF_RUNNING));
    if (a->ifa_addr && (a->ifa_addr->sa_family == AF_INET || a->ifa_addr->sa_family == AF_INET6)) {
      it->hasAddress = true;
    }
  }
  freeifaddrs(list);
  return result;
}

std::vector<std::string> NetworkProbe::DefaultRouteInterfaces() const {
  std::vector<std::string> names = ParseIpv4DefaultRoutes(ReadSmallFile(paths_.ipv4RouteTable));
  for (std::string& name : ParseIpv6DefaultRoutes(ReadSmallFile(paths_.ipv6RouteTable))) {
    // An interface with both IPv4 and IPv6 default routes is listed once, at its IPv4 place.
    if (std::find(names.begin(), names.end(), name) == names.end())
      names.push_back(std::move(name));
  }
  return names;
}

bool NetworkProbe::IsWireless(std::string_view name) const {
  // Names not starting with "wl" are decided by the "wireless" entry in sysfs; an error there
  // counts as not wireless.
  if (StartsWith(name, "wl")) return true;
  std::error_code ec;
  return std::filesystem::exists(
      std::filesystem::path(paths_.sysClassNet) / std::string(name) / "wireless", ec);
}

bool NetworkProbe::IsCarrier(std::string_view name) const {
  // Mobile broadband modems: wwan0, wwp0s20u4, rmnet_data0, ccmni0, ppp0 (dial-up modems).
  for (std::string_view prefix : {"ww", "rmnet", "ccmni", "ppp"}) {
    if (StartsWith(name, prefix)) return true;
  }
  return false;
}

std::optional<NetworkProbe::Interface> NetworkProbe::FindInterface(std::string_view name) const {
  // The flag, not an empty list, selects the source, so a caller can describe a machine with no
  // interfaces at all.
  const std::vector<Interface> all = interfacesGiven_ ? interfaces_ : SystemInterfaces();
  for (const Interface& i : all) {
    if (i.name == name) return i;
  }
  return std::nullopt;
}

NetworkProbe::Reach NetworkProbe::Reachability() const {
  Reach best = Reach::None;
  for (const std::string& name : DefaultRouteInterfaces()) {
    const auto found = FindInterface(name);
    if (!found || !found->up || !found->hasAddress) continue;
    // A local network wins over a modem, as the phone prefers Wi-Fi when both are up.
    if (IsWireless(name) || !IsCarrier(name)) return Reach::LocalAreaNetwork;
    // Carrier data is only remembered while the search goes on: with wwan0 listed before eth0 and
    // both usable, the result is still LocalAreaNetwork.
    best = Reach::CarrierData;
  }
  return best;
}

}  // namespace quill::util
