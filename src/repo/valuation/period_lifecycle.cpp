// Submitting, reopening and certifying payment applications. The checks that
// need no lock run first; the order rules run after the version lock, inside
// the transaction, so they see the state the move is applied to.
#include "repo/valuation/period_lifecycle.h"

#include <nlohmann/json.hpp>

#include "domain/valuation/lifecycle.h"
#include "repo/project_write.h"
#include "repo/valuation/inputs.h"
#include "repo/valuation/issued_figures.h"
#include "repo/valuation/payments.h"
#include "repo/valuation/reads.h"
#include "util/clock.h"
#include "util/error.h"
#include "util/numbers.h"
#include "util/stored_enum.h"
#include "util/text.h"

namespace corvane {
namespace {

struct PeriodState {
  int32_t id = 0;
  int32_t project_id = 0;
  int32_t no = 0;
  ApplicationStatus status = ApplicationStatus::Draft;
  bool imported = false;  // holds the stored values of a past certificate
};

Result<PeriodState> read_state(Connection& conn, int32_t period_id, int32_t project_id) {
  CVZ_TRY_ASSIGN(Statement st, conn.query("SELECT status, hist IS NOT NULL, no FROM periods WHERE id = ?1", period_id));
  CVZ_TRY_STATUS(st.expect_row());
  CVZ_TRY_ASSIGN(const ApplicationStatus status, checked_enum<ApplicationStatus>(st, 0));
  return PeriodState{period_id, project_id, st.int32(2), status, st.boolean(1)};
}

// The date of the move: the one given, else today. Reopening stores it only
// in the audit trail, but a bad one is refused all the same.
Result<std::string> settle_date(const std::optional<std::string>& on) {
  const std::string_view trimmed = on ? trim_ws(*on) : std::string_view();
  if (trimmed.empty()) return local_today().to_string();
  CVZ_TRY_ASSIGN(const Date d, parse_required_date(trimmed, "Date"));
  return d.to_string();
}

Status submit(Connection& conn, const PeriodState& p, const std::string& date) {
  CVZ_TRY_ASSIGN(const int64_t drafts, count_earlier_draft_periods(conn, p.project_id, p.no));
  if (drafts != 0) return CommandError::invalid("Submit the earlier applications first.");
  // Certification starts from the contractor's figures.
  CVZ_TRY_STATUS(conn.execute("UPDATE period_quantities SET appr_qty_s = sub_qty_s WHERE period_id = ?1", p.id));
  return conn.execute(
      "UPDATE periods SET status = 'submitted', submitted_at = ?2, mos_appr_c = mos_c, updated_at = ?3 "
      "WHERE id = ?1",
      p.id, date, now_timestamp());
}

// Back to draft; the certified quantities stay until the next submission
// overwrites them.
Status reopen_submitted(Connection& conn, const PeriodState& p) {
  if (p.imported) return CommandError::invalid("Imported certificates cannot be reopened as drafts.");
  return conn.execute(
      "UPDATE periods SET status = 'draft', submitted_at = NULL, mos_appr_c = NULL, updated_at = ?2 WHERE id = ?1",
      p.id, now_timestamp());
}

// Back to submitted; the payments and the paid amount are kept.
Status reopen_certified(Connection& conn, const Session& s, const PeriodState& p) {
  if (!s.is_admin) return CommandError::forbidden("Only an Administrator can reopen a certified application.");
  CVZ_TRY_ASSIGN(const int64_t later, count_later_certified_periods(conn, p.project_id, p.no));
  if (later != 0) return CommandError::invalid("A later certificate exists. Reopen that one first.");
  // Reopened, it is valued at today's rates and terms again until certified anew.
  CVZ_TRY_STATUS(conn.execute("UPDATE period_quantities SET cert_rate_s = NULL WHERE period_id = ?1", p.id));
  CVZ_TRY_STATUS(forget_issued_figures(conn, p.id));
  return conn.execute(
      "UPDATE periods SET status = 'submitted', certified_at = NULL, paid_at = NULL, updated_at = ?2 WHERE id = ?1",
      p.id, now_timestamp());
}

// The number of the first live application before `no` that is not yet
// certified or paid.
Result<std::optional<int32_t>> earliest_uncertified_before(Connection& conn, int32_t project_id, int32_t no) {
  CVZ_TRY_ASSIGN(Statement st, conn.query("SELECT MIN(no) FROM periods WHERE project_id = ?1 AND no < ?2 "
                                          "AND status IN ('draft', 'submitted') AND deleted_at IS NULL",
                                          project_id, no));
  CVZ_TRY_STATUS(st.expect_row());
  return st.opt_int32(0);
}

// A certificate reissued after a reopen may already be covered by the
// payments kept through the reopen, so the paid status is settled at once.
// Without live payments there is nothing to settle; skipping the refresh
// then keeps certifying open to users who may not read the project's terms.
Status certify(Connection& conn, const Session& s, const PeriodState& p, const std::string& date) {
  // Certificates follow each other in number order: certified before an
  // earlier one, a certificate would count the earlier one's work again.
  CVZ_TRY_ASSIGN(const std::optional<int32_t> earlier, earliest_uncertified_before(conn, p.project_id, p.no));
  if (earlier) return CommandError::invalid("Certify application " + std::to_string(*earlier) + " first.");
  // The certificate keeps the rates it is issued at; items no longer live are
  // not counted now and gain no rate.
  CVZ_TRY_STATUS(conn.execute(
      "UPDATE period_quantities SET cert_rate_s = (SELECT rate_s FROM boq_items WHERE id = boq_item_id) "
      "WHERE period_id = ?1 AND boq_item_id IN (SELECT i.id FROM boq_items i JOIN bills b ON b.id = i.bill_id "
      "WHERE i.deleted_at IS NULL AND b.deleted_at IS NULL)",
      p.id));
  CVZ_TRY_STATUS(forget_issued_figures(conn, p.id));
  CVZ_TRY_STATUS(
      conn.execute("UPDATE periods SET status = 'certified', certified_at = ?2, updated_at = ?3 WHERE id = ?1", p.id,
                   date, now_timestamp()));
  // Its lines and rows as issued today: later changes to the BoQ or the terms leave them.
  CVZ_TRY_STATUS(keep_issued_certificates(conn, p.project_id));
  CVZ_TRY_ASSIGN(Statement st, conn.query("SELECT EXISTS (SELECT 1 FROM period_payments "
                                          "WHERE period_id = ?1 AND deleted_at IS NULL)",
                                          p.id));
  CVZ_TRY_STATUS(st.expect_row());
  if (!st.boolean(0)) return {};
  return refresh_payment_status(conn, s, p.project_id, p.id);
}

Status apply_move(Connection& conn, const Session& s, const PeriodState& p, const CodeText<PeriodAction>& action,
                  const std::string& date) {
  const std::optional<PeriodAction> known = action.value();
  const PeriodTransition* move = known ? find_transition(kPeriodLifecycle, p.status, *known) : nullptr;
  if (!move)
    return CommandError::invalid("Cannot " + quoted_input(action) + " an application that is " +
                                 std::string(enum_text(p.status)) + ".");
  switch (move->action) {
    case PeriodAction::Submit: return submit(conn, p, date);
    case PeriodAction::Certify: return certify(conn, s, p, date);
    case PeriodAction::Reopen:
      return move->to == ApplicationStatus::Draft ? reopen_submitted(conn, p) : reopen_certified(conn, s, p);
  }
  return {};
}

Result<int64_t> count(Connection& conn, const char* sql, int32_t project_id, int32_t no) {
  CVZ_TRY_ASSIGN(Statement st, conn.query(sql, project_id, no));
  CVZ_TRY_STATUS(st.expect_row());
  return st.int64(0);
}

}  // namespace

Result<int64_t> count_later_certified_periods(Connection& conn, int32_t project_id, int32_t no) {
  return count(conn,
               "SELECT COUNT(*) FROM periods WHERE project_id = ?1 AND no > ?2 AND status IN ('certified', 'paid') "
               "AND deleted_at IS NULL",
               project_id, no);
}

Result<int64_t> count_earlier_draft_periods(Connection& conn, int32_t project_id, int32_t no) {
  return count(conn,
               "SELECT COUNT(*) FROM periods WHERE project_id = ?1 AND no < ?2 AND status = 'draft' "
               "AND deleted_at IS NULL",
               project_id, no);
}

Result<int32_t> change_period_status(Connection& conn, const Session& s, int32_t period_id, int32_t version,
                                     const CodeText<PeriodAction>& action, const std::optional<std::string>& on) {
  CVZ_TRY_ASSIGN(const int32_t project_id, find_period_project(conn, period_id));
  CVZ_TRY_STATUS(require_module_access(conn, s, WindowKey::PaymentApplications, Access::Write, true, project_id));
  CVZ_TRY_ASSIGN(const PeriodState p, read_state(conn, period_id, project_id));
  CVZ_TRY_ASSIGN(const std::string date, settle_date(on));

  return with_project_write(conn, project_id, version, [&](ProjectWrite& w) -> Status {
    CVZ_TRY_STATUS(apply_move(conn, s, p, action, date));
    return w.audit(s, "period", period_id, action, nlohmann::json{{"status", std::string(enum_text(p.status))}},
                   nlohmann::json{{"date", date}});
  });
}

}  // namespace corvane
