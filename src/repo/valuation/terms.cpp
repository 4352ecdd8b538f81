/*
 * Reads a project's contract and payment terms into one record, and checks and stores such a
 * record whole. A save runs in two stages: what the record alone can show is judged first, then
 * the version lock is taken, the old state is read for the audit trail and both tables are
 * updated. Some values are parsed only between the updates, so a save is all or nothing only
 * because a transaction surrounds it. The two ways to save differ just in who holds that
 * transaction.
 */
#include "repo/valuation/terms.h"

#include "repo/common/checks.h"
#include "repo/project_write.h"
#include "util/json_text.h"
#include "util/numbers.h"
#include "util/text.h"

namespace corvane {

namespace {

// The column order is a contract with map_terms_row, which reads by position from 0 to 18. The
// inner join gives no row when either table lacks one for the project.
constexpr const char* kTermsQuery =
    "SELECT c.type, c.form, c.method_of_measurement, c.start, c.completion, c.signed, c.dlp_days, "
    "s.retention_pct_s, s.retention_limit_pct_s, s.advance_pct_s, s.recovery_pct_s, s.vat_pct_s, s.mos_pct_s, "
    "s.ipa_days, s.ipc_days, s.pay_days, s.cutoff_rule, s.cutoff_day, s.cutoff_exceptions "
    "FROM contracts c JOIN project_settings s ON s.project_id = c.project_id WHERE c.project_id = ?1";

// A stored list that does not read as pairs of texts counts as no exceptions.
std::vector<CutoffException> read_exceptions(const std::string& text) {
  // The empty list is returned by hand on failure, so pairs read before a bad one are not kept.
  JsonIn v = parse_json(text, false);
  std::vector<CutoffException> list;
  if (v.is_discarded() || read_json_value(v, list)) return {};
  return list;
}

// Percentages are stored as scaled integers but held as text in the record; write_terms parses
// them back. A column added to the query in the middle shifts every index after it here.
Result<Terms> map_terms_row(const Statement& st) {
  Terms t;
  t.contract_type = st.text(0);
  t.form = st.text(1);
  t.method_of_measurement = st.text(2);
  t.start = st.opt_text(3);
  t.completion = st.opt_text(4);
  t.signed_ = st.opt_text(5);
  CVZ_TRY_ASSIGN(t.dlp_days, st.checked_int32(6));
  t.retention_pct = format_scaled(st.int64(7));
  t.retention_limit_pct = format_scaled(st.int64(8));
  t.advance_pct = format_scaled(st.int64(9));
  t.recovery_pct = format_scaled(st.int64(10));
  t.vat_pct = format_scaled(st.int64(11));
  t.mos_pct = format_scaled(st.int64(12));
  CVZ_TRY_ASSIGN(t.ipa_days, st.checked_int32(13));
  CVZ_TRY_ASSIGN(t.ipc_days, st.checked_int32(14));
  CVZ_TRY_ASSIGN(t.pay_days, st.checked_int32(15));
  t.cutoff_rule = st.text(16);
  CVZ_TRY_ASSIGN(t.cutoff_day, st.checked_opt_int32(17));
  t.cutoff_exceptions = read_exceptions(st.text(18));
  return t;
}

// The dates of a record as they will be stored.
struct CheckedDates {
  // Each date has been parsed and written out again, so the tables get one form whatever the
  // caller typed.
  std::vector<CutoffException> exceptions;
  std::optional<std::string> start, completion, signed_;
};

// Everything that can be judged without the stored state, in the order that
// decides which message a caller sees first.
Result<CheckedDates> check_terms(Connection& conn, const Session& s, int32_t project_id, const Terms& t) {
  CVZ_TRY_STATUS(require_module_access(conn, s, WindowKey::Projects, Access::Write, true, project_id));
  // The project's own words for a type the table would refuse.
  if (!t.contract_type.value()) return CommandError::invalid("Unknown contract type.");
  if (t.cutoff_rule != "month-end" && t.cutoff_rule != "day-n")
    return CommandError::invalid("Cut-off rule must be month-end or a day of the month.");
  // With "day-n", 31 passes, while 0, 32 or no day is refused. Under "month-end" the day is not
  // looked at here; write_terms checks its range.
  if (t.cutoff_rule == "day-n" && (!t.cutoff_day || *t.cutoff_day < 1 || *t.cutoff_day > 31))
    return CommandError::invalid("Choose the cut-off day (1–31).");
  CheckedDates d;
  for (const auto& [regular, moved] : t.cutoff_exceptions) {
    CVZ_TRY_ASSIGN(Date r, parse_required_date(regular, "Exception date"));
    CVZ_TRY_ASSIGN(Date m, parse_required_date(moved, "Exception date"));
    d.exceptions.emplace_back(r.to_string(), m.to_string());
  }
  CVZ_TRY_ASSIGN(d.start, parse_optional_date(t.start, "Start"));
  CVZ_TRY_ASSIGN(d.completion, parse_optional_date(t.completion, "Completion"));
  CVZ_TRY_ASSIGN(d.signed_, parse_optional_date(t.signed_, "Signed"));
  // These are texts, not dates, so the comparison relies on the stored form sorting in date order.
  // Equal dates pass, and a missing one skips the check.
  if (d.start && d.completion && *d.completion < *d.start)
    return CommandError::invalid("Completion must be on or after the start date.");
  return d;
}

// The writes of a save, after the version lock and inside the write's transaction.
Status write_terms(ProjectWrite& w, const Session& s, const Terms& t, const CheckedDates& dates) {
  Connection& conn = w.conn;
  const int32_t project_id = w.project_id;
  // Read before the first update, so that the audit event holds the old terms. It also ends the
  // save with "Not found." when a row is missing, where the updates would simply match nothing.
  CVZ_TRY_ASSIGN(const Terms stored, load_terms(conn, s, project_id));
  const nlohmann::json before = serialize_terms_value(stored);
  CVZ_TRY_ASSIGN(const int32_t dlp_days, check_day_count(t.dlp_days, "Defects liability period"));
  CVZ_TRY_STATUS(conn.execute(
      "UPDATE contracts SET type = ?2, form = ?3, method_of_measurement = ?4, start = ?5, completion = ?6, "
      "signed = ?7, dlp_days = ?8 WHERE project_id = ?1",
      project_id, t.contract_type, trim_ws(t.form), trim_ws(t.method_of_measurement), dates.start, dates.completion,
      dates.signed_, dlp_days));
  // The contract row is already written by now, so a refusal from here on counts on the
  // surrounding transaction to undo it.
  CVZ_TRY_ASSIGN(const int64_t retention, parse_percent(t.retention_pct, "Retention"));
  CVZ_TRY_ASSIGN(const int64_t retention_limit, parse_percent(t.retention_limit_pct, "Retention limit"));
  CVZ_TRY_ASSIGN(const int64_t advance, parse_percent(t.advance_pct, "Advance"));
  CVZ_TRY_ASSIGN(const int64_t recovery, parse_percent(t.recovery_pct, "Advance recovery"));
  CVZ_TRY_ASSIGN(const int64_t vat, parse_percent(t.vat_pct, "VAT"));
  CVZ_TRY_ASSIGN(const int64_t mos, parse_percent(t.mos_pct, "Materials on site"));
  CVZ_TRY_ASSIGN(const int32_t ipa_days, check_day_count(t.ipa_days, "IPA due"));
  CVZ_TRY_ASSIGN(const int32_t ipc_days, check_day_count(t.ipc_days, "IPC due"));
  CVZ_TRY_ASSIGN(const int32_t pay_days, check_day_count(t.pay_days, "Payment due"));
  const std::string exceptions = dump_json(serialize_cutoff_exceptions(dates.exceptions));
  // A month-end rule keeps the day as sent, and the terms hold only a day
  // from 1 to 31 or none; refused as the table would refuse it, in words.
  if (t.cutoff_day && (*t.cutoff_day < 1 || *t.cutoff_day > 31))
    return CommandError::database("Choose a cut-off day from 1 to 31.");
  CVZ_TRY_STATUS(
      conn.execute("UPDATE project_settings SET retention_pct_s = ?2, retention_limit_pct_s = ?3, advance_pct_s = ?4, "
                   "recovery_pct_s = ?5, vat_pct_s = ?6, mos_pct_s = ?7, ipa_days = ?8, ipc_days = ?9, pay_days = ?10, "
                   "cutoff_rule = ?11, cutoff_day = ?12, cutoff_exceptions = ?13 WHERE project_id = ?1",
                   project_id, retention, retention_limit, advance, recovery, vat, mos, ipa_days, ipc_days, pay_days,
                   t.cutoff_rule, t.cutoff_day, exceptions));
  // Comes last, so the event is recorded only once both updates have succeeded. Its second half is
  // the record as sent, before trimming.
  return w.audit(s, "contract", project_id, "update_terms", before, serialize_terms_value(t));
}

}  // namespace

Result<Terms> read_terms(Connection& conn, int32_t project_id) {
  auto st = conn.query(kTermsQuery, project_id);
  if (!st.ok()) return std::move(st).error();
  auto row = st->step();
  if (!row.ok()) return std::move(row).error();
  // A failed step was returned above as its own error; only a query that ran and found no row ends
  // here.
  if (!row.value()) return CommandError::not_found("Not found.");
  return map_terms_row(st.value());
}

Result<int32_t> check_day_count(int32_t days, std::string_view label) {
  // Both ends are allowed: 0 and 3650 pass, -1 and 3651 do not.
  if (days < 0 || days > 3650) return CommandError::invalid(std::string(label) + " must be between 0 and 3650 days.");
  return days;
}

Result<Terms> load_terms(Connection& conn, const Session& s, int32_t project_id) {
  CVZ_TRY_STATUS(require_module_access(conn, s, WindowKey::Projects, Access::Read, true, project_id));
  return read_terms(conn, project_id);
}

Result<int32_t> save_terms(Connection& conn, const Session& s, int32_t project_id, int32_t expected_version,
                           Terms terms) {
  // Checked before the transaction opens, so a refusal here leaves the project's version as it
  // was.
  CVZ_TRY_ASSIGN(const CheckedDates dates, check_terms(conn, s, project_id, terms));
  return with_project_write(conn, project_id, expected_version,
                            [&](ProjectWrite& w) { return write_terms(w, s, terms, dates); });
}

Result<int32_t> save_terms_in_transaction(Connection& conn, const Session& s, int32_t project_id,
                                          int32_t expected_version, Terms terms) {
  CVZ_TRY_ASSIGN(const CheckedDates dates, check_terms(conn, s, project_id, terms));
  // The caller holds the transaction, so only the lock is taken here.
  CVZ_TRY_ASSIGN(const int32_t version, bump_project_version(conn, project_id, expected_version));
  // Built by hand in place of with_project_write, so that write_terms runs the same for both kinds
  // of save. If it fails, the raised version and any update already made remain in the caller's
  // transaction, which the caller must then roll back.
  ProjectWrite w{conn, project_id, version};
  CVZ_TRY_STATUS(write_terms(w, s, terms, dates));
  return version;
}

}  // namespace corvane
