// A small HTTP server for the scrapes: GET /metrics answers with the text of a callback, in a
// thread of its own. Built on cpp-httplib.
//
// Idle or slow clients cannot stall it: at most `connections` are served at once, each by a
// worker of its own and for at most `deadline` (its request and the response, one request a
// connection); one more is refused with 503 at once. A scrape is answered while up to
// connections - 1 others hang.
//
// A web configuration (export/web_config.h) adds TLS, under the same bound and deadline (the
// handshake within the deadline too), and basic authentication of every page: a request without
// the credentials of one of its users is answered 401 with a WWW-Authenticate challenge.
#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "export/web_config.h"
#include "lines/listen_address.h"

namespace k5861::exporter {

using lines::IsLoopback;
using lines::ListenAddress;
using lines::ParseListenAddress;

struct ServerLimits {
  std::size_t connections = 16;
  std::chrono::milliseconds deadline{5000};
};

class MetricsServer {
 public:
  MetricsServer();
  ~MetricsServer();  // stops the server
  MetricsServer(const MetricsServer&) = delete;
  MetricsServer& operator=(const MetricsServer&) = delete;

  // Before Start: TLS and the users to serve with (none: plain HTTP, no authentication).
  void SetWebConfig(WebConfig config);
  // Before Start: the page served at / (HTML); without one, / names /metrics in a line of text.
  void SetStatusPage(std::function<std::string()> page);

  // Binds `address` and serves `metrics()` at /metrics from a thread of its own. False, with the
  // system's reason in `error`, when the address cannot be bound, or with OpenSSL's when the web
  // configuration's certificate or key cannot be used (checked before the address is bound).
  bool Start(const ListenAddress& address, std::function<std::string()> metrics, std::string* error,
             ServerLimits limits = {});
  // The port bound (the chosen one when 0 was asked for); 0 before Start.
  int Port() const;
  // Stops serving and waits for the server's thread.
  void Stop();

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace k5861::exporter
