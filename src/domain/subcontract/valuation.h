// The valuation of a subcontract's certificates: every figure shown for a
// certificate, its subcontract's summary and its detail comes from here.
// Figures are cumulative to each cut-off; the net of a certificate is its net
// to date less the previous certificate's. Exact decimals throughout.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "domain/valuation/valuation.h"
#include "util/date.h"
#include "util/decimal.h"

namespace corvane {

struct ScValuationLine {
  int32_t id = 0;
  Decimal qty;
  Decimal rate;
};

struct ScValuationCert {
  int32_t id = 0;
  int32_t no = 0;
  std::string cutoff;  // as stored
  std::string status;  // as stored
  Decimal mos;
  Decimal ded;
};

struct ScValuationPayment {
  std::string kind;  // as stored
  Date date;         // 1970-01-01 when the stored text is no date
  Decimal amount;
  std::optional<int32_t> cert_id;
};

// What one subcontract stores for its valuation: its terms, its live lines
// (by sort), certificates (by number) and payments (by date).
struct ScValuationInputs {
  Decimal retention_pct;
  Decimal retention_limit_pct;
  Decimal recovery_pct;
  Decimal vat_pct;
  Decimal value;  // the agreed value, or the lines' total when none is agreed
  std::vector<ScValuationLine> lines;
  std::vector<ScValuationCert> certificates;
  std::vector<ScValuationPayment> payments;
};

struct ScCertValuation {
  Decimal work_done;     // A
  Decimal mos;           // B
  Decimal gross;         // C = A + B
  Decimal retention;     // to date, after its limit
  Decimal advance_paid;  // advances dated up to the cut-off
  Decimal recovery;      // to date, never above the advance paid
  Decimal ded_cum;
  Decimal net_cum;
  Decimal prev_net;
  Decimal net;
  Decimal vat;
  Decimal due;
};

// A certificate's cumulative quantities by line id; a line without one is 0.
using ScCertQuantities = std::unordered_map<int32_t, Decimal>;

// The sum of the lines' amounts, each rounded to 2 places before it is added.
Decimal sum_sc_line_amounts(const std::vector<ScValuationLine>& lines);

// A stored YYYY-MM-DD text, or 1970-01-01 when it is not one.
Date sc_date_or_epoch(const std::string& text);

// One valuation per certificate, in the inputs' order; quantities[i] belongs
// to certificates[i].
std::vector<ScCertValuation> value_sc_certificate_list(const ScValuationInputs& in,
                                                       const std::vector<ScCertQuantities>& quantities);

}  // namespace corvane
