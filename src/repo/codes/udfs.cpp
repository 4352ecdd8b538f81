// User-defined fields. A field keeps its name, kind and options for good;
// deleting it leaves its stored values in place.
#include "repo/codes/udfs.h"

#include <nlohmann/json.hpp>

#include "repo/codes/code_types.h"
#include "repo/common/checks.h"
#include "repo/common/rows.h"
#include "repo/common/soft_delete.h"
#include "util/clock.h"
#include "util/json_text.h"
#include "util/stored_enum.h"
#include "util/text.h"
#include "util/ulid.h"

namespace corvane {

namespace {

// A stored options text that is not an array of texts lists as no options.
std::vector<std::string> read_options(const std::string& text) {
  // Text that does not parse comes back as a discarded value rather than an exception, and a
  // discarded value is not an array, so the one test below covers both bad JSON and JSON of
  // another shape.
  const auto parsed = parse_json(text, false);
  std::vector<std::string> options;
  if (!parsed.is_array()) return options;
  for (const auto& o : parsed) {
    // One element of another kind throws away the options already read: ["A", 1] lists as none,
    // not as "A" alone.
    if (!o.is_string()) return {};
    options.push_back(o.get<std::string>());
  }
  return options;
}

}  // namespace

std::vector<std::string> clean_udf_options(const std::vector<std::string>& options) {
  std::vector<std::string> cleaned;
  for (const auto& o : options) {
    // A text of white space alone trims to nothing and is skipped, so [" A ", "", "A"] becomes
    // ["A", "A"].
    const auto t = trim_ws(o);
    if (!t.empty()) cleaned.emplace_back(t);
  }
  return cleaned;
}

Result<std::vector<Udf>> list_udfs(Connection& conn, const Session& s, int32_t project_id) {
  CVZ_TRY_STATUS(require_module_access(conn, s, WindowKey::Boq, Access::Read, true, project_id));
  auto st = conn.query(
      "SELECT id, project_id, name, type, options FROM udfs WHERE deleted_at IS NULL AND (project_id IS NULL OR "
      "project_id = ?1) ORDER BY sort, name",
      project_id);
  if (!st.ok()) return std::move(st).error();
  std::vector<Udf> fields;
  // The callback returns a Status so that a stored kind checked_enum refuses can leave it as an
  // error; such a field is not pushed with a made-up kind.
  CVZ_TRY_STATUS(for_each_row(*st, [&]() -> Status {
    CVZ_TRY_ASSIGN(const UdfKind kind, checked_enum<UdfKind>(*st, 3));
    fields.push_back({st->int32(0), st->opt_int32(1), st->text(2), kind, read_options(st->text(4))});
    return {};
  }));
  return fields;
}

Result<int32_t> add_udf(Connection& conn, const Session& s, std::optional<int32_t> project_id, std::string_view name,
                        std::string_view kind, const std::vector<std::string>& options) {
  CVZ_TRY_STATUS(require_codes_write(conn, s, project_id));
  const std::optional<UdfKind> known = enum_from_text<UdfKind>(kind);
  if (!known) return CommandError::invalid("Type must be text, number, date or list.");
  const auto cleaned = clean_udf_options(options);
  // Tested on the cleaned options, so a list field sent with [" ", ""] is refused like one sent
  // with none. Options sent with another kind are not refused and are stored too.
  if (*known == UdfKind::List && cleaned.empty())
    return CommandError::invalid("A list field needs at least one option.");
  CVZ_TRY_ASSIGN(const std::string trimmed, require_name(name, "Field name"));
  // Compact, with other characters left as they are.
  const std::string options_text =
      dump_json(nlohmann::json(cleaned), -1, ' ', false, nlohmann::json::error_handler_t::replace);
  // An absent project_id is stored as NULL, which list_udfs shows in every project. The options go
  // in as a JSON array, [] when there are none, the shape read_options takes back.
  CVZ_TRY_STATUS(
      conn.execute("INSERT INTO udfs (uuid, project_id, name, type, options, created_at, updated_at) "
                   "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?6)",
                   new_ulid(), project_id, trimmed, kind, options_text, now_timestamp()));
  return static_cast<int32_t>(conn.last_insert_rowid());
}

Status delete_udf(Connection& conn, const Session& s, int32_t udf_id) {
  // Three answers are kept apart here: an error, a field with no project (workspace-wide) and a
  // field with its project. The Result is handed on unopened, since returning "Field not found."
  // at this point would tell a caller without window access which ids exist.
  auto lookup = [&]() -> Result<std::optional<int32_t>> {
    CVZ_TRY_ASSIGN(Statement st,
                   conn.query("SELECT project_id FROM udfs WHERE id = ?1 AND deleted_at IS NULL", udf_id));
    CVZ_TRY_ASSIGN(const bool row, st.step());
    if (!row) return CommandError::not_found("Field not found.");
    return st.opt_int32(0);
  };
  CVZ_TRY_ASSIGN(const auto project_id,
                 record_project_for(conn, s, WindowKey::Codes, Access::Write, lookup(), "Field not found."));
  // The write rule depends on the field's project, so it can be asked only once the look-up has
  // been let through.
  CVZ_TRY_STATUS(require_codes_write(conn, s, project_id));
  return mark_deleted(conn, DeletedTable::Udfs, udf_id, now_timestamp());
}

}  // namespace corvane
