/*
 * Creates, reads, updates and soft-deletes projects and keeps their member lists. Creation,
 * update, deletion and the change of members check module access first, then write the rows and an
 * audit event in one transaction. Summaries come from one shared query and one row mapper, tied
 * together by column position. An update is guarded by the version the caller quotes, whereas
 * deletion and the change of members quote none and repeat their deciding reads inside the write.
 * Deletion stamps only the project row, so live reads depend on the deleted_at filter.
 */
#include "repo/admin/projects.h"

#include "repo/admin/project_defaults.h"
#include "repo/common/checks.h"
#include "repo/common/project_tables.h"
#include "repo/common/rows.h"
#include "repo/project_write.h"
#include "repo/valuation/reads.h"
#include "util/clock.h"
#include "util/json_text.h"
#include "util/stored_enum.h"
#include "util/text.h"
#include "util/ulid.h"

namespace corvane {

namespace {

constexpr const char* kProjectNotFound = "Project not found.";

// Compared exactly as given: no trimming, no change of case.
template <typename E>
bool one_of(const std::string& value) {
  return enum_from_text<E>(value).has_value();
}

Result<std::string> checked_currency(const std::string& text) {
  std::string upper = to_upper_full(trim_ws(text));
  // The size is counted in bytes, so the loop is needed as well: " sar " becomes "SAR" and passes,
  // while the single sign "€" is three bytes in UTF-8 and is refused only by the A to Z test.
  bool ok = upper.size() == 3;
  for (char c : upper) ok = ok && c >= 'A' && c <= 'Z';
  if (!ok) return CommandError::invalid("Currency must be a three-letter code, e.g. SAR.");
  return upper;
}

// The summary as read inside a write; a vanished row is the database
// layer's "Not found.".
Result<ProjectSummary> reread_summary(Connection& conn, int32_t project_id) {
  CVZ_TRY_ASSIGN(auto summary, read_project_summary(conn, project_id));
  if (!summary) return command_error_from_sql(SqlError::no_rows());
  return std::move(*summary);
}

}  // namespace

const std::string kProjectSummaryQuery =
    "SELECT p.id, p.uuid, p.eps_node_id, p.code, p.name, p.client, p.consultant, p.contractor, "
    "p.currency, p.status, COALESCE(c.type, 'remeasured'), c.start, c.completion, p.data_date, p.version, "
    "p.updated_at FROM projects p LEFT JOIN contracts c ON c.project_id = p.id WHERE p.deleted_at IS NULL";

// ---- checks ----

Result<std::string> require_text(std::string_view text, std::string_view label) {
  const std::string_view trimmed = trim_ws(text);
  if (trimmed.empty()) return CommandError::invalid(std::string(label) + " is required.");
  // The limit counts characters, not bytes, so 200 letters of two bytes each still pass. The
  // trimmed view points into the caller's text, and a copy is made only on success.
  if (count_scalars(trimmed) > 200)
    return CommandError::invalid(std::string(label) + " is too long (200 characters at most).");
  return std::string(trimmed);
}

Status check_eps_node(Connection& conn, int32_t node_id) {
  auto st = conn.query("SELECT 1 FROM eps_nodes WHERE id = ?1 AND deleted_at IS NULL", node_id);
  if (!st.ok()) return std::move(st).error();
  auto row = st->step();
  if (!row.ok()) return std::move(row).error();
  if (!row.value()) return CommandError::not_found("EPS node not found.");
  return {};
}

Result<CheckedProjectInput> validate_project_input(Connection& conn, const ProjectInput& input) {
  // The first failing check ends the run, so the order of the checks decides which message a
  // caller with several bad fields sees. Only reads happen here, and both creation and update call
  // it before they open their write.
  CheckedProjectInput out;
  CVZ_TRY_STATUS(check_eps_node(conn, input.eps_node_id));
  out.eps_node_id = input.eps_node_id;
  CVZ_TRY_ASSIGN(out.code, require_text(input.code, "Project code"));
  // This narrows the general limit of require_text: a code of 41 to 200 characters passes there
  // and is refused here.
  if (count_scalars(out.code) > 40) return CommandError::invalid("Project code is too long (40 characters at most).");
  CVZ_TRY_ASSIGN(out.currency, checked_currency(input.currency));
  if (!one_of<ProjectStatus>(input.status)) return CommandError::invalid("Unknown project status.");
  out.status = input.status;
  if (!one_of<ContractType>(input.contract_type)) return CommandError::invalid("Unknown contract type.");
  out.contract_type = input.contract_type;
  CVZ_TRY_ASSIGN(out.start, parse_optional_date(input.start, "Start"));
  CVZ_TRY_ASSIGN(out.completion, parse_optional_date(input.completion, "Completion"));
  // Either date may be missing, and then nothing is compared. Equal dates pass: a start of
  // 2025-03-01 accepts a completion on the same day and refuses 2025-02-28.
  if (out.start && out.completion && *out.completion < *out.start)
    return CommandError::invalid("Completion must be on or after the start date.");
  CVZ_TRY_ASSIGN(out.name, require_text(input.name, "Project name"));
  out.client = trim_ws_copy(input.client);
  out.consultant = trim_ws_copy(input.consultant);
  out.contractor = trim_ws_copy(input.contractor);
  // A party may be empty, unlike the code and the name; only its length after trimming is limited.
  // The pairs point into out, so what is measured is the text that will be stored.
  for (const auto& [party, label] : {std::pair{&out.client, "Client"}, std::pair{&out.consultant, "Consultant"},
                                     std::pair{&out.contractor, "Contractor"}})
    CVZ_TRY_STATUS(check_max_length(*party, kMaxLineText, label));
  return out;
}

// ---- reading ----

Result<ProjectSummary> map_project_row(const Statement& st) {
  ProjectSummary p;
  // Columns are read by position and must follow the select list of kProjectSummaryQuery. A column
  // added in the middle of that query shifts every index after it.
  CVZ_TRY_ASSIGN(p.id, st.checked_int32(0));
  p.uuid = st.text(1);
  CVZ_TRY_ASSIGN(p.eps_node_id, st.checked_int32(2));
  p.code = st.text(3);
  p.name = st.text(4);
  p.client = st.text(5);
  p.consultant = st.text(6);
  p.contractor = st.text(7);
  p.currency = st.text(8);
  // A stored word that fails this check fails the row, and with it the whole of
  // list_project_summaries, which stops at the first error.
  CVZ_TRY_ASSIGN(p.status, checked_enum<ProjectStatus>(st, 9));
  CVZ_TRY_ASSIGN(p.contract_type, checked_enum<ContractType>(st, 10));
  p.start = st.opt_text(11);
  p.completion = st.opt_text(12);
  p.data_date = st.opt_text(13);
  CVZ_TRY_ASSIGN(p.version, st.checked_int32(14));
  p.updated_at = st.text(15);
  return p;
}

Result<std::optional<ProjectSummary>> read_project_summary(Connection& conn, int32_t project_id) {
  // The shared query already filters out deleted projects, so a deleted one gives none here, just
  // like an id that was never used.
  auto st = conn.query(kProjectSummaryQuery + " AND p.id = ?1", project_id);
  if (!st.ok()) return std::move(st).error();
  auto row = st->step();
  if (!row.ok()) return std::move(row).error();
  if (!row.value()) return std::optional<ProjectSummary>();
  CVZ_TRY_ASSIGN(auto p, map_project_row(st.value()));
  return std::optional<ProjectSummary>(std::move(p));
}

Result<std::vector<ProjectSummary>> list_project_summaries(Connection& conn, const Session& s) {
  // An administrator gets every live project; anyone else gets only those with a membership row
  // for the user. The list makes no module access check of its own.
  auto st = s.is_admin ? conn.query(kProjectSummaryQuery + " ORDER BY p.code")
                       : conn.query(kProjectSummaryQuery +
                                        " AND p.id IN (SELECT project_id FROM project_members WHERE user_id = ?1)"
                                        " ORDER BY p.code",
                                    s.user_id);
  if (!st.ok()) return std::move(st).error();
  std::vector<ProjectSummary> out;
  CVZ_TRY_STATUS(for_each_row(*st, [&]() -> Status {
    CVZ_TRY_ASSIGN(auto p, map_project_row(st.value()));
    out.push_back(std::move(p));
    return {};
  }));
  return out;
}

nlohmann::json project_summary_json(const ProjectSummary& p) { return nlohmann::json(to_json_value(p)); }

Result<ProjectSummary> load_project_summary(Connection& conn, const Session& s, int32_t project_id) {
  // Access is settled before the project is looked up, so a caller who is refused here does not
  // learn whether the id exists.
  CVZ_TRY_STATUS(require_module_access(conn, s, WindowKey::Projects, Access::Read, true, project_id));
  CVZ_TRY_ASSIGN(auto summary, read_project_summary(conn, project_id));
  if (!summary) return CommandError::not_found(kProjectNotFound);
  return std::move(*summary);
}

Result<int32_t> project_version_of(Connection& conn, const Session& s, int32_t project_id) {
  CVZ_TRY_STATUS(require_module_access(conn, s, WindowKey::Projects, Access::Read, true, project_id));
  return read_project_version(conn, project_id);
}

// ---- creation ----

Status apply_project_defaults(Connection& conn, const Session& s, int32_t project_id) {
  CVZ_TRY_ASSIGN(const auto defaults, load_project_defaults(conn));
  // With none stored the project keeps the terms its rows began with. The built-in record is not
  // used here, because this calls the load and not get_project_defaults.
  if (!defaults) return {};
  // The whole terms are loaded, partly overwritten and saved whole, so a field not assigned below
  // keeps the project's value. A new field of the defaults has no effect on projects until it is
  // copied here too.
  CVZ_TRY_ASSIGN(Terms terms, load_terms(conn, s, project_id));
  // The contract type, the dates and the exceptions stay the project's own.
  terms.form = defaults->form;
  terms.method_of_measurement = defaults->method_of_measurement;
  terms.dlp_days = defaults->dlp_days;
  terms.retention_pct = defaults->retention_pct;
  terms.retention_limit_pct = defaults->retention_limit_pct;
  terms.advance_pct = defaults->advance_pct;
  terms.recovery_pct = defaults->recovery_pct;
  terms.vat_pct = defaults->vat_pct;
  terms.mos_pct = defaults->mos_pct;
  terms.ipa_days = defaults->ipa_days;
  terms.ipc_days = defaults->ipc_days;
  terms.pay_days = defaults->pay_days;
  terms.cutoff_rule = defaults->cutoff_rule;
  terms.cutoff_day = defaults->cutoff_day;
  // The save wants a version to check against. The caller quotes none, so the current one is read
  // within the same transaction, just before the save.
  CVZ_TRY_ASSIGN(const int32_t version, read_project_version(conn, project_id));
  CVZ_TRY_ASSIGN(const int32_t saved, save_terms_in_transaction(conn, s, project_id, version, std::move(terms)));
  (void)saved;
  const std::string precedence =
      dump_json(to_json_value(defaults->precedence), -1, ' ', false, Json::error_handler_t::replace);
  // The precedence is not part of the terms and goes straight into the settings row as a JSON
  // array. An UPDATE changes nothing when that row is missing, so the row has to be inserted
  // before this function runs, as insert_project does.
  return conn.execute("UPDATE project_settings SET precedence = ?2 WHERE project_id = ?1", project_id, precedence);
}

Result<ProjectSummary> insert_project(Connection& conn, const Session& s, const ProjectInput& input) {
  // There is no project yet to be a member of, hence no membership check and the project id 0.
  CVZ_TRY_STATUS(require_module_access(conn, s, WindowKey::Projects, Access::Write, false, 0));
  CVZ_TRY_ASSIGN(const CheckedProjectInput in, validate_project_input(conn, input));
  // The project, its rows, its audit event and the defaults commit together:
  // a failure anywhere leaves no half-made project behind.
  // The project does not exist before this write, so there is no version to lock.
  return with_workspace_write(conn, [&]() -> Result<ProjectSummary> {
    const std::string now = now_timestamp();
    CVZ_TRY_STATUS(conn.execute(
        "INSERT INTO projects (uuid, eps_node_id, code, name, client, consultant, contractor, currency, status, "
        "created_at, updated_at) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?10)",
        new_ulid(), in.eps_node_id, in.code, in.name, in.client, in.consultant, in.contractor, in.currency, in.status,
        now));
    // The id must be taken before the next INSERT, which would replace the connection's last row
    // id. The settings, contract and member rows below all hang on it.
    const auto id = static_cast<int32_t>(conn.last_insert_rowid());
    CVZ_TRY_STATUS(conn.execute("INSERT INTO project_settings (project_id) VALUES (?1)", id));
    CVZ_TRY_STATUS(conn.execute("INSERT INTO contracts (project_id, type, start, completion) VALUES (?1, ?2, ?3, ?4)",
                                id, in.contract_type, in.start, in.completion));
    // The creator becomes the owner. Without this row a creator who is no administrator would not
    // find the new project in list_project_summaries.
    CVZ_TRY_STATUS(conn.execute("INSERT INTO project_members (project_id, user_id, role) VALUES (?1, ?2, 'owner')", id,
                                s.user_id));
    // The audit event records the project as first inserted, before the defaults are applied.
    CVZ_TRY_ASSIGN(const ProjectSummary created, reread_summary(conn, id));
    CVZ_TRY_STATUS(
        audit_event(conn, s.user_id, id, "project", id, "create", std::nullopt, project_summary_json(created)));
    CVZ_TRY_STATUS(apply_project_defaults(conn, s, id));
    // Read a second time because applying the defaults saves terms against the project's version,
    // and the caller needs the summary as it stands afterwards for its next update.
    return reread_summary(conn, id);
  });
}

// ---- update and deletion ----

Result<ProjectSummary> update_project(Connection& conn, const Session& s, int32_t project_id, int32_t version,
                                      const ProjectInput& input) {
  CVZ_TRY_STATUS(require_module_access(conn, s, WindowKey::Projects, Access::Write, true, project_id));
  // This state serves twice: for the early version check and as the "before" side of the audit
  // event.
  CVZ_TRY_ASSIGN(const ProjectSummary before, load_project_summary(conn, s, project_id));
  // A stale version is reported before the input is judged.
  if (before.version != version) return CommandError::conflict(before.version);
  CVZ_TRY_ASSIGN(const CheckedProjectInput in, validate_project_input(conn, input));
  // Not with_project_write: the version is checked and raised by the project
  // row's own UPDATE below, in one statement with the new values.
  CVZ_TRY_ASSIGN(auto tx, begin_project_write(conn, project_id));
  const std::string now = now_timestamp();
  CVZ_TRY_STATUS(update_project_row(
      conn,
      "eps_node_id = ?2, code = ?3, name = ?4, client = ?5, consultant = ?6, contractor = ?7, currency = ?8, "
      "status = ?9, updated_at = ?10",
      "id = ?1 AND version = ?11 AND deleted_at IS NULL", project_id, in.eps_node_id, in.code, in.name, in.client,
      in.consultant, in.contractor, in.currency, in.status, now, version));
  // The count belongs to the latest statement, so it has to be read before the contract is
  // written. If the caller quotes version 4 and another save has made it 5, no row changes and the
  // conflict reports 5. The query leaves out the deleted_at filter, so a project deleted in the
  // meantime also gives a conflict with its current version.
  if (conn.changes() == 0) {
    auto st = conn.query("SELECT version FROM projects WHERE id = ?1", project_id);
    if (!st.ok()) return std::move(st).error();
    CVZ_TRY_STATUS(st->expect_row());
    CVZ_TRY_ASSIGN(const int32_t current, st->checked_int32(0));
    return CommandError::conflict(current);
  }
  // A project written by another path may lack its contract row; the update
  // makes it rather than dropping the contract fields.
  CVZ_TRY_STATUS(
      conn.execute("INSERT INTO contracts (project_id, type, start, completion) VALUES (?1, ?2, ?3, ?4) "
                   "ON CONFLICT (project_id) DO UPDATE SET type = excluded.type, start = excluded.start, "
                   "completion = excluded.completion",
                   project_id, in.contract_type, in.start, in.completion));
  // Read after both writes and before the commit, so the audit event and the returned summary
  // carry the raised version that the caller must quote next time.
  CVZ_TRY_ASSIGN(ProjectSummary after, reread_summary(conn, project_id));
  CVZ_TRY_STATUS(audit_event(conn, s.user_id, project_id, "project", project_id, "update", project_summary_json(before),
                             project_summary_json(after)));
  // This write is opened and committed by hand. Each early return above leaves before this line,
  // and the audit event is written before it so that it commits with the change.
  CVZ_TRY_STATUS(commit_project_write(conn, tx));
  return after;
}

namespace {

// Whether any table of the project holds a row beyond its settings: a bill,
// an item, an application, a register row, any record made in it, deleted
// ones included, as they come back by undo or a restore of the file.
Result<bool> holds_records(Connection& conn, int32_t project_id) {
  // The leading 0 lets each table add its part in the same form. Two tables A and B give SELECT 0
  // OR EXISTS(A) OR EXISTS(B), which is true once either holds a row; with no tables the answer is
  // false.
  std::string sql = "SELECT 0";
  for (const std::string_view table : PROJECT_TABLES) {
    // Rows in the settings tables do not count, or a project with nothing but its setup would
    // already need its code typed. Each table left over must have a project_id column, else the
    // query cannot be prepared.
    if (std::find(PROJECT_SETTINGS_TABLES.begin(), PROJECT_SETTINGS_TABLES.end(), table) !=
        PROJECT_SETTINGS_TABLES.end())
      continue;
    // The names come from the fixed list, never from a caller.
    sql += " OR EXISTS(SELECT 1 FROM " + std::string(table) + " WHERE project_id = ?1)";
  }
  CVZ_TRY_ASSIGN(Statement st, conn.query(sql, project_id));
  CVZ_TRY_STATUS(st.expect_row());
  return st.boolean(0);
}

Result<ProjectHoldings> read_project_holdings(Connection& conn, int32_t project_id) {
  // These counts take live rows only, unlike holds_records. A project whose only bill was deleted
  // therefore shows 0 items and still needs its code.
  CVZ_TRY_ASSIGN(
      Statement st,
      conn.query(
          "SELECT "
          "(SELECT COUNT(*) FROM boq_items i JOIN bills b ON b.id = i.bill_id WHERE i.project_id = ?1 AND "
          "i.deleted_at IS NULL AND b.deleted_at IS NULL), "
          "(SELECT COUNT(*) FROM periods WHERE project_id = ?1 AND deleted_at IS NULL AND status = 'draft'), "
          "(SELECT COUNT(*) FROM periods WHERE project_id = ?1 AND deleted_at IS NULL AND status = 'submitted'), "
          "(SELECT COUNT(*) FROM periods WHERE project_id = ?1 AND deleted_at IS NULL AND status = 'certified'), "
          "(SELECT COUNT(*) FROM periods WHERE project_id = ?1 AND deleted_at IS NULL AND status = 'paid'), "
          "(SELECT COUNT(*) FROM sc_certificates c JOIN subcontracts s ON s.id = c.subcontract_id "
          "WHERE s.project_id = ?1 AND s.deleted_at IS NULL AND c.deleted_at IS NULL), "
          "(SELECT COUNT(*) FROM period_payments x JOIN periods p ON p.id = x.period_id "
          "WHERE p.project_id = ?1 AND p.deleted_at IS NULL AND x.deleted_at IS NULL) + "
          "(SELECT COUNT(*) FROM sc_payments x JOIN subcontracts s ON s.id = x.subcontract_id "
          "WHERE s.project_id = ?1 AND s.deleted_at IS NULL AND x.deleted_at IS NULL), "
          "(SELECT COUNT(*) FROM subcontracts WHERE project_id = ?1 AND deleted_at IS NULL)",
          project_id));
  CVZ_TRY_STATUS(st.expect_row());
  ProjectHoldings h;
  // The sub-selects give columns 0 to 7 in this order. Column 6 adds two of them, the payments on
  // periods and those on subcontracts: 3 and 2 give 5 payments.
  CVZ_TRY_ASSIGN(h.boq_items, st.checked_int32(0));
  CVZ_TRY_ASSIGN(h.draft_applications, st.checked_int32(1));
  CVZ_TRY_ASSIGN(h.submitted_applications, st.checked_int32(2));
  CVZ_TRY_ASSIGN(h.certified_applications, st.checked_int32(3));
  CVZ_TRY_ASSIGN(h.paid_applications, st.checked_int32(4));
  CVZ_TRY_ASSIGN(h.sc_certificates, st.checked_int32(5));
  CVZ_TRY_ASSIGN(h.payments, st.checked_int32(6));
  CVZ_TRY_ASSIGN(h.subcontracts, st.checked_int32(7));
  // Taken from a separate query and not worked out from the counts above, which cover only some
  // tables and no deleted rows.
  CVZ_TRY_ASSIGN(h.needs_code, holds_records(conn, project_id));
  return h;
}

bool sent_out(const ProjectHoldings& h) {
  // Drafts do not count as sent out. The result only picks the wording of the refusal in
  // delete_project; whether a code is needed at all rests on needs_code.
  return h.submitted_applications + h.certified_applications + h.paid_applications > 0;
}

}  // namespace

Result<ProjectHoldings> load_project_holdings(Connection& conn, const Session& s, int32_t project_id) {
  // The summary itself is dropped: the call is made for its access check and for the "Project not
  // found." answer.
  CVZ_TRY_STATUS(load_project_summary(conn, s, project_id));
  return read_project_holdings(conn, project_id);
}

Status delete_project(Connection& conn, const Session& s, int32_t project_id,
                      const std::optional<std::string>& confirm) {
  CVZ_TRY_STATUS(require_module_access(conn, s, WindowKey::Projects, Access::Write, true, project_id));
  CVZ_TRY_ASSIGN(const ProjectSummary before, load_project_summary(conn, s, project_id));
  // The call quotes no version, so there is no lock to take.
  return with_workspace_write(conn, [&]() -> Status {
    // Read inside the write, so an application sent out by another program
    // a moment ago is counted.
    CVZ_TRY_ASSIGN(const ProjectHoldings holdings, read_project_holdings(conn, project_id));
    // A project without records is deleted with no confirmation. Otherwise a missing code is
    // refused, and a given one is compared without its outer white space but with its case: " P-01
    // " matches P-01, while "p-01" does not. The test for a missing value comes first because the
    // next one reads through it.
    if (holdings.needs_code && (!confirm || trim_ws(*confirm) != trim_ws(before.code)))
      return CommandError::invalid(std::string(sent_out(holdings) ? "Applications of this project have been sent out."
                                                                  : "This project is not empty.") +
                                   " Type its code, " + trim_ws_copy(before.code) + ", to delete it.");
    const std::string now = now_timestamp();
    // Not mark_deleted: the project's own row raises its version with the stamp.
    CVZ_TRY_STATUS(update_project_row(conn, "deleted_at = ?2, updated_at = ?2", "id = ?1", project_id, now));
    return audit_event(conn, s.user_id, project_id, "project", project_id, "delete", project_summary_json(before));
  });
}

// ---- members ----

Result<std::vector<ProjectMember>> load_project_members(Connection& conn, const Session& s, int32_t project_id) {
  CVZ_TRY_STATUS(require_module_access(conn, s, WindowKey::Projects, Access::Read, true, project_id));
  auto st = conn.query(
      "SELECT u.id, u.name, u.username, pm.role FROM project_members pm JOIN users u ON u.id = pm.user_id "
      "WHERE pm.project_id = ?1 AND u.deleted_at IS NULL ORDER BY u.name",
      project_id);
  if (!st.ok()) return std::move(st).error();
  std::vector<ProjectMember> out;
  CVZ_TRY_STATUS(for_each_row(*st, [&]() -> Status {
    ProjectMember m;
    CVZ_TRY_ASSIGN(m.user_id, st->checked_int32(0));
    m.name = st->text(1);
    m.username = st->text(2);
    m.role = st->text(3);
    out.push_back(std::move(m));
    return {};
  }));
  return out;
}

Status set_project_members(Connection& conn, const Session& s, int32_t project_id,
                           const std::vector<int32_t>& user_ids) {
  CVZ_TRY_STATUS(require_module_access(conn, s, WindowKey::Projects, Access::Write, true, project_id));
  CVZ_TRY_STATUS(check_project_exists(conn, project_id));
  CVZ_TRY_ASSIGN(const auto members, load_project_members(conn, s, project_id));
  nlohmann::json before = nlohmann::json::array();
  for (const auto& m : members) before.push_back(m.user_id);
  // The call quotes no version, so there is no lock to take.
  return with_workspace_write(conn, [&]() -> Status {
    // The owners before, read inside the write: a project that has one keeps one.
    std::string owners;
    {
      // The names serve the refusal at the end, and an empty text means the project has no live
      // owner, in which case that last check is skipped. The block closes the statement before the
      // rows it read are changed.
      CVZ_TRY_ASSIGN(Statement st, conn.query("SELECT u.name FROM project_members pm JOIN users u ON u.id = pm.user_id "
                                              "WHERE pm.project_id = ?1 AND pm.role = 'owner' AND u.deleted_at IS NULL "
                                              "ORDER BY u.name",
                                              project_id));
      CVZ_TRY_STATUS(for_each_row(st, [&] { owners += (owners.empty() ? "" : ", ") + st.text(0); }));
    }
    // A member listed again keeps the row, and so the role, it has.
    CVZ_TRY_STATUS(
        conn.execute("DELETE FROM project_members WHERE project_id = ?1 AND user_id != ?2 AND "
                     "user_id NOT IN (SELECT value FROM json_each(?3))",
                     project_id, s.user_id, dump_json(nlohmann::json(user_ids))));
    for (const int32_t user_id : user_ids) {
      // The caller's row is neither removed nor made: a caller who is no member, such as an
      // administrator, does not become one by being listed.
      if (user_id == s.user_id) continue;
      {
        auto st = conn.query("SELECT EXISTS(SELECT 1 FROM users WHERE id = ?1 AND deleted_at IS NULL)", user_id);
        if (!st.ok()) return std::move(st).error();
        CVZ_TRY_STATUS(st->expect_row());
        // An unknown or deleted user refuses the whole replacement, so the removals above are not
        // kept either.
        if (!st->boolean(0)) return CommandError::not_found("User not found.");
      }
      CVZ_TRY_STATUS(
          conn.execute("INSERT OR IGNORE INTO project_members (project_id, user_id, role) VALUES (?1, ?2, 'member')",
                       project_id, user_id));
    }
    // Checked after the removals and additions, on the rows as they now stand. If user 2 is the
    // only owner and user 1 sends just 3, no owner is left and the replacement is refused with the
    // owner's name. A caller who is an owner passes, as that row was never touched.
    if (!owners.empty()) {
      CVZ_TRY_ASSIGN(Statement st, conn.query("SELECT EXISTS(SELECT 1 FROM project_members pm JOIN users u ON "
                                              "u.id = pm.user_id WHERE pm.project_id = ?1 AND pm.role = 'owner' AND "
                                              "u.deleted_at IS NULL)",
                                              project_id));
      CVZ_TRY_STATUS(st.expect_row());
      if (!st.boolean(0))
        return CommandError::invalid("A project keeps its owner: keep " + owners + " among its members.");
    }
    nlohmann::json after = nlohmann::json::array();
    for (const int32_t id : user_ids) after.push_back(id);
    return audit_event(conn, s.user_id, project_id, "project_members", project_id, "update", before, after);
  });
}

}  // namespace corvane
