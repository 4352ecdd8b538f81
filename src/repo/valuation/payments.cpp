// Recording and withdrawing payments. A payment is never edited; the paid
// amount and status of its application are recomputed from the live
// payments inside the same transaction as the change.
#include "repo/valuation/payments.h"

#include <nlohmann/json.hpp>

#include "domain/valuation/issued.h"
#include "domain/valuation/ledger.h"
#include "domain/valuation/valuation.h"
#include "repo/common/checks.h"
#include "repo/common/rows.h"
#include "repo/common/soft_delete.h"
#include "repo/project_write.h"
#include "repo/valuation/inputs.h"
#include "util/clock.h"
#include "util/error.h"
#include "util/numbers.h"
#include "util/stored_enum.h"
#include "util/text.h"
#include "util/ulid.h"

namespace corvane {
namespace {

// Listing payments asks for read access to the applications, while recording or removing one asks
// for write access to the payment log.
constexpr WindowKey kReadModule = WindowKey::PaymentApplications;
constexpr WindowKey kWriteModule = WindowKey::PaymentLog;

struct CertificateDue {
  ApplicationStatus status;
  Decimal amount;
};

// The amount due of an application: J of its certificate on the certified
// side, as the views show it (as issued, once certified).
Result<CertificateDue> amount_due(ValuationInputs in, int32_t period_id) {
  // The position found in the rows is used again for the valuation's lines, so both must keep the
  // same order. The status is copied out first because the inputs are moved into the valuation,
  // after which the rows here can no longer be read.
  for (size_t k = 0; k < in.rows.size(); ++k) {
    if (in.rows[k].id != period_id) continue;
    const ApplicationStatus status = in.rows[k].status;
    return CertificateDue{status, PreparedValuation(std::move(in)).lines[k].certified.amount_due};
  }
  return CommandError::not_found("Payment application not found.");
}

}  // namespace

Result<std::vector<Payment>> load_payments(Connection& conn, const Session& s, int32_t project_id) {
  CVZ_TRY_STATUS(require_module_access(conn, s, kReadModule, Access::Read, true, project_id));
  // Both deletion marks are tested, so a live payment of a deleted application is not listed. The
  // id settles the order of payments with the same date.
  CVZ_TRY_ASSIGN(Statement st,
                 conn.query("SELECT pp.id, pp.period_id, pp.date, pp.amount_c, pp.reference, p.status, p.issued, "
                            "r.currency FROM period_payments pp JOIN periods p ON p.id = pp.period_id "
                            "JOIN projects r ON r.id = p.project_id WHERE p.project_id = ?1 "
                            "AND pp.deleted_at IS NULL AND p.deleted_at IS NULL ORDER BY pp.date, pp.id",
                            project_id));
  std::vector<Payment> out;
  CVZ_TRY_STATUS(for_each_row(st, [&]() -> Status {
    // A payment is money against its certificate, so it takes the currency
    // the certificate was issued in.
    CVZ_TRY_ASSIGN(const ApplicationStatus status, checked_enum<ApplicationStatus>(st, 5));
    out.push_back({st.int32(0), st.int32(1), st.text(2), format_cents(st.int64(3)), st.text(4),
                   stored_application_currency(status, st.opt_text(6), st.text(7))});
    return {};
  }));
  return out;
}

Status record_payment(Connection& conn, const Session& s, int32_t period_id, int32_t version, const std::string& date,
                      const std::string& amount, const std::string& reference) {
  CVZ_TRY_ASSIGN(const int32_t project_id, find_period_project(conn, period_id));
  CVZ_TRY_STATUS(require_module_access(conn, s, kWriteModule, Access::Write, true, project_id));
  {
    // A paid application passes this test as well as a certified one, so a further payment can be
    // added after the due amount is covered.
    CVZ_TRY_ASSIGN(Statement st, conn.query("SELECT status FROM periods WHERE id = ?1", period_id));
    CVZ_TRY_STATUS(st.expect_row());
    CVZ_TRY_ASSIGN(const ApplicationStatus status, checked_enum<ApplicationStatus>(st, 0));
    if (!is_certified_or_paid(status))
      return CommandError::invalid("Payments are recorded against certified applications.");
  }
  // The date, amount and reference are checked before the project write starts, so bad input
  // returns with nothing inserted.
  CVZ_TRY_ASSIGN(const Date on, parse_required_date(date, "Payment date"));
  CVZ_TRY_ASSIGN(const Decimal value, parse_number_input(amount, "Amount"));
  if (!(value > Decimal())) return CommandError::invalid("The amount must be more than zero.");
  CVZ_TRY_STATUS(check_max_length(trim_ws(reference), kMaxLineText, "Reference"));

  CVZ_TRY_STATUS(with_project_write(conn, project_id, version, [&](ProjectWrite& w) -> Status {
    CVZ_TRY_ASSIGN(const int64_t amount_c, scale_money_or_error(value, "Amount"));
    CVZ_TRY_STATUS(
        conn.execute("INSERT INTO period_payments (uuid, period_id, date, amount_c, reference, created_at) "
                     "VALUES (?1, ?2, ?3, ?4, ?5, ?6)",
                     new_ulid(), period_id, on.to_string(), amount_c, trim_ws_copy(reference), now_timestamp()));
    // Must follow the insert: the refresh sums the stored rows and would otherwise miss this
    // payment.
    CVZ_TRY_STATUS(refresh_payment_status(conn, s, project_id, period_id));
    // The payment's own id stays out of the trail: the application is the entity.
    return w.audit(s, "payment", period_id, "add", std::nullopt,
                   nlohmann::json{{"amount", format_money(value)}, {"date", on.to_string()}});
  }));
  return {};
}

Status remove_payment(Connection& conn, const Session& s, int32_t payment_id, int32_t version) {
  // Filled by the lookup below as a side effect, so one query yields both the application and its
  // project. It is used only after the lookup has succeeded.
  int32_t period_id = 0;
  auto lookup = [&]() -> Result<int32_t> {
    CVZ_TRY_ASSIGN(Statement st, conn.query("SELECT pp.period_id, p.project_id FROM period_payments pp "
                                            "JOIN periods p ON p.id = pp.period_id "
                                            "WHERE pp.id = ?1 AND pp.deleted_at IS NULL",
                                            payment_id));
    CVZ_TRY_ASSIGN(const bool row, st.step());
    // A payment already removed is filtered out by the query, so removing it twice gives this
    // error the second time.
    if (!row) return CommandError::not_found("Payment not found.");
    period_id = st.int32(0);
    return st.int32(1);
  };
  CVZ_TRY_ASSIGN(const int32_t project_id,
                 record_project_for(conn, s, kWriteModule, Access::Write, lookup(), "Payment not found."));

  CVZ_TRY_STATUS(with_project_write(conn, project_id, version, [&](ProjectWrite& w) -> Status {
    // Marked before the refresh, whose sum skips deleted rows; in the other order the removed
    // amount would still count as paid.
    CVZ_TRY_STATUS(mark_deleted(conn, DeletedTable::PeriodPayments, payment_id, now_timestamp()));
    CVZ_TRY_STATUS(refresh_payment_status(conn, s, project_id, period_id));
    // The payment's id is given where an addition passes nothing, and the application is again the
    // entity.
    return w.audit(s, "payment", period_id, "delete", nlohmann::json{{"payment", payment_id}});
  }));
  return {};
}

Status refresh_payment_status(Connection& conn, const Session& s, int32_t project_id, int32_t period_id) {
  // The amount due is valued afresh on the caller's connection, so changes already made in its
  // transaction count.
  CVZ_TRY_ASSIGN(ValuationInputs in, load_valuation_inputs(conn, s, project_id));
  CVZ_TRY_ASSIGN(const CertificateDue owed, amount_due(std::move(in), period_id));
  const Decimal& due = owed.amount;
  const ApplicationStatus status = owed.status;

  int64_t paid_c = 0;
  std::optional<std::string> latest;
  {
    // An aggregate without grouping returns one row even when no payment is left. The sum is then
    // NULL, turned into 0 here, and the latest date stays NULL, hence the optional text.
    CVZ_TRY_ASSIGN(Statement st, conn.query("SELECT COALESCE(SUM(amount_c), 0), MAX(date) FROM period_payments "
                                            "WHERE period_id = ?1 AND deleted_at IS NULL",
                                            period_id));
    CVZ_TRY_STATUS(st.expect_row());
    paid_c = st.int64(0);
    latest = st.opt_text(1);
  }
  // With 1000.00 due, a payment of 600.00 leaves the application certified; another of 400.00
  // makes the sum equal to the due amount, which is enough to mark it paid, dated by the latest
  // payment. The test for a due amount above zero keeps a certificate of nothing from turning paid
  // on a sum of 0.
  const Decimal paid = money_from_cents(paid_c);
  // The update leaves updated_at alone: the payments moved, not the application.
  if (paid >= due && due > Decimal() && status == ApplicationStatus::Certified)
    return conn.execute("UPDATE periods SET status = 'paid', paid_at = ?2, paid_amount_c = ?3 WHERE id = ?1", period_id,
                        latest, paid_c);
  // Removing the 400.00 again leaves 600.00 against 1000.00, so the application returns to
  // certified and loses its paid date. The same happens when the due amount itself rises above
  // what was paid.
  if (paid < due && status == ApplicationStatus::Paid)
    return conn.execute("UPDATE periods SET status = 'certified', paid_at = NULL, paid_amount_c = ?2 WHERE id = ?1",
                        period_id, paid_c);
  // The status holds in the remaining cases, such as a certified application still short or a paid
  // one still covered, so only the sum is written. A further payment on a paid application
  // therefore leaves its paid date as it was.
  return conn.execute("UPDATE periods SET paid_amount_c = ?2 WHERE id = ?1", period_id, paid_c);
}

}  // namespace corvane
