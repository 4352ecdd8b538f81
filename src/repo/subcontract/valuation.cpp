/*
 * Loads the terms, live lines, certificates and payments of a subcontract as decimals and feeds
 * them to the certificate valuation. The stored integers are converted here, so the calculation
 * itself works without the database. Certificates and their quantity sets are matched by position,
 * so both lists must keep the same order.
 */
#include "repo/subcontract/valuation.h"

#include "repo/common/rows.h"
#include "util/error.h"
#include "util/numbers.h"

namespace corvane {

// The subcontract is read whether or not it is deleted, while its lines, certificates and payments
// are limited to live rows.
Result<ScValuationInputs> load_sc_valuation_inputs(Connection& conn, int32_t subcontract_id) {
  ScValuationInputs in;
  std::optional<int64_t> value_c;
  {
    CVZ_TRY_ASSIGN(Statement st, conn.query("SELECT retention_pct_s, retention_limit_pct_s, recovery_pct_s, "
                                            "vat_pct_s, value_c FROM subcontracts WHERE id = ?1",
                                            subcontract_id));
    CVZ_TRY_STATUS(st.expect_row());
    in.retention_pct = quantity_from_scaled(st.int64(0));
    in.retention_limit_pct = quantity_from_scaled(st.int64(1));
    in.recovery_pct = quantity_from_scaled(st.int64(2));
    in.vat_pct = quantity_from_scaled(st.int64(3));
    value_c = st.opt_int64(4);
  }
  {
    CVZ_TRY_ASSIGN(Statement st, conn.query("SELECT id, qty_s, rate_s FROM subcontract_lines WHERE subcontract_id = ?1 "
                                            "AND deleted_at IS NULL ORDER BY sort, id",
                                            subcontract_id));
    CVZ_TRY_STATUS(for_each_row(st, [&] {
      in.lines.push_back({st.int32(0), quantity_from_scaled(st.int64(1)), quantity_from_scaled(st.int64(2))});
    }));
  }
  {
    // Ordering by number is a rule others rely on: the summaries take the last settled entry as
    // the latest.
    CVZ_TRY_ASSIGN(Statement st, conn.query("SELECT id, no, cutoff, status, mos_c, ded_c FROM sc_certificates "
                                            "WHERE subcontract_id = ?1 AND deleted_at IS NULL ORDER BY no",
                                            subcontract_id));
    CVZ_TRY_STATUS(for_each_row(st, [&] {
      in.certificates.push_back({st.int32(0), st.int32(1), st.text(2), st.text(3), money_from_cents(st.int64(4)),
                                 money_from_cents(st.int64(5))});
    }));
  }
  {
    CVZ_TRY_ASSIGN(Statement st, conn.query("SELECT type, date, amount_c, cert_id FROM sc_payments "
                                            "WHERE subcontract_id = ?1 AND deleted_at IS NULL ORDER BY date, id",
                                            subcontract_id));
    CVZ_TRY_STATUS(for_each_row(st, [&] {
      in.payments.push_back({st.text(0), sc_date_or_epoch(st.text(1)), money_from_cents(st.int64(2)), st.opt_int32(3)});
    }));
  }
  // Must follow the loading of the lines. With no stored value, lines of 100.00 and 250.50 give
  // 350.50; a stored zero stays zero.
  in.value = value_c ? money_from_cents(*value_c) : round2(sum_sc_line_amounts(in.lines));
  return in;
}

Result<ScCertQuantities> load_sc_cert_quantities(Connection& conn, int32_t cert_id) {
  CVZ_TRY_ASSIGN(Statement st,
                 conn.query("SELECT line_id, qty_cum_s FROM sc_certificate_quantities WHERE cert_id = ?1", cert_id));
  ScCertQuantities out;
  // Only lines with a stored quantity get an entry, so a certificate without quantities gives an
  // empty result, not an error.
  CVZ_TRY_STATUS(for_each_row(st, [&] { out[st.int32(0)] = quantity_from_scaled(st.int64(1)); }));
  return out;
}

Result<std::vector<ScCertValuation>> value_sc_certificates(Connection& conn, const ScValuationInputs& in) {
  std::vector<ScCertQuantities> quantities;
  quantities.reserve(in.certificates.size());
  // Every certificate adds one entry, even an empty one. Skipping it would pair later certificates
  // with the wrong quantities.
  for (const auto& cert : in.certificates) {
    CVZ_TRY_ASSIGN(ScCertQuantities q, load_sc_cert_quantities(conn, cert.id));
    quantities.push_back(std::move(q));
  }
  return value_sc_certificate_list(in, quantities);
}

}  // namespace corvane
