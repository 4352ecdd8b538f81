/*
 * Proposes, checks, saves and deletes the terms of a subcontract. A save first turns the input
 * into its stored form, with amounts in cents and percentages as scaled integers, and opens the
 * project write only if every check passes. Insert and update share that stored form and the
 * message for a duplicate reference. An update also refreshes the paid status of certificates,
 * because their amounts due depend on the terms.
 */
#include "repo/subcontract/terms.h"

#include <algorithm>
#include <optional>
#include <string>

#include "app/module_keys.h"
#include "repo/common/checks.h"
#include "repo/common/soft_delete.h"
#include "repo/project_write.h"
#include "repo/subcontract/lookup.h"
#include "repo/subcontract/payments.h"
#include "util/clock.h"
#include "util/error.h"
#include "util/numbers.h"
#include "util/sqlite_unique.h"
#include "util/text.h"
#include "util/ulid.h"

namespace corvane {
namespace {

// Given to execute_unique by both the insert and the update, so a clash reads the same either way.
constexpr const char* kReferenceTaken = "That subcontract reference is already used in this project.";

// The stored form of a subcontract's terms, checked.
struct StoredTerms {
  std::string reference;
  // In cents; empty when no value was given, and the valuation then uses the sum of the lines.
  std::optional<int64_t> value_c;
  // The save binds these by index, so this order, the table in check_terms and both SQL statements
  // must change together.
  int64_t pct[6] = {};  // retention, limit, advance, recovery, VAT, materials on site
};

// Only reads and converts, returning the first failure; nothing is written here.
Result<StoredTerms> check_terms(Connection& conn, const SubcontractInput& in) {
  StoredTerms t;
  t.reference = std::string(trim_ws(in.reference));
  // Tested after trimming, so a reference of white space alone is refused too.
  if (t.reference.empty()) return CommandError::invalid("Subcontract reference is required.");
  CVZ_TRY_STATUS(check_max_length(t.reference, kMaxLineText, "Subcontract reference"));
  // The package is stored as sent, white space around it included.
  CVZ_TRY_STATUS(check_whole_line(in.package, "Package"));
  CVZ_TRY_STATUS(check_max_length(in.package, kMaxLineText, "Package"));
  // A status without a value stops here, before the save would bind it.
  if (!in.status.value()) return CommandError::invalid("Status is active or closed.");
  {
    // This runs on updates too: a subcontract whose subcontractor has since been deleted can be
    // saved only after a live one is chosen.
    CVZ_TRY_ASSIGN(Statement st, conn.query("SELECT EXISTS(SELECT 1 FROM subcontractors WHERE id = ?1 "
                                            "AND deleted_at IS NULL)",
                                            in.subcontractor_id));
    CVZ_TRY_STATUS(st.expect_row());
    if (!st.boolean(0))
      return CommandError::invalid(
          "Choose a subcontractor from the pool. Subcontractors are added in the Directory tab.");
  }
  // Blank text means no value and is stored as null. A typed 0 is a value: the subcontract is then
  // worth zero and does not follow its lines. An input of 1250.50 is stored as 125050.
  if (in.value && !trim_ws(*in.value).empty()) {
    CVZ_TRY_ASSIGN(const Decimal value, parse_number_input(trim_ws(*in.value), "Value"));
    CVZ_TRY_ASSIGN(t.value_c, scale_money_or_error(value, "Value"));
  }
  const std::pair<const std::string*, const char*> pcts[6] = {
      {&in.retention_pct, "Retention"},
      {&in.retention_limit_pct, "Retention limit"},
      {&in.advance_pct, "Advance"},
      {&in.recovery_pct, "Recovery"},
      {&in.vat_pct, "VAT"},
      {&in.mos_pct, "Materials on site"},
  };
  // Each name is used in the error text, so the user learns which of the six percentages was
  // refused.
  for (size_t i = 0; i < 6; ++i) {
    CVZ_TRY_ASSIGN(t.pct[i], parse_percent(*pcts[i].first, pcts[i].second));
  }
  // Paid thirty days before the certificate is a typing slip.
  if (in.pay_days < 0) return CommandError::invalid("Pay days cannot be negative.");
  return t;
}

}  // namespace

Result<SubcontractInput> build_subcontract_defaults(Connection& conn, const Session& s, int32_t project_id) {
  CVZ_TRY_STATUS(require_module_access(conn, s, WindowKey::Subcontractors, Access::Read, true, project_id));
  int64_t count = 0;
  {
    // Deleted subcontracts are counted as well, so a deletion does not move the proposed number
    // back.
    CVZ_TRY_ASSIGN(Statement st, conn.query("SELECT COUNT(*) FROM subcontracts WHERE project_id = ?1", project_id));
    CVZ_TRY_STATUS(st.expect_row());
    count = st.int64(0);
  }
  // A project without a settings row fails at expect_row, and no proposal is made.
  CVZ_TRY_ASSIGN(Statement st, conn.query("SELECT retention_pct_s, retention_limit_pct_s, advance_pct_s, "
                                          "recovery_pct_s, vat_pct_s, mos_pct_s, pay_days FROM project_settings "
                                          "WHERE project_id = ?1",
                                          project_id));
  CVZ_TRY_STATUS(st.expect_row());
  std::string number = std::to_string(count + 1);
  // With 7 subcontracts counted, the proposal is SC-008; with 1000 it is SC-1001. The size test
  // also keeps the unsigned subtraction from wrapping for longer numbers. Nothing is reserved:
  // uniqueness is decided at the save.
  if (number.size() < 3) number.insert(0, 3 - number.size(), '0');
  SubcontractInput p;
  p.subcontractor_id = 0;
  p.reference = "SC-" + number;
  p.retention_pct = read_pct_text(st, 0);
  p.retention_limit_pct = read_pct_text(st, 1);
  p.advance_pct = read_pct_text(st, 2);
  p.recovery_pct = read_pct_text(st, 3);
  p.vat_pct = read_pct_text(st, 4);
  p.mos_pct = read_pct_text(st, 5);
  // The proposal is capped at 60 days, so a project setting of 90 gives 60. The cap does not bind
  // the save, where check_terms sets no upper limit. Taking the minimum before the cast keeps
  // large stored numbers from overflowing int32_t.
  p.pay_days = static_cast<int32_t>(std::min<int64_t>(st.int64(6), 60));
  p.status = SubcontractStatus::Active;
  return p;
}

Result<int32_t> upsert_subcontract(Connection& conn, const Session& s, int32_t project_id, int32_t expected_version,
                                   const SubcontractInput& input) {
  CVZ_TRY_STATUS(require_module_access(conn, s, WindowKey::Subcontractors, Access::Write, true, project_id));
  // Checked before the project write opens, so refused input starts no write.
  CVZ_TRY_ASSIGN(const StoredTerms t, check_terms(conn, input));
  return with_project_write(conn, project_id, expected_version, [&](ProjectWrite& w) -> Result<int32_t> {
    const std::string now = now_timestamp();
    int32_t id = 0;
    if (input.id) {
      CVZ_TRY_ASSIGN(const int32_t owner, lookup_subcontract_project(conn, *input.id));
      // Access was checked for project_id only. An id from another project is answered as not
      // found, which keeps the caller from changing a subcontract outside that project.
      if (owner != project_id) return CommandError::not_found(kSubcontractNotFound);
      // Pay days are bound between the VAT and materials percentages, as placeholder 11, so the
      // arguments do not simply follow the pct array. The project, uuid and creation time are left
      // as they were.
      CVZ_TRY_STATUS(execute_unique(
          conn, kReferenceTaken,
          "UPDATE subcontracts SET subcontractor_id = ?2, ref = ?3, package = ?4, value_c = ?5, retention_pct_s = ?6, "
          "retention_limit_pct_s = ?7, advance_pct_s = ?8, recovery_pct_s = ?9, vat_pct_s = ?10, pay_days = ?11, "
          "mos_pct_s = ?12, status = ?13, updated_at = ?14 WHERE id = ?1",
          *input.id, input.subcontractor_id, t.reference, input.package, t.value_c, t.pct[0], t.pct[1], t.pct[2],
          t.pct[3], t.pct[4], input.pay_days, t.pct[5], input.status, now));
      id = *input.id;
      // New terms move the amounts due of certified certificates.
      CVZ_TRY_STATUS(refresh_sc_cert_paid_status(conn, id));
    } else {
      // Placeholder 15 is used twice, so a new row starts with equal creation and update times.
      CVZ_TRY_STATUS(execute_unique(
          conn, kReferenceTaken,
          "INSERT INTO subcontracts (uuid, project_id, subcontractor_id, ref, package, value_c, retention_pct_s, "
          "retention_limit_pct_s, advance_pct_s, recovery_pct_s, vat_pct_s, pay_days, mos_pct_s, status, created_at, "
          "updated_at) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12, ?13, ?14, ?15, ?15)",
          new_ulid(), project_id, input.subcontractor_id, t.reference, input.package, t.value_c, t.pct[0], t.pct[1],
          t.pct[2], t.pct[3], t.pct[4], input.pay_days, t.pct[5], input.status, now));
      // Read before the audit call, since a further insert on this connection would replace the
      // last row id.
      id = static_cast<int32_t>(conn.last_insert_rowid());
    }
    // The event holds the input as sent, not the stored form: a reference typed with spaces around
    // it appears untrimmed here.
    CVZ_TRY_STATUS(
        w.audit(s, "subcontract", id, input.id ? "update" : "create", std::nullopt, subcontract_input_to_value(input)));
    return id;
  });
}

Status delete_subcontract(Connection& conn, const Session& s, int32_t subcontract_id, int32_t version) {
  // The project comes from the subcontract itself, so write access is checked against the project
  // that owns it.
  CVZ_TRY_ASSIGN(const int32_t project_id,
                 record_project_for(conn, s, WindowKey::Subcontractors, Access::Write,
                                    lookup_subcontract_project(conn, subcontract_id), kSubcontractNotFound));
  {
    // A live certificate in any status blocks the deletion; deleted certificates do not.
    CVZ_TRY_ASSIGN(Statement st, conn.query("SELECT EXISTS(SELECT 1 FROM sc_certificates WHERE subcontract_id = ?1 "
                                            "AND deleted_at IS NULL)",
                                            subcontract_id));
    CVZ_TRY_STATUS(st.expect_row());
    if (st.boolean(0))
      return CommandError::invalid("This subcontract has certificates. Close it instead of deleting it.");
  }
  CVZ_TRY_STATUS(with_project_write(conn, project_id, version, [&](ProjectWrite& w) -> Status {
    // The deletion mark and its audit event belong to the same project write, and a failure of
    // either is returned to the caller.
    CVZ_TRY_STATUS(mark_deleted(conn, DeletedTable::Subcontracts, subcontract_id, now_timestamp()));
    return w.audit(s, "subcontract", subcontract_id, "delete");
  }));
  return {};
}

}  // namespace corvane
