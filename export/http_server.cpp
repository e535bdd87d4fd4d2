#include "export/http_server.h"

#include <httplib.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

#include "export/basic_auth.h"
#include "export/connection.h"
#include "export/tls.h"
#include "lines/socket_error.h"
#include "link/texts.h"

namespace k5861::exporter {

namespace {

// Set on the accepting thread while it refuses a connection that found every worker taken.
thread_local bool tRefusing = false;

// The workers of the server: a connection is taken only while a worker is free for it; any other
// is refused at once on the accepting thread, so no connection waits behind a hanging one.
class BoundedQueue : public httplib::TaskQueue {
 public:
  explicit BoundedQueue(std::size_t workers) : workers_(workers) {
    for (std::size_t i = 0; i < workers; ++i) threads_.emplace_back([this] { Work(); });
  }

  void enqueue(std::function<void()> task) override {
    {
      std::lock_guard lock(mutex_);
      if (!shutdown_ && busy_ + tasks_.size() < workers_) {
        tasks_.push_back(std::move(task));
        wake_.notify_one();
        return;
      }
    }
    tRefusing = true;
    task();
    tRefusing = false;
  }

  void shutdown() override {
    {
      std::lock_guard lock(mutex_);
      shutdown_ = true;
    }
    wake_.notify_all();
    for (std::thread& thread : threads_) thread.join();
  }

 private:
  void Work() {
    for (;;) {
      std::function<void()> task;
      {
        std::unique_lock lock(mutex_);
        wake_.wait(lock, [this] { return shutdown_ || !tasks_.empty(); });
        if (tasks_.empty()) return;
        task = std::move(tasks_.front());
        tasks_.pop_front();
        ++busy_;
      }
      task();
      std::lock_guard lock(mutex_);
      --busy_;
    }
  }

  const std::size_t workers_;
  std::vector<std::thread> threads_;
  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<std::function<void()>> tasks_;
  std::size_t busy_ = 0;
  bool shutdown_ = false;
};

// cpp-httplib's server with our own connection handling: one request a connection, within the
// deadline; refused while every worker is taken.
class BoundedServer : public httplib::Server {
 public:
  BoundedServer(const ServerLimits& limits, const std::atomic<bool>& stopping,
                std::shared_ptr<TlsContext> tls)
      : limits_(limits), stopping_(stopping), tls_(std::move(tls)) {}

 private:
  bool process_and_close_socket(socket_t connection) override {
    if (tRefusing) {
      RefuseConnection(connection);
      return false;
    }
    DeadlineStream stream(connection, std::chrono::steady_clock::now() + limits_.deadline,
                          stopping_);
    const auto serve = [this](httplib::Stream& plain) {
      bool closed = false;
      return process_request(plain, true, closed, [](httplib::Request&) {});
    };
    const bool served = tls_ ? ServeTls(*tls_, stream, serve) : serve(stream);
    CloseConnection(connection);
    return served;
  }

  ServerLimits limits_;
  const std::atomic<bool>& stopping_;
  std::shared_ptr<TlsContext> tls_;
};

// A scrape's request is one line and a few headers.
constexpr std::size_t kMaxPayload = 8192;

}  // namespace

struct MetricsServer::Impl {
  std::atomic<bool> stopping{false};
  std::atomic<bool> listenEnded{false};  // the accepting loop has returned
  std::unique_ptr<BoundedServer> server;
  std::thread thread;
  int port = 0;
  WebConfig web;
  std::function<std::string()> statusPage;
};

MetricsServer::MetricsServer() : impl_(std::make_unique<Impl>()) {}

MetricsServer::~MetricsServer() { Stop(); }

void MetricsServer::SetWebConfig(WebConfig config) { impl_->web = std::move(config); }

void MetricsServer::SetStatusPage(std::function<std::string()> page) {
  impl_->statusPage = std::move(page);
}

bool MetricsServer::Start(const ListenAddress& address, std::function<std::string()> metrics,
                          std::string* error, ServerLimits limits) {
  std::shared_ptr<TlsContext> tls;
  if (impl_->web.tls) {
    tls = MakeTlsContext(*impl_->web.tls, error);
    if (!tls) return false;
  }
  impl_->server = std::make_unique<BoundedServer>(limits, impl_->stopping, std::move(tls));
  auto& server = *impl_->server;
  const std::size_t workers = limits.connections;
  server.new_task_queue = [workers] { return new BoundedQueue(workers); };
  server.set_payload_max_length(kMaxPayload);
  server.set_socket_options(ListenSocketOptions);
  server.Get("/metrics", [metrics](const httplib::Request&, httplib::Response& response) {
    response.set_content(metrics(), "text/plain; version=0.0.4; charset=utf-8");
  });
  if (!impl_->web.users.empty()) {
    // Every page behind the users' passwords, the unknown ones too (a 404 would tell a stranger
    // which pages there are).
    server.set_pre_routing_handler(
        [users = impl_->web.users](const httplib::Request& request, httplib::Response& response) {
          if (BasicAuthAccepted(request.get_header_value("Authorization"), users))
            return httplib::Server::HandlerResponse::Unhandled;
          response.status = 401;
          response.set_header("WWW-Authenticate", "Basic realm=\"k5861\", charset=\"UTF-8\"");
          response.set_content("Unauthorized\n", "text/plain; charset=utf-8");
          return httplib::Server::HandlerResponse::Handled;
        });
  }
  if (impl_->statusPage) {
    server.Get("/",
               [page = impl_->statusPage](const httplib::Request&, httplib::Response& response) {
                 response.set_content(page(), "text/html; charset=utf-8");
               });
  } else {
    server.Get("/", [](const httplib::Request&, httplib::Response& response) {
      response.set_content("k5861-cli export: the readings are at /metrics\n",
                           "text/plain; charset=utf-8");
    });
  }
  if (const std::string reason = HostError(address.host); !reason.empty()) {
    if (error) *error = SayText("cannot listen on %1 (%2)", {address.host, reason});
    return false;
  }
  // The reason of a failed bind is the system's, read right after it (Winsock's own on Windows).
  lines::ClearSocketError();
  int port = address.port;
  if (port == 0)
    port = server.bind_to_any_port(address.host);
  else if (!server.bind_to_port(address.host, port))
    port = -1;
  if (port <= 0) {
    const std::string reason = lines::SocketErrorText();
    const std::string where = address.host + ":" + std::to_string(address.port);
    if (error)
      *error = reason.empty() ? SayText("cannot listen on %1", {where})
                              : SayText("cannot listen on %1 (%2)", {where, reason});
    return false;
  }
  impl_->port = port;
  impl_->thread = std::thread([this] {
    impl_->server->listen_after_bind();
    impl_->listenEnded = true;
  });
  return true;
}

int MetricsServer::Port() const { return impl_->port; }

void MetricsServer::Stop() {
  if (!impl_->thread.joinable()) return;
  impl_->stopping = true;
  // cpp-httplib's stop() does nothing before its accepting loop has begun, and that loop would
  // then never end: a stop right after the start waits for the loop (a few ms at most) and
  // stops it once.
  while (!impl_->listenEnded) {
    if (impl_->server->is_running()) {
      impl_->server->stop();
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  impl_->thread.join();
}

}  // namespace k5861::exporter
