// Where an output of the exported lines (the Prometheus exporter, the Modbus gateway) listens:
// "HOST:PORT", "[IPv6]:PORT", or ":PORT" / "PORT" for the loopback address.
#pragma once

#include <optional>
#include <string>

namespace k5861::lines {

struct ListenAddress {
  std::string host = "127.0.0.1";
  int port = 0;  // 0: any free port (each server tells which it took)
};

// nullopt (with the reason in `error`) for a text that is no address and port.
std::optional<ListenAddress> ParseListenAddress(const std::string& text, std::string* error);

// True for 127.0.0.0/8, ::1 and "localhost".
bool IsLoopback(const std::string& host);

}  // namespace k5861::lines
