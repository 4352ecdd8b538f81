/*
 * Values a subcontract's certificates in one forward pass. Each certificate is priced from its own
 * cumulative quantities, then takes its previous net from the result just before it, while
 * deductions pile up in a running total. The certificates must therefore arrive in order, and the
 * quantities need an entry for each of them, since both lists are read by the same index.
 */
#include "domain/subcontract/valuation.h"

#include <algorithm>

namespace corvane {

Decimal sum_sc_line_amounts(const std::vector<ScValuationLine>& lines) {
  Decimal total;
  for (const auto& l : lines) total += round2(l.qty * l.rate);
  return total;
}

Date sc_date_or_epoch(const std::string& text) { return Date::parse_iso(text).value_or(Date{1970, 1, 1}); }

std::vector<ScCertValuation> value_sc_certificate_list(const ScValuationInputs& in,
                                                       const std::vector<ScCertQuantities>& quantities) {
  const Decimal hundred(100);
  std::vector<ScCertValuation> out;
  out.reserve(in.certificates.size());
  Decimal deductions;
  for (size_t i = 0; i < in.certificates.size(); ++i) {
    const ScValuationCert& cert = in.certificates[i];
    const ScCertQuantities& qty = quantities[i];
    const Date cutoff = sc_date_or_epoch(cert.cutoff);

    Decimal advances;
    for (const auto& p : in.payments) {
      if (p.kind == "advance" && p.date <= cutoff) advances += p.amount;
    }
    const Decimal previous_net = out.empty() ? Decimal() : out.back().net_cum;
    const Decimal deductions_before = deductions;
    deductions += cert.ded;

    // Rounded once on the total, not line by line.
    Decimal work;
    // Walks the lines rather than the quantities, so a quantity whose line is not in the inputs
    // adds nothing.
    for (const auto& line : in.lines) {
      auto it = qty.find(line.id);
      if (it != qty.end()) work += it->second * line.rate;
    }

    ScCertValuation v;
    v.work_done = round2(work);
    v.mos = round2(cert.mos);
    v.gross = v.work_done + v.mos;
    v.retention = round2(v.gross * in.retention_pct / hundred);
    // A limit of zero leaves retention uncapped. With a value of 1,000, 10% retention and a 5%
    // limit, a gross of 800 gives 80, held down to 50.
    if (in.retention_limit_pct > Decimal()) {
      v.retention = std::min(v.retention, round2(in.value * in.retention_limit_pct / hundred));
    }
    v.advance_paid = round2(advances);
    if (v.advance_paid > Decimal()) {
      v.recovery = std::min(v.advance_paid, round2(v.gross * in.recovery_pct / hundred));
    }
    v.ded_cum = round2(deductions_before + cert.ded);
    v.net_cum = round2(v.gross - v.retention - v.recovery - v.ded_cum);
    v.prev_net = round2(previous_net);
    // Turns negative when the net to date falls: 900 after 1,000 gives -100, and at 15% VAT a due
    // of -115.
    v.net = v.net_cum - v.prev_net;
    v.vat = round2(v.net * in.vat_pct / hundred);
    v.due = v.net + v.vat;
    out.push_back(v);
  }
  return out;
}

}  // namespace corvane
