/*
 * Splits a listen text into host and port, and recognises loopback hosts by their spelling alone,
 * without resolving names.
 */
#include "lines/listen_address.h"

#include <exception>

#include "link/texts.h"

namespace k5861::lines {

std::optional<ListenAddress> ParseListenAddress(const std::string& text, std::string* error) {
  ListenAddress address;
  std::string portText = text;
  // Splitting at the last colon keeps the IPv6 colons in the host: "[::1]:502" gives "::1" and
  // "502".
  const auto colon = text.rfind(':');
  if (colon != std::string::npos) {
    std::string host = text.substr(0, colon);
    if (host.size() >= 2 && host.front() == '[' && host.back() == ']')
      host = host.substr(1, host.size() - 2);
    if (!host.empty()) address.host = host;
    portText = text.substr(colon + 1);
  }
  int port = -1;
  try {
    std::size_t used = 0;
    port = std::stoi(portText, &used);
    // stoi stops at the first non-digit, so "80x" uses 2 of 3 characters and is refused.
    if (used != portText.size()) port = -1;
  } catch (const std::exception&) {
    port = -1;
  }
  if (port < 0 || port > 65535 || address.host.find_first_of("[]") != std::string::npos) {
    if (error) *error = SayText("'%1' is no HOST:PORT (port 0..65535)", {text});
    return std::nullopt;
  }
  address.port = port;
  return address;
}

bool IsLoopback(const std::string& host) {
  return host == "localhost" || host == "::1" || host.rfind("127.", 0) == 0;
}

}  // namespace k5861::lines
