/*
 * Turns address and network text into bytes and decides from them whether a client may connect.
 * ParseIpNetwork builds on ParseIpAddress, which hands the text to the IPv4 or the IPv6 parser;
 * both store the most significant byte first, so a prefix can be compared from the front. Contains
 * brings IPv4-mapped addresses on both sides down to plain IPv4 before comparing, and
 * AllowList::Allows looks for one network that matches. RefusalLog stands apart: it keeps state
 * per address between calls, takes the time from its caller and does no locking.
 */
#include "modbus/allow_list.h"

#include <algorithm>
#include <cstdio>

#include "link/texts.h"

namespace k5861::modbus {
namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Dotted IPv4 into `out` (4 bytes): four decimal parts 0..255, no leading zeros.
bool ParseV4(std::string_view text, std::uint8_t* out) {
  int part = 0;
  std::size_t at = 0;
  while (part < 4) {
    std::size_t end = at;
    while (end < text.size() && IsDigit(text[end])) ++end;
    const std::size_t digits = end - at;
    // Three digits at most keep the value at 999 or below, so the sum cannot overflow before the
    // range check. "0" passes, "01" does not.
    if (digits == 0 || digits > 3 || (digits > 1 && text[at] == '0')) return false;
    int value = 0;
    for (std::size_t i = at; i < end; ++i) value = value * 10 + (text[i] - '0');
    if (value > 255) return false;
    out[part++] = static_cast<std::uint8_t>(value);
    // A dot must follow the first three parts and the text must end after the fourth, so
    // "1.2.3.4." fails. By then `out` is already written; a caller must ignore it on false.
    if (part < 4) {
      if (end >= text.size() || text[end] != '.') return false;
      at = end + 1;
    } else if (end != text.size()) {
      return false;
    }
  }
  return true;
}

// Colon-hexadecimal IPv6 (with one "::" at most and an IPv4 tail allowed) into 16 bytes.
bool ParseV6(std::string_view text, std::uint8_t* out) {
  std::array<std::uint16_t, 8> groups{};
  int count = 0;  // groups written
  int gap = -1;   // where "::" stands, in groups
  std::size_t at = 0;
  if (text.substr(0, 2) == "::") {
    gap = 0;
    at = 2;
    if (at == text.size()) {
      std::fill(out, out + 16, 0);
      return true;
    }
  } else if (!text.empty() && text[0] == ':') {
    return false;
  }
  while (at < text.size()) {
    // An IPv4 tail takes the last two groups.
    const std::size_t nextColon = text.find(':', at);
    const std::string_view piece = text.substr(
        at, nextColon == std::string_view::npos ? std::string_view::npos : nextColon - at);
    if (piece.find('.') != std::string_view::npos) {
      // The tail must be the last piece and needs two free groups, so at most six may stand before
      // it.
      if (nextColon != std::string_view::npos || count > 6) return false;
      std::uint8_t v4[4];
      if (!ParseV4(piece, v4)) return false;
      groups[count++] = static_cast<std::uint16_t>(v4[0] << 8 | v4[1]);
      groups[count++] = static_cast<std::uint16_t>(v4[2] << 8 | v4[3]);
      at = text.size();
      break;
    }
    // An empty piece here is a third colon in a row, as in "1:::2". Four hex digits cannot exceed
    // 0xFFFF, and the count check keeps the write below inside `groups`.
    if (piece.empty() || piece.size() > 4 || count >= 8) return false;
    int value = 0;
    for (const char c : piece) {
      const int digit = HexValue(c);
      if (digit < 0) return false;
      value = value * 16 + digit;
    }
    groups[count++] = static_cast<std::uint16_t>(value);
    if (nextColon == std::string_view::npos) {
      at = text.size();
    } else if (nextColon + 1 < text.size() && text[nextColon + 1] == ':') {
      if (gap >= 0) return false;  // a second "::"
      gap = count;
      at = nextColon + 2;
    } else {
      at = nextColon + 1;
      if (at == text.size()) return false;  // a trailing single colon
    }
  }
  if (gap < 0 && count != 8) return false;
  if (gap >= 0 && count > 7) return false;  // "::" stands for one group at least
  std::array<std::uint16_t, 8> full{};
  // The groups after the gap move to the end and the middle stays zero. "fd00::1:2" gives count 3
  // and gap 1, so tail is 2 and groups 1 and 2 land in full[6] and full[7].
  const int tail = gap < 0 ? 0 : count - gap;
  for (int i = 0; i < (gap < 0 ? count : gap); ++i) full[i] = groups[i];
  for (int i = 0; i < tail; ++i) full[8 - tail + i] = groups[gap + i];
  for (int i = 0; i < 8; ++i) {
    out[2 * i] = static_cast<std::uint8_t>(full[i] >> 8);
    out[2 * i + 1] = static_cast<std::uint8_t>(full[i] & 0xFF);
  }
  return true;
}

bool IsMappedV4(const IpAddress& address) {
  if (!address.v6) return false;
  for (int i = 0; i < 10; ++i)
    if (address.bytes[i] != 0) return false;
  return address.bytes[10] == 0xFF && address.bytes[11] == 0xFF;
}

// Whether the first `prefix` bits of `a` and `b` agree.
bool SamePrefix(const std::array<std::uint8_t, 16>& a, const std::array<std::uint8_t, 16>& b,
                int prefix) {
  const int whole = prefix / 8;
  for (int i = 0; i < whole; ++i)
    if (a[i] != b[i]) return false;
  const int rest = prefix % 8;
  // Returning here also keeps a prefix of 128 from reading a byte past the array.
  if (rest == 0) return true;
  // For a prefix of 12, one whole byte is compared, rest is 4 and the mask is 0xF0.
  const auto mask = static_cast<std::uint8_t>(0xFF << (8 - rest));
  return (a[whole] & mask) == (b[whole] & mask);
}

}  // namespace

