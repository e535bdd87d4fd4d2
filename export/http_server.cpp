#include "export/http_server.h"

#include <httplib.h>

#include <cerrno>
#include <cstring>
#include <thread>

namespace k5861::exporter {

namespace {
// Scrapes come one at a time from a monitoring server: two workers are plenty.
constexpr std::size_t kWorkers = 2;
}  // namespace

std::optional<ListenAddress> ParseListenAddress(const std::string& text, std::string* error) {
  ListenAddress address;
  std::string portText = text;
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
    if (used != portText.size()) port = -1;
  } catch (const std::exception&) {
    port = -1;
  }
  if (port < 0 || port > 65535 || address.host.find_first_of("[]") != std::string::npos) {
    if (error) *error = "'" + text + "' is no HOST:PORT (port 0..65535)";
    return std::nullopt;
  }
  address.port = port;
  return address;
}

bool IsLoopback(const std::string& host) {
  return host == "localhost" || host == "::1" || host.rfind("127.", 0) == 0;
}

struct MetricsServer::Impl {
  httplib::Server server;
  std::thread thread;
  int port = 0;
};

MetricsServer::MetricsServer() : impl_(std::make_unique<Impl>()) {}

MetricsServer::~MetricsServer() { Stop(); }

bool MetricsServer::Start(const ListenAddress& address, std::function<std::string()> metrics,
                          std::string* error) {
  auto& server = impl_->server;
  server.new_task_queue = [] { return new httplib::ThreadPool(kWorkers); };
  server.Get("/metrics", [metrics](const httplib::Request&, httplib::Response& response) {
    response.set_content(metrics(), "text/plain; version=0.0.4; charset=utf-8");
  });
  server.Get("/", [](const httplib::Request&, httplib::Response& response) {
    response.set_content("k5861-cli export: the readings are at /metrics\n",
                         "text/plain; charset=utf-8");
  });
  errno = 0;
  int port = address.port;
  if (port == 0)
    port = server.bind_to_any_port(address.host);
  else if (!server.bind_to_port(address.host, port))
    port = -1;
  if (port <= 0) {
    if (error)
      *error = "cannot listen on " + address.host + ":" + std::to_string(address.port) +
               (errno != 0 ? std::string(" (") + std::strerror(errno) + ")" : std::string());
    return false;
  }
  impl_->port = port;
  impl_->thread = std::thread([this] { impl_->server.listen_after_bind(); });
  return true;
}

int MetricsServer::Port() const { return impl_->port; }

void MetricsServer::Stop() {
  if (!impl_->thread.joinable()) return;
  impl_->server.stop();
  impl_->thread.join();
}

}  // namespace k5861::exporter
