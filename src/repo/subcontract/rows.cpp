/*
 * Derives the displayed figures of subcontracts from their stored terms, lines, certificates and
 * payments. The valuation inputs are loaded first, then one valuation is made per certificate, and
 * row_from turns the two into a formatted summary. The inputs and valuations are parallel lists:
 * values[i] belongs to in.certificates[i], and the certificates run in ascending number, so walks
 * from the back meet the latest first. The detail read makes both lists once and shares them
 * between the certificate rows and the summary, while the list read repeats the work for each
 * subcontract.
 */
#include "repo/subcontract/rows.h"

#include <algorithm>
#include <string>

#include "app/module_keys.h"
#include "domain/subcontract/valuation.h"
#include "repo/common/rows.h"
#include "repo/subcontract/lines.h"
#include "repo/subcontract/lookup.h"
#include "repo/subcontract/valuation.h"
#include "util/clock.h"
#include "util/error.h"
#include "util/numbers.h"
#include "util/stored_enum.h"

namespace corvane {
namespace {

// Adds the amounts unrounded and ignores any certificate link; callers round the final figure.
Decimal paid_of_kind(const ScValuationInputs& in, std::string_view kind) {
  Decimal sum;
  for (const auto& p : in.payments) {
    if (p.kind == kind) sum += p.amount;
  }
  return sum;
}

// Certificates in any other status count neither towards the certified total nor towards the
// retention held.
bool settled(const std::string& status) { return status == "certified" || status == "paid"; }

// The summary from inputs and valuations the caller has already made, so a
// caller that shows the certificates too values each of them once.
Result<SubcontractRow> row_from(Connection& conn, int32_t subcontract_id, const ScValuationInputs& in,
                                const std::vector<ScCertValuation>& values) {
  SubcontractRow row;
  row.id = subcontract_id;
  int64_t pay_days = 0;
  {
    // The inner join makes a missing subcontractor row fail at expect_row. Neither table is
    // filtered on deletion, so a subcontract stays readable after its subcontractor is deleted.
    CVZ_TRY_ASSIGN(Statement st, conn.query("SELECT sc.ref, sc.package, sc.subcontractor_id, x.name, sc.status, "
                                            "sc.pay_days FROM subcontracts sc JOIN subcontractors x "
                                            "ON x.id = sc.subcontractor_id WHERE sc.id = ?1",
                                            subcontract_id));
    CVZ_TRY_STATUS(st.expect_row());
    row.reference = st.text(0);
    row.package = st.text(1);
    row.subcontractor_id = st.int32(2);
    row.subcontractor = st.text(3);
    CVZ_TRY_ASSIGN(row.status, checked_enum<SubcontractStatus>(st, 4));
    // A negative stored period counts as zero, so a payment never falls due before its base date.
    pay_days = std::max<int64_t>(0, st.int64(5));
  }
  // Kept apart from in.value, which is the stored contract value if there is one. Without one,
  // both figures are the same rounded sum of the lines.
  const Decimal lines_value = round2(sum_sc_line_amounts(in.lines));

  Decimal certified;
  // Takes the gross of the latest settled certificate alone, not a sum over them. With No. 1 paid,
  // No. 2 certified and No. 3 in another status, No. 2 supplies the figure. The test before the
  // decrement keeps the unsigned index from wrapping on an empty list, and certified then keeps
  // its initial value.
  for (size_t i = in.certificates.size(); i-- > 0;) {
    if (settled(in.certificates[i].status)) {
      certified = values[i].gross;
      break;
    }
  }

  const Date today = local_today();
  bool overdue = false;
  for (size_t i = 0; i < in.certificates.size(); ++i) {
    const ScValuationCert& cert = in.certificates[i];
    // A certificate marked paid is not examined, whatever its payments add up to.
    if (cert.status != "certified") continue;
    CVZ_TRY_ASSIGN(Statement st, conn.query("SELECT certified_date FROM sc_certificates WHERE id = ?1", cert.id));
    CVZ_TRY_ASSIGN(const bool found, st.step());
    std::optional<Date> base;
    if (found && !st.is_null(0)) base = Date::parse_iso(st.text_view(0));
    // The base date falls back from the certification date to the cut-off, then to today. With
    // today as base and a period of zero or more, the certificate cannot be overdue.
    if (!base) base = Date::parse_iso(cert.cutoff);
    if (!base) base = today;
    // Both tests are strict. Certified on 1 March with 30 pay days, a certificate falls due on 31
    // March and is overdue from 1 April, if its interim payments are still below the amount due. A
    // part payment does not clear it.
    if (sc_interim_paid(in, cert.id) < values[i].due && base->add_days(pay_days) < today) overdue = true;
  }

  const Decimal retention_paid = paid_of_kind(in, "retention");
  const Decimal advance_paid = paid_of_kind(in, "advance");
  row.value = format_money(in.value);
  row.lines_value = format_money(lines_value);
  row.certified = format_money(certified);
  // The three kinds are added before the one rounding, so fractions are not rounded away kind by
  // kind.
  row.paid = format_money(round2(paid_of_kind(in, "interim") + advance_paid + retention_paid));
  // Releases beyond the retention make sc_retention_held negative; the summary shows zero instead.
  row.retention_held = format_money(std::max(Decimal(), sc_retention_held(in, values)));
  row.advance_paid = format_money(round2(advance_paid));
  // Here the last certificate counts whatever its status, so its number can be higher than that of
  // the certificate behind the certified figure.
  if (!in.certificates.empty()) {
    const ScValuationCert& latest = in.certificates.back();
    row.latest_cert =
        "No. " + std::to_string(latest.no) + " \xC2\xB7 " + std::string(code_label<ScCertStatus>(latest.status));
  }
  row.overdue = overdue;
  return row;
}

Result<SubcontractInput> load_terms(Connection& conn, int32_t subcontract_id) {
  CVZ_TRY_ASSIGN(Statement st, conn.query("SELECT subcontractor_id, ref, package, value_c, retention_pct_s, "
                                          "retention_limit_pct_s, advance_pct_s, recovery_pct_s, vat_pct_s, "
                                          "pay_days, mos_pct_s, status FROM subcontracts WHERE id = ?1",
                                          subcontract_id));
  CVZ_TRY_STATUS(st.expect_row());
  SubcontractInput t;
  t.id = subcontract_id;
  t.subcontractor_id = st.int32(0);
  t.reference = st.text(1);
  t.package = st.text(2);
  // A null value leaves t.value unset, which keeps "no value given" distinct from a stored zero.
  if (auto c = st.opt_int64(3)) t.value = format_cents(*c);
  t.retention_pct = read_pct_text(st, 4);
  t.retention_limit_pct = read_pct_text(st, 5);
  t.advance_pct = read_pct_text(st, 6);
  t.recovery_pct = read_pct_text(st, 7);
  t.vat_pct = read_pct_text(st, 8);
  t.pay_days = st.int32(9);
  t.mos_pct = read_pct_text(st, 10);
  CVZ_TRY_ASSIGN(const SubcontractStatus status, checked_enum<SubcontractStatus>(st, 11));
  t.status = status;
  return t;
}

// Needs values made from the same inputs, because the two lists are matched by index alone.
Result<std::vector<ScCertRow>> certificate_rows(Connection& conn, const ScValuationInputs& in,
                                                const std::vector<ScCertValuation>& values) {
  std::vector<ScCertRow> out;
  out.reserve(in.certificates.size());
  for (size_t i = 0; i < in.certificates.size(); ++i) {
    const ScValuationCert& cert = in.certificates[i];
    const ScCertValuation& v = values[i];
    ScCertRow r;
    r.id = cert.id;
    r.no = cert.no;
    r.cutoff = cert.cutoff;
    const auto status = enum_from_text<ScCertStatus>(cert.status);
    // An unknown status fails the whole read rather than yielding a row without a valid one.
    if (!status) return CommandError::database("Unknown ScCertStatus `" + cert.status + "`");
    r.status = *status;
    // The valuation inputs carry no reference, submission date or certification date, so these are
    // fetched for each certificate.
    CVZ_TRY_ASSIGN(
        Statement st,
        conn.query("SELECT ref, submitted_date, certified_date FROM sc_certificates WHERE id = ?1", cert.id));
    CVZ_TRY_STATUS(st.expect_row());
    r.reference = st.text(0);
    r.submitted_date = st.opt_text(1);
    r.certified_date = st.opt_text(2);
    r.gross = format_money(v.gross);
    r.retention = format_money(v.retention);
    r.recovery = format_money(v.recovery);
    r.net_cum = format_money(v.net_cum);
    r.net = format_money(v.net);
    r.vat = format_money(v.vat);
    r.due = format_money(v.due);
    // Advance and retention payments are not part of this figure, even if they name the
    // certificate.
    r.paid = format_money(round2(sc_interim_paid(in, cert.id)));
    out.push_back(std::move(r));
  }
  return out;
}

Result<std::vector<ScPayment>> load_payments(Connection& conn, int32_t subcontract_id) {
  CVZ_TRY_ASSIGN(Statement st, conn.query("SELECT id, type, date, amount_c, cert_id, ref FROM sc_payments "
                                          "WHERE subcontract_id = ?1 AND deleted_at IS NULL ORDER BY date, id",
                                          subcontract_id));
  std::vector<ScPayment> out;
  CVZ_TRY_STATUS(for_each_row(st, [&]() -> Status {
    CVZ_TRY_ASSIGN(const ScPaymentKind kind, checked_enum<ScPaymentKind>(st, 1));
    // The values are matched to the fields of ScPayment by position, so the order here must follow
    // its declaration.
    out.push_back({st.int32(0), kind, st.text(2), format_cents(st.int64(3)), st.opt_int32(4), st.text(5)});
    return {};
  }));
  return out;
}

Result<SubcontractDetail> read_detail(Connection& conn, const Session& s, int32_t subcontract_id) {
  // The access check needs the project, so the look-up comes first; terms and amounts are read
  // only after access is granted.
  CVZ_TRY_ASSIGN(const int32_t project_id, lookup_subcontract_project(conn, subcontract_id));
  CVZ_TRY_STATUS(require_module_access(conn, s, WindowKey::Subcontractors, Access::Read, true, project_id));
  SubcontractDetail d;
  CVZ_TRY_ASSIGN(d.terms, load_terms(conn, subcontract_id));
  CVZ_TRY_ASSIGN(const ScValuationInputs in, load_sc_valuation_inputs(conn, subcontract_id));
  CVZ_TRY_ASSIGN(const std::vector<ScCertValuation> values, value_sc_certificates(conn, in));
  CVZ_TRY_ASSIGN(d.certificates, certificate_rows(conn, in, values));
  // Read again from the table because the payments in the valuation inputs have no id or
  // reference.
  CVZ_TRY_ASSIGN(d.payments, load_payments(conn, subcontract_id));
  CVZ_TRY_ASSIGN(d.row, row_from(conn, subcontract_id, in, values));
  CVZ_TRY_ASSIGN(d.lines, load_sc_lines(conn, subcontract_id));
  return d;
}

}  // namespace

Decimal sc_interim_paid(const ScValuationInputs& in, int32_t cert_id) {
  Decimal paid;
  for (const auto& p : in.payments) {
    // A payment without a certificate matches no id and is left out. The sum is unrounded.
    if (p.kind == "interim" && p.cert_id == cert_id) paid += p.amount;
  }
  return paid;
}

Decimal sc_retention_held(const ScValuationInputs& in, const std::vector<ScCertValuation>& values) {
  Decimal retention;
  // Only the latest settled certificate supplies the retention; earlier ones are not added to it.
  for (size_t i = in.certificates.size(); i-- > 0;) {
    if (settled(in.certificates[i].status)) {
      retention = values[i].retention;
      break;
    }
  }
  // With 5,000.00 retained and releases of 2,000.00, the result is 3,000.00. Without a settled
  // certificate, any release makes it negative.
  return round2(retention - paid_of_kind(in, "retention"));
}

Result<SubcontractRow> build_subcontract_row(Connection& conn, int32_t subcontract_id) {
  CVZ_TRY_ASSIGN(const ScValuationInputs in, load_sc_valuation_inputs(conn, subcontract_id));
  CVZ_TRY_ASSIGN(const std::vector<ScCertValuation> values, value_sc_certificates(conn, in));
  return row_from(conn, subcontract_id, in, values);
}

Result<std::vector<SubcontractRow>> load_subcontract_rows(Connection& conn, const Session& s, int32_t project_id) {
  CVZ_TRY_STATUS(require_module_access(conn, s, WindowKey::Subcontractors, Access::Read, true, project_id));
  std::vector<int32_t> ids;
  {
    // The ids are collected first and the statement is closed at the end of the block, before the
    // queries for each subcontract run.
    CVZ_TRY_ASSIGN(Statement st, conn.query("SELECT id FROM subcontracts WHERE project_id = ?1 AND deleted_at IS NULL "
                                            "ORDER BY ref",
                                            project_id));
    CVZ_TRY_STATUS(for_each_row(st, [&] { ids.push_back(st.int32(0)); }));
  }
  std::vector<SubcontractRow> rows;
  rows.reserve(ids.size());
  for (const int32_t id : ids) {
    // One subcontract that cannot be read fails the whole list; no partial list is returned.
    CVZ_TRY_ASSIGN(SubcontractRow r, build_subcontract_row(conn, id));
    rows.push_back(std::move(r));
  }
  return rows;
}

Result<SubcontractDetail> load_subcontract_detail(Connection& conn, const Session& s, int32_t subcontract_id) {
  // The project look-up and access check run inside the same read as the figures.
  return read_as_of_one_moment(conn, [&] { return read_detail(conn, s, subcontract_id); });
}

}  // namespace corvane