std::optional<IpAddress> ParseIpAddress(std::string_view text) {
  IpAddress address;
  // The colon decides, not the dot, because an IPv6 address with an IPv4 tail holds both.
  if (text.find(':') != std::string_view::npos) {
    address.v6 = true;
    if (!ParseV6(text, address.bytes.data())) return std::nullopt;
  } else if (!ParseV4(text, address.bytes.data())) {
    return std::nullopt;
  }
  return address;
}

IpAddress Unmapped(const IpAddress& address) {
  if (!IsMappedV4(address)) return address;
  // Starts out as IPv4 with zero bytes, so the 12 unused ones stay zero and equality with a parsed
  // IPv4 address holds.
  IpAddress v4;
  std::copy(address.bytes.begin() + 12, address.bytes.end(), v4.bytes.begin());
  return v4;
}

std::string IpText(const IpAddress& address) {
  if (!address.v6) {
    return std::to_string(address.bytes[0]) + "." + std::to_string(address.bytes[1]) + "." +
           std::to_string(address.bytes[2]) + "." + std::to_string(address.bytes[3]);
  }
  std::array<int, 8> groups{};
  for (int i = 0; i < 8; ++i) groups[i] = address.bytes[2 * i] << 8 | address.bytes[2 * i + 1];
  // The longest run of two or more zero groups, the first of equal ones.
  int bestStart = -1;
  // Starting at 1 means a lone zero group is written as "0", not as "::".
  int bestLength = 1;
  for (int i = 0; i < 8;) {
    int j = i;
    while (j < 8 && groups[j] == 0) ++j;
    if (j - i > bestLength) {
      bestStart = i;
      bestLength = j - i;
    }
    // `j` equals `i` at a nonzero group, which has to be stepped over or the loop would not
    // advance.
    i = j == i ? i + 1 : j;
  }
  std::string text;
  char group[8];
  for (int i = 0; i < 8; ++i) {
    if (i == bestStart) {
      text += "::";
      // The loop's own increment takes the last step: a run of 5 from group 2 sets `i` to 6, and
      // the next group written is 7.
      i += bestLength - 1;
      continue;
    }
    if (!text.empty() && text.back() != ':') text += ":";
    std::snprintf(group, sizeof group, "%x", groups[i]);
    text += group;
  }
  return text;
}

