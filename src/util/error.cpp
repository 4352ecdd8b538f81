/*
 * Settles the two fixed-text kinds first; the rest, Conflict included, show their stored message.
 */
#include "util/error.h"

namespace corvane {

std::string command_error_message(const CommandError& e) {
  if (e.kind == ErrorKind::NotLoggedIn) return "Please log in.";
  if (e.kind == ErrorKind::NoWorkspace) return "No workspace is open.";
  return e.message;
}

}  // namespace corvane
