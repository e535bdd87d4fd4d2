#include "modbus/server.h"

#include <modbus.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <list>
#include <mutex>
#include <span>
#include <thread>

#include "lines/socket_error.h"
#include "link/texts.h"
#include "modbus/socket_util.h"
#include "modbus/units.h"

namespace k5861::modbus {
namespace {

constexpr std::chrono::milliseconds kStopCheck{100};
constexpr int kListenBacklog = 16;
constexpr std::chrono::milliseconds kFlushPause{5};

void SetTimeout(modbus_t* context, int (*set)(modbus_t*, std::uint32_t, std::uint32_t),
                std::chrono::milliseconds timeout) {
  set(context, static_cast<std::uint32_t>(timeout.count() / 1000),
      static_cast<std::uint32_t>(timeout.count() % 1000 * 1000));
}

bool SendFailedForTime() { return errno == EAGAIN || errno == EWOULDBLOCK || errno == ETIMEDOUT; }

}  // namespace

ConnectionEnd ServeConnection(int socket, const ServerOptions& options, const StateSource& source,
                              const std::function<bool()>& stop, RequestTally& tally) {
  // A context of the TCP backend that never connects: it frames the requests and replies of
  // the socket it is given.
  modbus_t* context = modbus_new_tcp("127.0.0.1", 0);
  modbus_mapping_t* mapping = modbus_mapping_new(0, 0, kRegisterCount, kRegisterCount);
  if (!context || !mapping) {
    if (context) modbus_free(context);
    if (mapping) modbus_mapping_free(mapping);
    CloseSocket(socket);
    return ConnectionEnd::kStopped;
  }
  modbus_set_socket(context, socket);
  SetTimeout(context, modbus_set_byte_timeout, options.byteTimeout);
  SetTimeout(context, modbus_set_indication_timeout, options.byteTimeout);
  // A server never waits for a response; libmodbus sleeps this long before it flushes the rest
  // of a request it refused (a quantity out of range), holding the connection up meanwhile.
  SetTimeout(context, modbus_set_response_timeout, kFlushPause);
  SetSendTimeout(socket, options.sendTimeout);

  std::array<std::uint8_t, MODBUS_TCP_MAX_ADU_LENGTH> request{};
  using Clock = std::chrono::steady_clock;
  auto idleDeadline = Clock::now() + options.idleTimeout;
  ConnectionEnd end = ConnectionEnd::kStopped;
  for (;;) {
    if (stop()) break;
    const auto now = Clock::now();
    if (now >= idleDeadline) {
      end = ConnectionEnd::kIdle;
      break;
    }
    const auto wait = std::min<std::chrono::milliseconds>(
        kStopCheck, std::chrono::ceil<std::chrono::milliseconds>(idleDeadline - now));
    const int ready = WaitReadable(socket, wait);
    if (ready < 0) {
      end = ConnectionEnd::kPeerClosed;
      break;
    }
    if (ready == 0) continue;
    // libmodbus reads exactly one request: its length follows from the function code and the
    // byte count, and one longer than Modbus allows is refused before it is read.
    const int size = modbus_receive(context, request.data());
    if (size < 0) {
      end = errno == ECONNRESET ? ConnectionEnd::kPeerClosed : ConnectionEnd::kMalformed;
      break;
    }
    if (size == 0) continue;  // a request libmodbus ignores (none over TCP)
    const Decision decision =
        DecideRequest(std::span(request.data(), static_cast<std::size_t>(size)), source(),
                      lines::SteadyClock::now());
    int sent = 0;
    switch (decision.action) {
      case Action::kDrop:
        end = ConnectionEnd::kMalformed;
        break;
      case Action::kException:
        sent = modbus_reply_exception(context, request.data(), decision.exception);
        ++tally.exceptions;
        break;
      case Action::kAnswer:
        std::copy(decision.registers.begin(), decision.registers.end(),
                  mapping->tab_input_registers);
        std::copy(decision.registers.begin(), decision.registers.end(), mapping->tab_registers);
        // libmodbus checks the address and quantity against the map (0x02, 0x03).
        sent = modbus_reply(context, request.data(), size, mapping);
        ++tally.answered;
        break;
    }
    if (decision.action == Action::kDrop) break;
    if (sent < 0) {
      end = SendFailedForTime() ? ConnectionEnd::kStuck : ConnectionEnd::kPeerClosed;
      break;
    }
    idleDeadline = Clock::now() + options.idleTimeout;
  }
  modbus_close(context);  // closes the socket
  modbus_free(context);
  modbus_mapping_free(mapping);
  return end;
}

struct ModbusServer::Impl {
  struct Connection {
    std::thread thread;
    std::atomic<bool> done{false};
  };

  ServerOptions options;
  StateSource source;
  modbus_t* listener = nullptr;
  int listenSocket = -1;
  int port = 0;
  std::atomic<bool> stopping{false};
  std::thread acceptThread;
  mutable std::mutex mutex;  // guards connections
  std::list<Connection> connections;
  RequestTally tally;
  std::atomic<std::uint64_t> accepted{0};
  std::atomic<std::uint64_t> refused{0};
  std::atomic<std::uint64_t> notAllowed{0};
  RefusalLog refusals;  // the accepting thread's own
  std::atomic<std::uint64_t> dropped{0};

  int ActiveLocked() const {
    return static_cast<int>(std::count_if(connections.begin(), connections.end(),
                                          [](const Connection& c) { return !c.done; }));
  }

