// A write whose broken uniqueness rule is the user's input with a message of
// its own, such as a reference already used in the project.
#pragma once

#include <string>

#include "util/sqlite.h"

namespace corvane {

// Runs the statement; a clash with a UNIQUE rule is refused as invalid with
// `taken`, any other failure as command_error_from_sql.
template <class... A>
Status execute_unique(Connection& conn, const std::string& taken, const std::string& sql, const A&... args) {
  auto st = conn.query(sql, args...);
  if (!st.ok()) return std::move(st).error();
  bool has_row = false;
  if (auto e = st->step_raw(has_row)) {
    if (e->message.find("UNIQUE") != std::string::npos) return CommandError::invalid(taken);
    return command_error_from_sql(*e);
  }
  return {};
}

}  // namespace corvane
