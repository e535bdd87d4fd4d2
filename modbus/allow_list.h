// Which clients the gateway serves: networks in CIDR form ("10.1.0.0/16", "fd00::/8"; a bare
// address is the network of that one address, /32 or /128). An IPv4 client that reaches an IPv6
// listener arrives as an IPv4-mapped address (::ffff:10.1.2.3) and is matched against the IPv4
// networks as the IPv4 address it is. Pure: addresses in, a decision out.
#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace k5861::modbus {

// An IPv4 address in the first 4 bytes, or an IPv6 one in all 16.
struct IpAddress {
  bool v6 = false;
  std::array<std::uint8_t, 16> bytes{};
  bool operator==(const IpAddress&) const = default;
};

// "192.0.2.1", "2001:db8::1", "::ffff:192.0.2.1"; nullopt for anything else (no zone, no
// brackets, no leading zeros in an IPv4 part).
std::optional<IpAddress> ParseIpAddress(std::string_view text);

// The IPv4 address an IPv4-mapped IPv6 one stands for; the address itself otherwise.
IpAddress Unmapped(const IpAddress& address);

// The address as text: dotted IPv4, or IPv6 in its shortest form (lower case, the longest run of
// zero groups as "::").
std::string IpText(const IpAddress& address);

struct IpNetwork {
  IpAddress base;  // its bits past the prefix are zero
  int prefix = 0;  // 0..32 or 0..128
};

// "10.1.0.0/16", "10.1.2.3" (/32), "fd00::/8", "::1" (/128). Nullopt, with the reason in the
// run's language in `error`, for anything else, and for a network with bits set past its prefix
// ("10.1.2.3/16": most likely a mistake for 10.1.0.0/16 or 10.1.2.3/32).
std::optional<IpNetwork> ParseIpNetwork(std::string_view text, std::string* error);

bool Contains(const IpNetwork& network, const IpAddress& address);

// The networks a client must be in; an empty list lets every client in.
class AllowList {
 public:
  AllowList() = default;
  explicit AllowList(std::vector<IpNetwork> networks) : networks_(std::move(networks)) {}
  bool Empty() const { return networks_.empty(); }
  bool Allows(const IpAddress& peer) const;

 private:
  std::vector<IpNetwork> networks_;
};

// At most one log line a minute per refused address: Refused returns the refusals to report in
// this line (this one and those kept quiet since the last), or 0 while the minute since the last
// line of that address runs. Remembers at most `kRemembered` addresses (the oldest forgotten
// first), so a flood of addresses cannot grow it without end.
class RefusalLog {
 public:
  using Clock = std::chrono::steady_clock;
  static constexpr std::size_t kRemembered = 1024;
  static constexpr std::chrono::seconds kQuiet{60};

  std::uint64_t Refused(const std::string& address, Clock::time_point now);

 private:
  struct Entry {
    Clock::time_point logged;
    std::uint64_t quiet = 0;  // refusals since that line
  };
  std::map<std::string, Entry> entries_;
};

}  // namespace k5861::modbus
