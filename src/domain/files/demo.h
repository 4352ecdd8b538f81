// The pure parts of the demo projects: the number generator, the sizes of a
// demo project, its dates and the quantity edits it hands to the valuation
// and subcontract writers. Nothing here touches storage, so the same inputs
// always give the same demo history.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "domain/boq/records.h"
#include "domain/subcontract/records.h"
#include "domain/valuation/records.h"
#include "util/date.h"
#include "util/decimal.h"

namespace corvane {

// A 64-bit linear congruential generator seeded per project; each draw is
// below 2^31.
class DemoRng {
 public:
  explicit DemoRng(uint64_t seed) : state_(seed) {}
  uint32_t next() {
    state_ = state_ * 6364136223846793005ULL + 1442695040888963407ULL;
    return static_cast<uint32_t>(state_ >> 33);
  }
  // A draw modulo n (n above 0).
  uint32_t below(uint32_t n) { return next() % n; }

 private:
  uint64_t state_;
};

// The sizes of one demo project.
struct DemoSpec {
  uint32_t bills = 4;
  uint32_t items = 40;
  uint32_t sums = 3;
  uint32_t periods = 4;
  uint32_t paid_periods = 1;
  uint32_t variations = 6;
  uint32_t approved_variations = 3;
  uint32_t measurement_sheets = 12;
  uint32_t inspection_requests = 12;
  uint32_t subcontracts = 4;
  uint32_t certificates_per_subcontract = 2;
  uint32_t notices = 4;
  uint32_t register_rows = 4;
  uint32_t expenses = 20;
  uint32_t quote_items = 8;
  uint32_t rate_analyses = 4;
  uint32_t staff = 8;
  uint32_t attendance_days = 20;
  uint32_t tasks = 6;
};

// The last day of the month k months after the date's month.
Date demo_month_end(const Date& d, int k);

// Rounded to 2 places with halves to even and written without trailing
// zeros: 12.50 is "12.5", 3.00 is "3", 2.345 is "2.34".
std::string demo_qty_text(const Decimal& v);

// A period's share of the work on an S-curve: t = (p + 1) / months,
// 3t² − 2t³, kept within 0..1 and rounded to 3 places with halves to even.
Decimal demo_progress_fraction(int period, int months);

using DemoItem = std::pair<int32_t, Decimal>;  // item id, quantity

// Items that are neither summaries nor sums (".PS" in the reference), with
// their quantities (0 when the text is not a number), in order.
std::vector<DemoItem> demo_measurable_items(const std::vector<ItemRow>& items);

// Cumulative quantities of period `period` of `periods`: quantity × fraction
// × factor on `side`. In the first half of the periods every fourth item (a
// different one each period) has no progress yet.
std::vector<QtyEdit> demo_period_qty_edits(const std::vector<DemoItem>& items, int period, int periods, Which side,
                                           const Decimal& fraction, const Decimal& factor);

// One cumulative quantity per certificate line: line quantity × fraction.
std::vector<ScQtyEdit> demo_scaled_qty_edits(const std::vector<ScCertLine>& lines, const Decimal& fraction);

}  // namespace corvane