std::optional<IpNetwork> ParseIpNetwork(std::string_view text, std::string* error) {
  const auto fail = [&](const std::string& reason) -> std::optional<IpNetwork> {
    if (error) *error = SayText("'%1' is no network (%2)", {std::string(text), reason});
    return std::nullopt;
  };
  const std::size_t slash = text.find('/');
  const auto address = ParseIpAddress(text.substr(0, slash));
  if (!address) return fail(SayText("an IPv4 or IPv6 address is expected before the /"));
  // Without a slash the prefix stays at the full width, a network of one address.
  IpNetwork network{*address, address->v6 ? 128 : 32};
  if (slash != std::string_view::npos) {
    const std::string_view bits = text.substr(slash + 1);
    if (bits.empty() || bits.size() > 3 || !std::all_of(bits.begin(), bits.end(), IsDigit) ||
        (bits.size() > 1 && bits[0] == '0'))
      return fail(SayText("the prefix after the / is a number of bits"));
    int prefix = 0;
    for (const char c : bits) prefix = prefix * 10 + (c - '0');
    const int most = address->v6 ? 128 : 32;
    if (prefix > most) return fail(SayText("a prefix of %1 bits at most", {std::to_string(most)}));
    network.prefix = prefix;
  }
  // The bits past the prefix are zero in a network's address.
  IpAddress masked = network.base;
  const int length = network.base.v6 ? 16 : 4;
  for (int bit = network.prefix; bit < length * 8; ++bit)
    masked.bytes[bit / 8] &= static_cast<std::uint8_t>(~(0x80 >> (bit % 8)));
  if (!(masked == network.base)) return fail(SayText("bits are set past the prefix"));
  return network;
}

bool Contains(const IpNetwork& network, const IpAddress& address) {
  const IpAddress peer = Unmapped(address);
  // A mapped IPv4 network ("::ffff:10.0.0.0/104") is an IPv4 one too.
  IpNetwork net = network;
  // The marker of a mapped address ends at bit 95, so its IPv4 part begins at bit 96 and /104
  // becomes /8. The prefix test keeps the subtraction from going negative for a network not built
  // by ParseIpNetwork.
  if (IsMappedV4(net.base) && net.prefix >= 96) {
    net.base = Unmapped(net.base);
    net.prefix -= 96;
  }
  // Without this a prefix of 0 would match addresses of the other family too.
  if (peer.v6 != net.base.v6) return false;
  return SamePrefix(net.base.bytes, peer.bytes, net.prefix);
}

bool AllowList::Allows(const IpAddress& peer) const {
  if (networks_.empty()) return true;
  return std::any_of(networks_.begin(), networks_.end(),
                     [&](const IpNetwork& network) { return Contains(network, peer); });
}

std::uint64_t RefusalLog::Refused(const std::string& address, Clock::time_point now) {
  auto found = entries_.find(address);
  // Quiet refusals leave `logged` alone, so a client that keeps trying is reported again once the
  // time has run out.
  if (found != entries_.end() && now - found->second.logged < kQuiet) {
    ++found->second.quiet;
    return 0;
  }
  // Room is made just for a new address; a known one reuses its entry. A forgotten address loses
  // its quiet count.
  if (found == entries_.end() && entries_.size() >= kRemembered) {
    // Forget the address logged longest ago.
    const auto oldest = std::min_element(
        entries_.begin(), entries_.end(),
        [](const auto& a, const auto& b) { return a.second.logged < b.second.logged; });
    entries_.erase(oldest);
  }
  Entry& entry = entries_[address];
  // A new entry reports 1. After a line at 0 s and five quiet refusals, the one at 60 s reports 6
  // and starts a new quiet time.
  const std::uint64_t reported = entry.quiet + 1;
  entry = Entry{now, 0};
  return reported;
}

}  // namespace k5861::modbus
