// k5861_prometheus_server: the Prometheus that the exporter's tests share in a CTest run.
//   k5861_prometheus_server start DIR RULES   starts it in DIR with RULES loaded; returns once its
//                                            API is ready, leaving it running
//   k5861_prometheus_server stop DIR          ends the one DIR names and removes DIR
#include "support/prometheus_server.h"

#include <cstdio>
#include <cstring>

int main(int argc, char** argv) {
  using k5861::test::PrometheusServer;
  if (argc == 4 && std::strcmp(argv[1], "start") == 0) {
    PrometheusServer server;
    std::string error;
    if (!k5861::test::StartPrometheus(argv[2], argv[3], server, error)) {
      std::fprintf(stderr, "k5861_prometheus_server: %s\n", error.c_str());
      return 1;
    }
    std::printf("prometheus on 127.0.0.1:%d, scraping", server.port);
    for (int target : server.targets) std::printf(" 127.0.0.1:%d", target);
    std::printf("\n");
    return 0;
  }
  if (argc == 3 && std::strcmp(argv[1], "stop") == 0) {
    PrometheusServer server;
    k5861::test::ReadServerFile(argv[2], server);  // without one, only the folder goes
    k5861::test::StopPrometheus(server);
    return 0;
  }
  std::fprintf(stderr, "usage: k5861_prometheus_server start DIR RULES | stop DIR\n");
  return 2;
}
