// k5861_library_check: the TLS and MQTT libraries of a build at work on the loopback. Used by
// scripts/test-windows.sh to check that the Windows package's OpenSSL, cpp-httplib and
// libmosquitto DLLs load and talk to real peers under Wine.
//
//   k5861_library_check tls CERT KEY
//       serves HTTPS on 127.0.0.1 (a port the system picks) with the certificate and key, fetches
//       a page from it trusting only CERT, and must be refused by a client that does not trust it
//   k5861_library_check mqtt PORT [CAFILE TLS_PORT]
//       connects to the broker on 127.0.0.1:PORT with libmosquitto's own loop thread, subscribes
//       to a topic, publishes a QoS 1 message to it and must receive it back; with CAFILE, the
//       same again over TLS on TLS_PORT, the broker's certificate checked against CAFILE
//
// Prints what it did; exits 0 when every step worked, 1 when one failed, 2 on bad arguments.
#include <httplib.h>
#include <mosquitto.h>
#include <openssl/crypto.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>

namespace {

// Every wait for a peer ends after this long: a check that hangs is a failed check.
constexpr int kTimeoutSeconds = 20;

int check_tls(const std::string& cert, const std::string& key) {
  std::printf("OpenSSL: %s\n", OpenSSL_version(OPENSSL_VERSION));
  httplib::SSLServer server(cert.c_str(), key.c_str());
  if (!server.is_valid()) {
    std::printf("the server does not take the certificate %s and key %s\n", cert.c_str(),
                key.c_str());
    return 1;
  }
  const std::string page = "k5861 over TLS";
  server.Get("/", [&page](const httplib::Request&, httplib::Response& response) {
    response.set_content(page, "text/plain");
  });
  const int port = server.bind_to_any_port("127.0.0.1");
  if (port <= 0) {
    std::printf("the server cannot listen on 127.0.0.1\n");
    return 1;
  }
  std::thread serving([&server] { server.listen_after_bind(); });

  int result = 0;
  {
    httplib::SSLClient client("127.0.0.1", port);
    client.set_ca_cert_path(cert.c_str());
    client.enable_server_certificate_verification(true);
    client.set_connection_timeout(kTimeoutSeconds);
    client.set_read_timeout(kTimeoutSeconds);
    const auto reply = client.Get("/");
    if (!reply) {
      std::printf("a client trusting the certificate: %s\n",
                  httplib::to_string(reply.error()).c_str());
      result = 1;
    } else if (reply->status != 200 || reply->body != page) {
      std::printf("a client trusting the certificate got %d \"%s\"\n", reply->status,
                  reply->body.c_str());
      result = 1;
    } else {
      std::printf("https://127.0.0.1:%d/: 200 \"%s\"\n", port, reply->body.c_str());
    }
  }
  {
    // The system's own authorities do not include a certificate made for the test: the
    // handshake must stop there, so the check above is the certificate's verification at work.
    httplib::SSLClient stranger("127.0.0.1", port);
    stranger.enable_server_certificate_verification(true);
    stranger.set_connection_timeout(kTimeoutSeconds);
    stranger.set_read_timeout(kTimeoutSeconds);
    const auto reply = stranger.Get("/");
    if (reply) {
      std::printf("a client not trusting the certificate was served (%d)\n", reply->status);
      result = 1;
    } else if (reply.error() != httplib::Error::SSLServerVerification) {
      std::printf("a client not trusting the certificate failed otherwise: %s\n",
                  httplib::to_string(reply.error()).c_str());
      result = 1;
    } else {
      std::printf("a client not trusting the certificate: refused (%s)\n",
                  httplib::to_string(reply.error()).c_str());
    }
  }
  server.stop();
  serving.join();
  return result;
}

// One round trip through the broker, driven by libmosquitto's loop thread: connected,
// subscribed, the message published and the same message received.
struct RoundTrip {
  std::string topic;
  std::string payload;
  std::mutex mutex;
  std::condition_variable changed;
  int connect_code = -1;
  bool received = false;
  std::string got;
};

int check_mqtt_once(int port, const char* cafile) {
  RoundTrip trip;
  trip.topic = std::string("k5861/library-check/") + (cafile ? "tls" : "plain");
  trip.payload = std::string("round trip over ") + (cafile ? "TLS" : "TCP");
  mosquitto* client = mosquitto_new(nullptr, true, &trip);
  if (!client) {
    std::printf("mosquitto_new failed\n");
    return 1;
  }
  mosquitto_connect_callback_set(client, [](mosquitto* mosq, void* data, int code) {
    auto* t = static_cast<RoundTrip*>(data);
    if (code == 0) {
      mosquitto_subscribe(mosq, nullptr, t->topic.c_str(), 1);
    }
    std::lock_guard<std::mutex> lock(t->mutex);
    t->connect_code = code;
    t->changed.notify_all();
  });
  mosquitto_subscribe_callback_set(client, [](mosquitto* mosq, void* data, int, int, const int*) {
    auto* t = static_cast<RoundTrip*>(data);
    mosquitto_publish(mosq, nullptr, t->topic.c_str(), static_cast<int>(t->payload.size()),
                      t->payload.data(), 1, false);
  });
  mosquitto_message_callback_set(client,
                                 [](mosquitto*, void* data, const mosquitto_message* message) {
                                   auto* t = static_cast<RoundTrip*>(data);
                                   std::lock_guard<std::mutex> lock(t->mutex);
                                   t->got.assign(static_cast<const char*>(message->payload),
                                                 static_cast<std::size_t>(message->payloadlen));
                                   t->received = true;
                                   t->changed.notify_all();
                                 });
  int result = 0;
  int code = MOSQ_ERR_SUCCESS;
  if (cafile) {
    code = mosquitto_tls_set(client, cafile, nullptr, nullptr, nullptr, nullptr);
  }
  if (code == MOSQ_ERR_SUCCESS) {
    code = mosquitto_connect(client, "127.0.0.1", port, 60);
  }
  if (code == MOSQ_ERR_SUCCESS) {
    code = mosquitto_loop_start(client);
  }
  if (code != MOSQ_ERR_SUCCESS) {
    std::printf("mqtt%s://127.0.0.1:%d: %s\n", cafile ? "s" : "", port, mosquitto_strerror(code));
    result = 1;
  } else {
    {
      std::unique_lock<std::mutex> lock(trip.mutex);
      trip.changed.wait_for(lock, std::chrono::seconds(kTimeoutSeconds),
                            [&trip] { return trip.received; });
      if (!trip.received) {
        std::printf("mqtt%s://127.0.0.1:%d: no message back (connect code %d)\n", cafile ? "s" : "",
                    port, trip.connect_code);
        result = 1;
      } else if (trip.got != trip.payload) {
        std::printf("mqtt%s://127.0.0.1:%d: got \"%s\", sent \"%s\"\n", cafile ? "s" : "", port,
                    trip.got.c_str(), trip.payload.c_str());
        result = 1;
      } else {
        std::printf("mqtt%s://127.0.0.1:%d: %s: \"%s\" came back\n", cafile ? "s" : "", port,
                    trip.topic.c_str(), trip.got.c_str());
      }
    }
    mosquitto_disconnect(client);
    mosquitto_loop_stop(client, false);
  }
  mosquitto_destroy(client);
  return result;
}

int port_of(const char* text) {
  char* end = nullptr;
  const long port = std::strtol(text, &end, 10);
  return end != text && *end == '\0' && port > 0 && port < 65536 ? static_cast<int>(port) : 0;
}

int usage() {
  std::fprintf(stderr,
               "usage: k5861_library_check tls CERT KEY\n"
               "       k5861_library_check mqtt PORT [CAFILE TLS_PORT]\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  std::setvbuf(stdout, nullptr, _IONBF, 0);
  const std::string mode = argc > 1 ? argv[1] : "";
  if (mode == "tls" && argc == 4) {
    return check_tls(argv[2], argv[3]);
  }
  if (mode == "mqtt" && (argc == 3 || argc == 5)) {
    const int port = port_of(argv[2]);
    const int tls_port = argc == 5 ? port_of(argv[4]) : -1;
    if (port == 0 || tls_port == 0) {
      return usage();
    }
    int major = 0, minor = 0, revision = 0;
    mosquitto_lib_version(&major, &minor, &revision);
    std::printf("libmosquitto: %d.%d.%d\n", major, minor, revision);
    mosquitto_lib_init();
    int result = check_mqtt_once(port, nullptr);
    if (argc == 5) {
      result |= check_mqtt_once(tls_port, argv[3]);
    }
    mosquitto_lib_cleanup();
    return result;
  }
  return usage();
}
