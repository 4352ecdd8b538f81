// One request to the loopback server while 64 idle connections and 16 event
// streams are held open; the aim is well under 100 ms a request.
#include <arpa/inet.h>
#include <benchmark/benchmark.h>
#include <httplib.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "app/app_state.h"
#include "platform/loopback_server.h"

using namespace corvane;

namespace {

// Opens raw TCP sockets to a loopback server in the same process, keeps them open, and times one
// HTTP client posting to it. The server runs on its own thread, and idle connections and event
// streams share one descriptor list, 80 entries in all. Binding comes first because the port goes
// into every connection and into the Host header.
int connect_to(int port) {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(static_cast<uint16_t>(port));
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
    ::close(fd);
    return -1;
  }
  return fd;
}

void BM_RequestWithHeldConnections(benchmark::State& bench) {
  AppState state;
  LoopbackServer server(state, {});
  std::string error;
  if (!server.bind(error)) {
    bench.SkipWithError(error.c_str());
    return;
  }
  std::thread serving([&] { server.run(); });
  const std::string host = "Host: 127.0.0.1:" + std::to_string(server.port()) + "\r\n";
  std::vector<int> held;
  for (int n = 0; n < 64; ++n) held.push_back(connect_to(server.port()));
  for (int n = 0; n < 16; ++n) {
    const int fd = connect_to(server.port());
    // The empty line closes the request head; nothing here reads the stream that answers it.
    const std::string request = "GET /events?token=" + server.token() + " HTTP/1.1\r\n" + host + "\r\n";
    (void)!::send(fd, request.data(), request.size(), MSG_NOSIGNAL);
    held.push_back(fd);
  }
  httplib::Client client("127.0.0.1", server.port());
  const httplib::Headers headers{{"X-Corvane-Token", server.token()}};
  for (auto _ : bench) {
    auto r = client.Post("/invoke/workspace_status", headers, "{}", "application/json");
    if (!r || r->status != 200) bench.SkipWithError("the request failed");
  }
  // Stop comes before the join, which waits for run to return. The held sockets are closed only
  // after that, so they stay open through the whole timing.
  server.stop();
  serving.join();
  for (int fd : held) ::close(fd);
}
BENCHMARK(BM_RequestWithHeldConnections)->Unit(benchmark::kMillisecond)->Iterations(50);

}  // namespace

BENCHMARK_MAIN();
