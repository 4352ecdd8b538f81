/*
 * Saves and deletes payments to subcontractors and derives from them whether a certificate is
 * certified or paid. save_sc_payment checks the input by kind: an interim payment needs a fitting
 * certificate, a retention release must fit what is held, an advance needs neither. The change
 * itself runs inside with_project_write in a fixed order: payment row,
 * refresh_sc_cert_paid_status, audit event. The refresh recomputes from stored rows, so it has to
 * come after the row has changed.
 */
#include "repo/subcontract/payments.h"

#include <optional>
#include <string>

#include "app/module_keys.h"
#include "repo/common/checks.h"
#include "repo/common/soft_delete.h"
#include "repo/project_write.h"
#include "repo/subcontract/certificates.h"
#include "repo/subcontract/lookup.h"
#include "repo/subcontract/rows.h"
#include "repo/subcontract/valuation.h"
#include "util/clock.h"
#include "util/error.h"
#include "util/numbers.h"
#include "util/ulid.h"

namespace corvane {
namespace {

constexpr const char* kPaymentNotFound = "Payment not found.";

// The certificate an interim payment is for: live, of this subcontract, and
// certified or paid.
Status check_interim_certificate(Connection& conn, int32_t subcontract_id, const std::optional<int32_t>& cert_id) {
  if (!cert_id) return CommandError::invalid("Choose the certificate this payment is for.");
  CVZ_TRY_ASSIGN(const int32_t owner, lookup_sc_cert_subcontract(conn, *cert_id));
  // A certificate of another subcontract is answered as if it did not exist.
  if (owner != subcontract_id) return CommandError::not_found(kCertificateNotFound);
  CVZ_TRY_ASSIGN(Statement st, conn.query("SELECT status FROM sc_certificates WHERE id = ?1", *cert_id));
  CVZ_TRY_STATUS(st.expect_row());
  // Paid has to be accepted too: a payment that brought its certificate to paid could otherwise no
  // longer be edited.
  if (st.text_view(0) != "certified" && st.text_view(0) != "paid")
    return CommandError::invalid("Payments are made against certified certificates.");
  return {};
}

// A release may take what is held, plus what the edited release itself took.
Status check_retention_release(Connection& conn, int32_t subcontract_id, const Decimal& amount,
                               const Decimal& own_release) {
  CVZ_TRY_ASSIGN(const ScValuationInputs in, load_sc_valuation_inputs(conn, subcontract_id));
  CVZ_TRY_ASSIGN(const std::vector<ScCertValuation> values, value_sc_certificates(conn, in));
  // For a new release own_release is zero. When 300 is still held and a stored release of 200 is
  // being edited, up to 500 may be entered, since the held figure already lacks those 200.
  const Decimal available = sc_retention_held(in, values) + own_release;
  if (amount > available) return CommandError::invalid("Only " + format_money(available) + " of retention is held.");
  return {};
}

}  // namespace

Result<int32_t> save_sc_payment(Connection& conn, const Session& s, int32_t subcontract_id, int32_t version,
                                const ScPayment& payment) {
  CVZ_TRY_ASSIGN(const int32_t project_id, lookup_subcontract_project(conn, subcontract_id));
  CVZ_TRY_STATUS(require_module_access(conn, s, WindowKey::Subcontractors, Access::Write, true, project_id));
  const std::string& kind = payment.kind;
  // Unknown kinds stop here, so below, whatever is neither interim nor retention can be taken as
  // an advance.
  if (!payment.kind.value())
    return CommandError::invalid("A payment is an advance, an interim payment or a retention release.");
  CVZ_TRY_ASSIGN(const Decimal amount, parse_number_input(payment.amount, "Amount"));
  if (amount <= Decimal()) return CommandError::invalid("The amount must be above zero.");
  CVZ_TRY_ASSIGN(const Date date, parse_required_date(payment.date, "Payment date"));

  // An edit names a live payment of this subcontract; its stored release, if
  // it is one, goes back into what may be released.
  Decimal own_release;
  if (payment.id) {
    CVZ_TRY_ASSIGN(Statement st, conn.query("SELECT type, amount_c FROM sc_payments WHERE id = ?1 AND "
                                            "subcontract_id = ?2 AND deleted_at IS NULL",
                                            *payment.id, subcontract_id));
    CVZ_TRY_ASSIGN(const bool found, st.step());
    if (!found) return CommandError::not_found(kPaymentNotFound);
    // The stored type decides, not the new one: an advance being turned into a release took
    // nothing from the retention, so its old amount adds nothing to what is available.
    if (st.text_view(0) == "retention") own_release = money_from_cents(st.int64(1));
  }
  // Filled for interim payments alone. A certificate sent along with another kind is dropped, and
  // editing an interim payment into an advance clears its stored link, after which the refresh no
  // longer counts it for that certificate.
  std::optional<int32_t> cert_id;
  if (kind == "interim") {
    CVZ_TRY_STATUS(check_interim_certificate(conn, subcontract_id, payment.cert_id));
    cert_id = payment.cert_id;
  } else if (kind == "retention") {
    CVZ_TRY_STATUS(check_retention_release(conn, subcontract_id, amount, own_release));
  }

  return with_project_write(conn, project_id, version, [&](ProjectWrite& w) -> Result<int32_t> {
    CVZ_TRY_ASSIGN(const int64_t amount_c, scale_money_or_error(amount, "Amount"));
    int32_t id = 0;
    if (payment.id) {
      CVZ_TRY_STATUS(
          conn.execute("UPDATE sc_payments SET type = ?2, date = ?3, amount_c = ?4, cert_id = ?5, ref = ?6 "
                       "WHERE id = ?1 AND subcontract_id = ?7",
                       *payment.id, kind, date.to_string(), amount_c, cert_id, payment.reference, subcontract_id));
      id = *payment.id;
    } else {
      CVZ_TRY_STATUS(conn.execute(
          "INSERT INTO sc_payments (uuid, subcontract_id, type, date, amount_c, cert_id, ref, "
          "created_at) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8)",
          new_ulid(), subcontract_id, kind, date.to_string(), amount_c, cert_id, payment.reference, now_timestamp()));
      // Taken before the audit event is written, as a later insert would replace the last rowid.
      id = static_cast<int32_t>(conn.last_insert_rowid());
    }
    CVZ_TRY_STATUS(refresh_sc_cert_paid_status(conn, subcontract_id));
    CVZ_TRY_STATUS(w.audit(s, "sc_payment", id, "save", std::nullopt, sc_payment_to_value(payment)));
    return id;
  });
}

Status delete_sc_payment(Connection& conn, const Session& s, int32_t payment_id, int32_t version) {
  int32_t subcontract_id = 0;
  // Also stores the subcontract's id in the outer variable: the refresh needs it, while the Result
  // carries just the project.
  auto lookup = [&]() -> Result<int32_t> {
    CVZ_TRY_ASSIGN(Statement st, conn.query("SELECT subcontract_id FROM sc_payments WHERE id = ?1 AND deleted_at IS "
                                            "NULL",
                                            payment_id));
    CVZ_TRY_ASSIGN(const bool found, st.step());
    if (!found) return CommandError::not_found(kPaymentNotFound);
    subcontract_id = st.int32(0);
    return lookup_subcontract_project(conn, subcontract_id);
  };
  CVZ_TRY_ASSIGN(const int32_t project_id,
                 record_project_for(conn, s, WindowKey::Subcontractors, Access::Write, lookup(), kPaymentNotFound));
  CVZ_TRY_STATUS(with_project_write(conn, project_id, version, [&](ProjectWrite& w) -> Status {
    CVZ_TRY_STATUS(mark_deleted(conn, DeletedTable::ScPayments, payment_id, now_timestamp()));
    // Runs after the soft delete so that the removed payment no longer counts. With 1000 due and
    // payments of 600 and 400, deleting the 400 takes the certificate from paid back to certified.
    CVZ_TRY_STATUS(refresh_sc_cert_paid_status(conn, subcontract_id));
    return w.audit(s, "sc_payment", payment_id, "delete");
  }));
  return {};
}

Status refresh_sc_cert_paid_status(Connection& conn, int32_t subcontract_id) {
  CVZ_TRY_ASSIGN(const ScValuationInputs in, load_sc_valuation_inputs(conn, subcontract_id));
  CVZ_TRY_ASSIGN(const std::vector<ScCertValuation> values, value_sc_certificates(conn, in));
  // Certificates and valuations are paired by index, so values must hold one entry per certificate
  // in the order of in.certificates.
  for (size_t i = 0; i < in.certificates.size(); ++i) {
    const ScValuationCert& cert = in.certificates[i];
    // Certificates in any other status are left alone; this function moves them neither into nor
    // out of the certified and paid pair.
    if (cert.status != "certified" && cert.status != "paid") continue;
    const Decimal paid = sc_interim_paid(in, cert.id);
    const Decimal& due = values[i].due;
    // With 1000 due, 999.99 paid leaves it certified and 1000 makes it paid. The test for a due
    // above zero matters when nothing is due: paid 0 against due 0 would otherwise read as paid.
    const char* status = (due > Decimal() && paid >= due) ? "paid" : "certified";
    // Rows already right are not written, so a second run without other changes updates nothing.
    if (cert.status == status) continue;
    CVZ_TRY_STATUS(conn.execute("UPDATE sc_certificates SET status = ?2 WHERE id = ?1", cert.id, std::string(status)));
  }
  return {};
}

}  // namespace corvane
