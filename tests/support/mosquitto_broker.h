// Debian's mosquitto broker on the loopback for the MQTT output's tests (POSIX): a configuration
// of the test's own in a folder of the temporary one (a free port, no persistence, whatever the
// test adds: a password file, TLS), started as a child process and ended by the object; and a
// subscriber on libmosquitto that keeps every message it gets.
#pragma once

#include <arpa/inet.h>
#include <mosquitto.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "support/child_process.h"
#include "support/free_port.h"

namespace k5861::test {

// True when a program of that name is on PATH.
inline bool OnPath(const std::string& program) {
  return std::system(("command -v " + program + " >/dev/null 2>&1").c_str()) == 0;
}

// True once something takes TCP connections on 127.0.0.1:`port`, looking every 10 ms for at
// most `limit`.
inline bool Listening(int port, std::chrono::milliseconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  for (;;) {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    const bool connected =
        ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    ::close(fd);
    if (connected) return true;
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

class MosquittoBroker {
 public:
  // A folder for the broker's files; the port is chosen now and kept over restarts.
  MosquittoBroker()
      : dir_(std::filesystem::temp_directory_path() /
             ("k5861-mosquitto-" + std::to_string(::getpid()) + "-" + std::to_string(++made_))),
        port_(FreeLoopbackPort()) {
    std::filesystem::create_directories(dir_);
  }
  MosquittoBroker(const MosquittoBroker&) = delete;
  MosquittoBroker& operator=(const MosquittoBroker&) = delete;
  ~MosquittoBroker() {
    process_.reset();
    std::filesystem::remove_all(dir_);
  }

  static bool Installed() { return OnPath("mosquitto"); }

  // Starts it with `extra` lines in its configuration (after the listener); anonymous clients
  // are let in unless `extra` says otherwise. False when it does not listen within 10 s.
  bool Start(const std::string& extra = "allow_anonymous true\n") {
    extra_ = extra;
    return Restart();
  }
  // Ends it (SIGTERM) and starts it again with the same configuration: nothing kept.
  bool Restart() {
    process_.reset();
    const auto config = dir_ / "mosquitto.conf";
    std::ofstream(config) << "listener " << port_ << " 127.0.0.1\n"
                          << "persistence false\nlog_dest stderr\n"
                          // Run as root it would become the user mosquitto, who cannot read
                          // the test's files.
                          << (::geteuid() == 0 ? "user root\n" : "") << extra_;
    process_ = std::make_unique<ChildProcess>(
        std::vector<std::string>{"mosquitto", "-c", config.string()}, "mosquitto");
    return Listening(port_, std::chrono::seconds(10));
  }
  void Stop() { process_.reset(); }

  int Port() const { return port_; }
  const std::filesystem::path& Dir() const { return dir_; }
  std::string Said() const { return process_ ? process_->Said() : std::string(); }

 private:
  static inline int made_ = 0;
  std::filesystem::path dir_;
  int port_;
  std::string extra_;
  std::unique_ptr<ChildProcess> process_;
};

struct ReceivedMessage {
  std::string topic;
  std::string payload;
  bool retained = false;
  std::chrono::steady_clock::time_point when;
};

// A client of the broker that subscribes to `filter` and keeps what comes, in order.
class Subscriber {
 public:
  struct Tls {
    std::string caFile, certFile, keyFile;
  };

  explicit Subscriber(int port, std::string filter = "#", std::optional<Tls> tls = std::nullopt)
      : filter_(std::move(filter)) {
    mosquitto_lib_init();
    client_ = mosquitto_new(nullptr, true, this);
    mosquitto_connect_callback_set(client_, [](mosquitto* client, void* self, int code) {
      auto* subscriber = static_cast<Subscriber*>(self);
      if (code == 0) mosquitto_subscribe(client, nullptr, subscriber->filter_.c_str(), 1);
    });
    mosquitto_subscribe_callback_set(client_, [](mosquitto*, void* self, int, int, const int*) {
      auto* subscriber = static_cast<Subscriber*>(self);
      std::lock_guard lock(subscriber->mutex_);
      subscriber->subscribed_ = true;
    });
    mosquitto_message_callback_set(
        client_, [](mosquitto*, void* self, const mosquitto_message* message) {
          auto* subscriber = static_cast<Subscriber*>(self);
          ReceivedMessage received{message->topic,
                                   message->payloadlen > 0
                                       ? std::string(static_cast<const char*>(message->payload),
                                                     static_cast<std::size_t>(message->payloadlen))
                                       : std::string(),
                                   message->retain, std::chrono::steady_clock::now()};
          std::lock_guard lock(subscriber->mutex_);
          subscriber->messages_.push_back(std::move(received));
        });
    if (tls)
      mosquitto_tls_set(client_, tls->caFile.c_str(), nullptr,
                        tls->certFile.empty() ? nullptr : tls->certFile.c_str(),
                        tls->keyFile.empty() ? nullptr : tls->keyFile.c_str(), nullptr);
    mosquitto_connect(client_, "127.0.0.1", port, 30);
    mosquitto_loop_start(client_);
  }
  Subscriber(const Subscriber&) = delete;
  Subscriber& operator=(const Subscriber&) = delete;
  ~Subscriber() {
    mosquitto_disconnect(client_);
    mosquitto_loop_stop(client_, true);
    mosquitto_destroy(client_);
  }

  // Waits until its subscription is taken (at most `limit`).
  bool Subscribed(std::chrono::milliseconds limit = std::chrono::seconds(10)) {
    return WaitFor(
        [this](const auto&) {
          std::lock_guard lock(mutex_);
          return subscribed_;
        },
        limit);
  }

  // Waits until `condition` holds of the messages so far (at most `limit`, looking every 5 ms);
  // it is asked of a copy, so it may call the subscriber itself.
  bool WaitFor(const std::function<bool(const std::vector<ReceivedMessage>&)>& condition,
               std::chrono::milliseconds limit = std::chrono::seconds(20)) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    for (;;) {
      if (condition(Messages())) return true;
      if (std::chrono::steady_clock::now() >= deadline) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
  }

  std::vector<ReceivedMessage> Messages() const {
    std::lock_guard lock(mutex_);
    return messages_;
  }

  // The last payload on `topic`; none when nothing came there.
  std::optional<std::string> Last(const std::string& topic) const {
    std::lock_guard lock(mutex_);
    for (auto it = messages_.rbegin(); it != messages_.rend(); ++it)
      if (it->topic == topic) return it->payload;
    return std::nullopt;
  }

  void Publish(const std::string& topic, const std::string& payload) {
    mosquitto_publish(client_, nullptr, topic.c_str(), static_cast<int>(payload.size()),
                      payload.data(), 1, false);
  }

 private:
  std::string filter_;
  mosquitto* client_ = nullptr;
  mutable std::mutex mutex_;
  bool subscribed_ = false;
  std::vector<ReceivedMessage> messages_;
};

}  // namespace k5861::test
