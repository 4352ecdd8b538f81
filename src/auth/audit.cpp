/*
 * Adds one row to audit_events per call and takes the timestamp itself, so callers supply none.
 * audit_event goes through write_audit_event and converts a failure to a command error, while the
 * sign-in code calls write_audit_event directly and wraps the message in an AuthError.
 */
#include "auth/audit.h"

#include <string>

#include "util/clock.h"
#include "util/json_text.h"

namespace corvane {

namespace {

std::optional<std::string> compact(const std::optional<nlohmann::json>& v) {
  if (!v) return std::nullopt;
  // Indent -1 keeps the JSON on one line. The replace handler puts U+FFFD in place of invalid
  // UTF-8, where the strict handler would throw.
  return dump_json(*v, -1, ' ', false, nlohmann::json::error_handler_t::replace);
}

}  // namespace

std::optional<SqlError> write_audit_event(Connection& conn, int32_t user_id, std::optional<int32_t> project_id,
                                          std::string_view entity, std::optional<int32_t> entity_id,
                                          std::string_view action, const std::optional<nlohmann::json>& before,
                                          const std::optional<nlohmann::json>& after) {
  const std::string at = now_timestamp();
  auto st = conn.cached(
      "INSERT INTO audit_events (user_id, at, project_id, entity, entity_id, action, before, after) "
      "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8)");
  if (!st.ok()) return conn.last_error();
  st->bind_all(user_id, at, project_id, entity, entity_id, action, compact(before), compact(after));
  // An INSERT without RETURNING yields no row, so the flag is ignored and just the error is
  // returned.
  bool row = false;
  return st->step_raw(row);
}

Status audit_event(Connection& conn, int32_t user_id, std::optional<int32_t> project_id, std::string_view entity,
                   std::optional<int32_t> entity_id, std::string_view action,
                   const std::optional<nlohmann::json>& before, const std::optional<nlohmann::json>& after) {
  if (auto e = write_audit_event(conn, user_id, project_id, entity, entity_id, action, before, after))
    return command_error_from_sql(*e);
  return {};
}

}  // namespace corvane
