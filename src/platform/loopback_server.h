// The loopback driver: HTTP on 127.0.0.1 only, a random token required on
// every request, Host and Origin checked, no CORS; commands as
// POST /invoke/<name>, events as server-sent events on GET /events, and the
// in-page file browser's listing as POST /shell/list_folder and /shell/path_status.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "app/app_state.h"

namespace corvane {

// A request body larger than this is answered 413, however it is sent: with
// a Content-Length, in chunks or running to the end of the connection.
inline constexpr size_t kMaxRequestBodyBytes = 16u << 20;

struct LoopbackOptions {
  int port = 0;       // 0: any free port
  std::string token;  // empty: a fresh random token
};

class LoopbackServer {
 public:
  LoopbackServer(AppState& state, LoopbackOptions opts);
  ~LoopbackServer();
  // Binds; false with `error` when the port cannot be had.
  bool bind(std::string& error);
  int port() const;
  const std::string& token() const;
  std::string address() const;  // the page to open, token included
  // Serves until stop() (blocking).
  void run();
  void stop();

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

std::string random_token();

}  // namespace corvane
