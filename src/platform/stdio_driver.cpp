#include "platform/stdio_driver.h"

#include <iostream>
#include <mutex>
#include <string>

#include "commands/dispatch.h"

namespace corvane {

int run_stdio_driver(AppState& state, std::istream& in, std::ostream& out) {
  auto out_mu = std::make_shared<std::mutex>();
  auto write_text = [&out, out_mu](const std::string& line) {
    std::lock_guard lock(*out_mu);
    out << line << '\n';
    out.flush();
  };
  auto write_line = [write_text](const Json& j) { write_text(j.dump(-1, ' ', false, Json::error_handler_t::replace)); };
  *state.emitter = [write_line](const std::string& event, const Json& payload) {
    Json j = Json::object();
    j["event"] = event;
    j["payload"] = payload;
    write_line(j);
  };

  std::string line;
  while (std::getline(in, line)) {
    if (line.find_first_not_of(" \t\r") == std::string::npos) continue;
    JsonIn msg = JsonIn::parse(line, nullptr, false);
    Json id = nullptr;
    if (msg.is_object() && msg.contains("id")) id = Json::parse(msg["id"].dump());
    // {"id": id} followed by the envelope's members, as text.
    auto answer = [write_text, id](Envelope e) {
      const std::string body = std::move(e).to_text();
      write_text(R"({"id":)" + id.dump(-1, ' ', false, Json::error_handler_t::replace) + "," + body.substr(1));
    };
    if (msg.is_discarded() || !msg.is_object() || !msg.contains("cmd") || !msg["cmd"].is_string()) {
      answer({Envelope::Kind::Rejected, "Each line must be a JSON object with \"id\", \"cmd\" and \"args\"."});
      continue;
    }
    std::string name = msg["cmd"].get<std::string>();
    JsonIn args = msg.contains("args") ? msg["args"] : JsonIn::object();
    if (!dispatch_command(state, name, args, answer)) answer({Envelope::Kind::Rejected, not_found_text(name)});
  }
  wait_for_async_commands();
  *state.emitter = nullptr;
  return 0;
}

}  // namespace corvane