  void ReapLocked() {
    for (auto it = connections.begin(); it != connections.end();) {
      if (it->done) {
        it->thread.join();
        it = connections.erase(it);
      } else {
        ++it;
      }
    }
  }

  void Serve(int socket, Connection* connection) {
    const ConnectionEnd end = ServeConnection(
        socket, options, source, [this] { return stopping.load(); }, tally);
    if (end == ConnectionEnd::kIdle || end == ConnectionEnd::kMalformed ||
        end == ConnectionEnd::kStuck)
      ++dropped;
    connection->done = true;
  }

  // False, the socket closed and the refusal counted and logged, for a client outside the list.
  bool Allowed(int socket) {
    if (options.allow.Empty()) return true;
    const std::optional<IpAddress> peer = PeerAddress(socket);
    if (peer && options.allow.Allows(*peer)) return true;
    ++notAllowed;  // counted first: a client that sees the close sees the count too
    CloseSocket(socket);
    const std::string who = peer ? IpText(Unmapped(*peer)) : std::string("?");
    const std::uint64_t count = refusals.Refused(who, RefusalLog::Clock::now());
    if (count > 0 && options.events) {
      lines::LineEvent event;
      event.kind = lines::LineEventKind::ClientRefused;
      event.reason = who;
      event.count = count;
      options.events(event);
    }
    return false;
  }

  void AcceptLoop() {
    while (!stopping) {
      {
        std::lock_guard lock(mutex);
        ReapLocked();
      }
      const int ready = WaitReadable(listenSocket, kStopCheck);
      if (ready < 0) std::this_thread::sleep_for(kStopCheck);
      if (ready <= 0) continue;
      int listening = listenSocket;
      const int socket = modbus_tcp_pi_accept(listener, &listening);
      modbus_set_socket(listener, -1);  // the connection's socket is not the listener's
      if (socket < 0) continue;
      if (!Allowed(socket)) continue;
      std::lock_guard lock(mutex);
      if (ActiveLocked() >= options.maxConnections) {
        ++refused;  // counted first: a client that sees the close sees the count too
        CloseSocket(socket);
        continue;
      }
      ++accepted;
      Connection& connection = connections.emplace_back();
      connection.thread = std::thread([this, socket, &connection] { Serve(socket, &connection); });
    }
  }
};

ModbusServer::ModbusServer() : impl_(std::make_unique<Impl>()) {}

ModbusServer::~ModbusServer() { Stop(); }

bool ModbusServer::Start(const ServerOptions& options, StateSource source, std::string* error) {
  auto fail = [error](std::string text) {
    if (error) *error = std::move(text);
    return false;
  };
  if (impl_->listener) return fail("the Modbus server is already running");
  if (options.maxConnections < 1 || options.maxConnections > kMaxConnectionsLimit)
    return fail("the connection cap must be 1.." + std::to_string(kMaxConnectionsLimit));
  if (options.idleTimeout.count() < 1 || options.byteTimeout.count() < 1 ||
      options.sendTimeout.count() < 1)
    return fail("the time-outs must be at least 1 ms");
  const std::string where = options.listen.host + ":" + std::to_string(options.listen.port);
  modbus_t* listener =
      modbus_new_tcp_pi(options.listen.host.c_str(), std::to_string(options.listen.port).c_str());
  if (!listener) return fail(SayText("cannot listen on %1 (%2)", {where, modbus_strerror(errno)}));
  // libmodbus leaves the reason of a failed bind or listen where the system put it: errno on
  // POSIX, Winsock's own error on Windows (errno there is unset, or its own guess).
  lines::ClearSocketError();
  const int socket = modbus_tcp_pi_listen(listener, kListenBacklog);
  if (socket < 0) {
    std::string reason = lines::SocketErrorText();
    if (reason.empty()) reason = modbus_strerror(errno);
    modbus_free(listener);
    return fail(SayText("cannot listen on %1 (%2)", {where, reason}));
  }
  modbus_set_socket(listener, -1);  // the listening socket is ours to close
  impl_->options = options;
  impl_->source = std::move(source);
  impl_->listener = listener;
  impl_->listenSocket = socket;
  impl_->port = LocalPort(socket);
  impl_->stopping = false;
  impl_->acceptThread = std::thread([impl = impl_.get()] { impl->AcceptLoop(); });
  return true;
}

int ModbusServer::Port() const { return impl_->port; }

int ModbusServer::Connections() const {
  std::lock_guard lock(impl_->mutex);
  return impl_->ActiveLocked();
}

ServerCounts ModbusServer::Counts() const {
  ServerCounts counts;
  counts.accepted = impl_->accepted;
  counts.refused = impl_->refused;
  counts.notAllowed = impl_->notAllowed;
  counts.dropped = impl_->dropped;
  counts.answered = impl_->tally.answered;
  counts.exceptions = impl_->tally.exceptions;
  return counts;
}

void ModbusServer::Stop() {
  if (!impl_->listener) return;
  impl_->stopping = true;
  if (impl_->acceptThread.joinable()) impl_->acceptThread.join();
  {
    std::lock_guard lock(impl_->mutex);
    for (auto& connection : impl_->connections) connection.thread.join();
    impl_->connections.clear();
  }
  CloseSocket(impl_->listenSocket);
  modbus_free(impl_->listener);
  impl_->listener = nullptr;
  impl_->listenSocket = -1;
}

}  // namespace k5861::modbus
