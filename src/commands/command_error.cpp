/*
 * Turns a CommandError into JSON: a fixed name for its kind, its message, and one more key for the
 * kinds that carry extra data.
 */
#include "commands/command_error.h"
#include "util/json_text.h"

namespace corvane {

const char* error_kind_name(ErrorKind kind) {
  switch (kind) {
    case ErrorKind::Database: return "database";
    case ErrorKind::NotFound: return "notFound";
    case ErrorKind::Invalid: return "invalid";
    case ErrorKind::Forbidden: return "forbidden";
    case ErrorKind::NotLoggedIn: return "notLoggedIn";
    case ErrorKind::NoWorkspace: return "noWorkspace";
    case ErrorKind::Conflict: return "conflict";
    case ErrorKind::Issued: return "issued";
  }
  // No default above, so a compiler can warn of a kind without a name.
  return "database";
}

nlohmann::ordered_json command_error_to_json(const CommandError& e) {
  nlohmann::ordered_json j;
  j["kind"] = error_kind_name(e.kind);
  j["message"] = e.message;
  if (e.kind == ErrorKind::Conflict) j["currentVersion"] = e.current_version;
  if (e.kind == ErrorKind::Issued && !e.details.empty()) {
    auto details = parse_ordered_json(e.details, false);
    // Details that do not parse only leave out the key; kind and message still go out.
    if (!details.is_discarded()) j["issued"] = std::move(details);
  }
  return j;
}

}  // namespace corvane
