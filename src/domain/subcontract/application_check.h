// A subcontractor's own application set against the subcontract: the header
// and columns of the application sheet, the claimed lines under it, and the
// judgement of each claim against the agreed line, its agreed rate and what
// the main contract has measured, with the amounts claimed, verified and at
// risk.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>
#include <variant>
#include <vector>

#include "domain/common/sheet_rows.h"
#include "domain/subcontract/records.h"
#include "util/date.h"
#include "util/decimal.h"

namespace corvane {

// One row of the application as claimed; `reference` is never empty, unless
// its cell or the quantity's is a formula saved without its result.
struct ClaimedLine {
  std::string reference;
  std::string description;
  Decimal qty;
  std::optional<Decimal> rate;
  size_t row = 0;  // index in the sheet's rows
  // What the reader says of the line's cells (stored figures read as their
  // author's against their formulas); each is one of the line's findings.
  std::vector<std::string> notes = {};
};

// Column positions of the header row, counted from the sheet's first column.
struct ApplicationColumns {
  size_t reference = 0;
  size_t qty = 0;
  std::optional<size_t> description;
  std::optional<size_t> rate;
};

struct ApplicationHeader {
  size_t row = 0;
  ApplicationColumns columns;
};

// The first of the first 30 rows with both a reference and a quantity column.
std::optional<ApplicationHeader> find_application_columns(const SheetRows& rows);

// The rows under the header as claimed lines: rows without a reference, totals
// and rows whose quantity is not a number are left out. A row whose
// reference or quantity is a formula saved without its result is kept, for
// the caller to refuse: what such a cell reads as says nothing of the claim.
std::vector<ClaimedLine> claimed_lines_under(const SheetRows& rows, const ApplicationHeader& header);

struct OverMeasured {
  Decimal claimed, measured;
};
struct OverLineQty {
  Decimal claimed, line_qty;
};
struct RateDiffers {
  Decimal claimed_rate, agreed_rate;
};
struct NotInSubcontract {};
using ClaimFinding = std::variant<OverMeasured, OverLineQty, RateDiffers, NotInSubcontract>;

// The quantity one finding takes off the claim.
Decimal finding_qty_excess(const ClaimFinding& finding);
std::string finding_text(const ClaimFinding& finding);

// What the claims are set against: the subcontract's live lines in their
// order, the quantity measured per BoQ item by the cut-off and each live BoQ
// item's quantity.
struct ApplicationBasis {
  const std::vector<ScLine>& lines;
  const std::unordered_map<int32_t, Decimal>& measured;
  const std::unordered_map<int32_t, Decimal>& item_qty;
};

VerifyReport check_claimed_lines(const std::vector<ClaimedLine>& claims, const ApplicationBasis& basis,
                                 const Date& cutoff);

}  // namespace corvane
