#include "platform/stdio_driver.h"

#include <iostream>
#include <mutex>
#include <string>
#include <string_view>

#include "commands/dispatch.h"
#include "util/json_input.h"
#include "util/json_text.h"
#include "util/text.h"

namespace corvane {

namespace {
std::mutex g_command_mu;  // held while a line is being run
bool g_closed = false;
}  // namespace

void close_stdio_driver(const std::function<void()>& close) {
  std::lock_guard lock(g_command_mu);
  if (g_closed) return;
  g_closed = true;
  close();
}

int run_stdio_driver(AppState& state, std::istream& in, std::ostream& out) {
  auto out_mu = std::make_shared<std::mutex>();
  // A line given in two pieces, so a large answer is not copied to join them.
  auto write_text = [&out, out_mu](std::string_view line, std::string_view rest = {}) {
    std::lock_guard lock(*out_mu);
    out << line << rest << '\n';
    out.flush();
  };
  auto write_line = [write_text](const Json& j) {
    write_text(dump_json(j, -1, ' ', false, Json::error_handler_t::replace));
  };
  *state.emitter = [write_line](const std::string& event, const Json& payload) {
    Json j = Json::object();
    j["event"] = event;
    j["payload"] = payload;
    write_line(j);
  };

  std::string line;
  while (std::getline(in, line)) {
    if (line.find_first_not_of(" \t\r") == std::string::npos) continue;
    std::lock_guard running(g_command_mu);
    if (g_closed) break;
    // Bounded before anything is copied: a line nested thousands deep would
    // otherwise exhaust the stack of the code that copies or prints it.
    const JsonInput input = parse_json_input(line);
    const JsonIn& msg = input.value;
    Json id = nullptr;
    if (msg.is_object() && msg.contains("id")) id = parse_ordered_json(dump_json(msg["id"]));
    // A line that is not valid JSON throughout is still answered to its id
    // where that was read before the fault.
    if (input.id_before_fault) id = parse_ordered_json(dump_json(*input.id_before_fault));
    // {"id": id} followed by the envelope's members, as text.
    auto answer = [write_text, id](Envelope e) {
      const std::string body = std::move(e).to_text();
      e.text.reset();  // a large answer held once while it is written
      write_text(R"({"id":)" + dump_json(id, -1, ' ', false, Json::error_handler_t::replace) + ",",
                 std::string_view(body).substr(1));
    };
    if (input.fault == JsonInput::Fault::TooDeep) {
      answer({Envelope::Kind::Rejected, too_deep_text()});
      continue;
    }
    // A line that is no JSON (not UTF-8, a number past a double, a lone
    // surrogate, a line cut short) is answered in the words the HTTP road
    // answers such arguments with.
    if (!input.ok()) {
      answer({Envelope::Kind::Rejected, "The arguments are not valid JSON."});
      continue;
    }
    // A line without an id is not run: its answer could not be told apart
    // from another's, so the sender could never know what it did.
    if (!msg.is_object() || !msg.contains("cmd") || !msg["cmd"].is_string() || id.is_null()) {
      answer({Envelope::Kind::Rejected, "Each line must be a JSON object with \"id\", \"cmd\" and \"args\"."});
      continue;
    }
    // The message's own keys given twice leave it unclear what was meant.
    if (input.repeated && input.repeated->path.empty()) {
      answer({Envelope::Kind::Rejected, "The key `" + quoted_input(input.repeated->key) + "` is given twice."});
      continue;
    }
    std::string name = msg["cmd"].get<std::string>();
    const JsonIn empty = JsonIn::object();
    const JsonIn& args = msg.contains("args") ? msg["args"] : empty;
    if (!dispatch_command(state, name, args, input.repeated_under("args"), answer))
      answer({Envelope::Kind::Rejected, not_found_text(name)});
  }
  wait_for_async_commands();
  *state.emitter = nullptr;
  return 0;
}

}  // namespace corvane
