#include "export/basic_auth.h"

#include <array>
#include <cctype>
#include <cstdint>

#include "export/password_hash.h"

namespace k5861::exporter {
namespace {

// The value of a base 64 character (RFC 4648's alphabet), -1 for any other.
int Base64Value(char c) {
  if (c >= 'A' && c <= 'Z') return c - 'A';
  if (c >= 'a' && c <= 'z') return c - 'a' + 26;
  if (c >= '0' && c <= '9') return c - '0' + 52;
  if (c == '+') return 62;
  if (c == '/') return 63;
  return -1;
}

// Padded base 64 to bytes; nullopt when it is not that.
std::optional<std::string> Base64Decode(std::string_view text) {
  if (text.size() % 4 != 0) return std::nullopt;
  std::string bytes;
  for (std::size_t i = 0; i < text.size(); i += 4) {
    const bool last = i + 4 == text.size();
    std::array<int, 4> values{};
    int padding = 0;
    for (int k = 0; k < 4; ++k) {
      const char c = text[i + k];
      if (c == '=' && last && k >= 2) {
        ++padding;
        values[k] = 0;
        continue;
      }
      if (padding > 0) return std::nullopt;  // a character after '='
      values[k] = Base64Value(c);
      if (values[k] < 0) return std::nullopt;
    }
    const std::uint32_t group =
        (values[0] << 18) | (values[1] << 12) | (values[2] << 6) | values[3];
    bytes.push_back(static_cast<char>(group >> 16));
    if (padding < 2) bytes.push_back(static_cast<char>((group >> 8) & 0xFF));
    if (padding < 1) bytes.push_back(static_cast<char>(group & 0xFF));
  }
  return bytes;
}

// The cost of the hash checked for a name that is no user: the same work as a real user's.
constexpr const char* kNoUserHash = "$2b$10$abcdefghijklmnopqrstuuV3duMsC0HpUex6N9qapiuOHHWkwRXVm";

}  // namespace

std::optional<Credentials> BasicCredentials(std::string_view authorization) {
  constexpr std::string_view kScheme = "Basic ";
  if (authorization.size() <= kScheme.size()) return std::nullopt;
  // The scheme's name is not case-sensitive.
  for (std::size_t i = 0; i < kScheme.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(authorization[i])) !=
        std::tolower(static_cast<unsigned char>(kScheme[i])))
      return std::nullopt;
  std::string_view encoded = authorization.substr(kScheme.size());
  while (!encoded.empty() && encoded.front() == ' ') encoded.remove_prefix(1);
  while (!encoded.empty() && encoded.back() == ' ') encoded.remove_suffix(1);
  const auto decoded = Base64Decode(encoded);
  if (!decoded) return std::nullopt;
  const auto colon = decoded->find(':');
  if (colon == std::string::npos) return std::nullopt;
  return Credentials{decoded->substr(0, colon), decoded->substr(colon + 1)};
}

bool BasicAuthAccepted(std::string_view authorization,
                       const std::map<std::string, std::string>& users) {
  const auto credentials = BasicCredentials(authorization);
  if (!credentials) return false;
  const auto user = users.find(credentials->user);
  if (user == users.end()) {
    // The same work as for a known name, and refused whatever its result.
    const auto any = users.begin();
    VerifyPassword(credentials->password, any != users.end() ? any->second : kNoUserHash);
    return false;
  }
  return VerifyPassword(credentials->password, user->second);
}

}  // namespace k5861::exporter
