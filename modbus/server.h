// The Modbus TCP server of the gateway, on libmodbus: every accepted connection is served by a
// thread of its own, so a slow or hostile client holds up nobody but itself, and each request
// is answered from a snapshot of the polled state (DecideRequest), never from a line.
//
// Bounds: at most `maxConnections` clients at once (one more is accepted and closed at once);
// a client that sends no complete request for `idleTimeout`, whose request stops arriving for
// `byteTimeout` between two bytes, that sends garbage or a request longer than Modbus allows,
// or that reads no replies for `sendTimeout`, is disconnected.
//
// A client outside the allow list (when it has networks) is closed as soon as it is accepted,
// before it can send a byte: counted, and told to `events` as ClientRefused at most once a
// minute an address.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "lines/line_events.h"
#include "lines/line_state.h"
#include "lines/listen_address.h"
#include "modbus/allow_list.h"

namespace k5861::modbus {

inline constexpr int kDefaultPort = 1502;  // 502 needs privileges on most systems
inline constexpr int kMaxConnectionsLimit = 1000;

using lines::IsLoopback;
using lines::ListenAddress;
using lines::ParseListenAddress;

struct ServerOptions {
  ListenAddress listen{"127.0.0.1", kDefaultPort};
  int maxConnections = 32;
  std::chrono::milliseconds idleTimeout{60000};
  std::chrono::milliseconds byteTimeout{500};
  std::chrono::milliseconds sendTimeout{2000};
  AllowList allow;  // empty: every client
  // Where refused clients are told (from the accepting thread); none: they are only counted.
  lines::LineEventSink events;
};

// What the server has done so far.
struct ServerCounts {
  std::uint64_t accepted = 0;    // connections served
  std::uint64_t refused = 0;     // connections closed at once, the cap reached
  std::uint64_t notAllowed = 0;  // connections closed at once, the client outside the allow list
  std::uint64_t dropped = 0;     // connections the server closed (idle, garbage, too long, stuck)
  std::uint64_t answered = 0;    // requests answered with registers
  std::uint64_t exceptions = 0;  // requests answered with an exception
};

// The polled state of every line, as the line engine's snapshot gives it. Called from the
// connections' threads, once a request.
using StateSource = std::function<std::vector<lines::LineState>()>;

class ModbusServer {
 public:
  ModbusServer();
  ~ModbusServer();  // stops the server
  ModbusServer(const ModbusServer&) = delete;
  ModbusServer& operator=(const ModbusServer&) = delete;

  // Binds the address and serves from threads of its own. False, with the reason in `error`,
  // when the address cannot be bound or an option is out of range.
  bool Start(const ServerOptions& options, StateSource source, std::string* error);
  // The port bound (the chosen one when 0 was asked for); 0 before Start.
  int Port() const;
  // Connections being served now.
  int Connections() const;
  ServerCounts Counts() const;
  // Stops accepting, ends every connection and waits for the threads (each notices within a
  // tenth of a second, or once a request stuck in the middle times out).
  void Stop();

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

// How a connection ended.
enum class ConnectionEnd {
  kPeerClosed,  // the client closed it (or broke it off)
  kStopped,     // `stop` said so
  kIdle,        // no request for the idle time-out
  kMalformed,   // garbage, a request longer than Modbus allows, or one that stopped arriving
  kStuck,       // a reply could not be sent for the send time-out
};

// Requests answered, shared by the connections of one server.
struct RequestTally {
  std::atomic<std::uint64_t> answered{0};
  std::atomic<std::uint64_t> exceptions{0};
};

// Serves one connected socket until the peer closes it, it breaks a bound, or `stop` returns
// true (asked every tenth of a second). Takes the socket over and closes it. The server runs it
// in a thread a connection; the fuzz target on one end of a socket pair.
ConnectionEnd ServeConnection(int socket, const ServerOptions& options, const StateSource& source,
                              const std::function<bool()>& stop, RequestTally& tally);

}  // namespace k5861::modbus
