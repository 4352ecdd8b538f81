/*
 * Finds the header of an application sheet, reads the rows below it as claims and checks each
 * claim against the subcontract. Control runs in that order: find_application_columns gives the
 * header that claimed_lines_under needs, and its claims go to check_claimed_lines. There each
 * claim is matched to a line by its lowered reference, check_one collects findings and prices the
 * claim, and a LineTotals shared by the whole run gathers the sums for the report. A finding stays
 * a typed value until its excess is taken, then becomes text.
 */
#include "domain/subcontract/application_check.h"

#include <algorithm>
#include <initializer_list>
#include <string_view>

#include "util/numbers.h"
#include "util/text.h"

namespace corvane {
namespace {

// Subcontractors put their header a few title rows down, rarely further.
constexpr size_t kHeaderSearchRows = 30;

bool starts_with_any(std::string_view text, std::initializer_list<std::string_view> prefixes) {
  return std::any_of(prefixes.begin(), prefixes.end(), [&](std::string_view p) { return text.starts_with(p); });
}

bool is_cumulative_heading(std::string_view text) {
  return text.find("cumulative") != std::string_view::npos || text.find("to date") != std::string_view::npos;
}

// A row qualifies only with both a reference and a quantity heading; description and rate may be
// missing. The result holds each cell's own column number, not its index in the row's cells,
// because the rows below are read by column.
std::optional<ApplicationColumns> header_columns(const SheetRow& row) {
  std::vector<std::string> lower;
  lower.reserve(row.cells.size());
  for (const auto& cell : row.cells) lower.push_back(to_lower_full(cell.text));
  auto leftmost = [&](auto&& rule) -> std::optional<size_t> {
    for (size_t i = 0; i < lower.size(); ++i) {
      if (rule(lower[i])) return row.cells[i].col;
    }
    return std::nullopt;
  };
  const auto reference = leftmost([](std::string_view t) {
    return starts_with_any(t, {"ref", "boq", "item", "code"});
  });
  // A to-date column wins over a plain quantity column wherever it stands.
  auto qty = leftmost(is_cumulative_heading);
  // Prefixes only, so "Qty claimed" is found but "Claimed qty" is not, whereas the to-date wording
  // above may stand anywhere in the heading.
  if (!qty) qty = leftmost([](std::string_view t) { return starts_with_any(t, {"qty", "quantity"}); });
  if (!reference || !qty) return std::nullopt;
  return ApplicationColumns{*reference, *qty, leftmost([](std::string_view t) { return t.starts_with("desc"); }),
                            leftmost([](std::string_view t) {
                              return starts_with_any(t, {"rate", "unit rate"});
                            })};
}

std::string lowered_key(std::string_view text) { return to_lower_full(trim_ws(text)); }

// The label is left empty because the error is dropped: text that does not parse counts 0.
Decimal stored_or_zero(const std::string& text) {
  auto parsed = parse_number_input(text, "");
  return parsed.ok() ? parsed.value() : Decimal();
}

Decimal positive_part(const Decimal& d) { return d.signum() < 0 ? Decimal() : d; }

// The subcontract lines with their match keys worked out once.
struct MatchKeys {
  // Entry i of both lists belongs to line i, so the index that find returns can be used on the
  // lines directly.
  std::vector<std::optional<std::string>> codes, refs;

  explicit MatchKeys(const std::vector<ScLine>& lines) {
    for (const auto& line : lines) {
      // A missing code is kept as nullopt, not as an empty key, so a claim with an empty reference
      // cannot match through it.
      codes.push_back(line.sub_item_code.empty() ? std::nullopt : std::optional(lowered_key(line.sub_item_code)));
      refs.push_back(line.item_ref ? std::optional(lowered_key(*line.item_ref)) : std::nullopt);
    }
  }

  // A sub item code match wins over an item reference match anywhere.
  std::optional<size_t> find(const std::string& reference) const {
    const std::string key = lowered_key(reference);
    // Case and outer blanks do not matter, so " s-04 " finds "S-04". Where several lines share a
    // key, the earliest one wins.
    for (const auto* keys : {&codes, &refs}) {
      for (size_t i = 0; i < keys->size(); ++i) {
        if ((*keys)[i] && *(*keys)[i] == key) return i;
      }
    }
    return std::nullopt;
  }
};

// The share of the item's measured quantity that falls to this line, never
// more than the item's whole measured quantity.
std::optional<Decimal> measured_for(const ScLine& line, const Decimal& line_qty, const ApplicationBasis& basis) {
  // No measured figure means no limit to test, which differs from a measured quantity of 0,
  // against which every positive claim is over.
  if (!line.boq_item_id) return std::nullopt;
  auto m = basis.measured.find(*line.boq_item_id);
  if (m == basis.measured.end()) return std::nullopt;
  auto q = basis.item_qty.find(*line.boq_item_id);
  // Without an item quantity there is nothing to divide by, so the line is held to the whole
  // measured quantity.
  if (q == basis.item_qty.end() || q->second.is_zero()) return m->second;
  // With 50 measured on an item of 100, a line of 40 gets 20. A line of 120 would get 60 and is
  // cut to 50 below.
  const Decimal apportioned = (m->second * line_qty / q->second).round_half_away(4);
  return std::min(apportioned, m->second);
}

struct LineTotals {
  Decimal claimed, verified, at_risk;
  int32_t findings = 0;
};

// A null line means the reference matched nothing. Besides returning the line's report, this adds
// its amounts and finding count to totals.
VerifyLine check_one(const ClaimedLine& claim, const ScLine* line, const ApplicationBasis& basis, LineTotals& totals) {
  VerifyLine out;
  out.reference = claim.reference;
  out.description = claim.description.empty() && line ? line->description : claim.description;
  out.claimed_qty = format_decimal(claim.qty);
  if (claim.rate) out.claimed_rate = format_decimal(*claim.rate);

  std::vector<ClaimFinding> findings;
  Decimal agreed_rate;
  if (line) {
    const Decimal line_qty = stored_or_zero(line->qty);
    agreed_rate = stored_or_zero(line->rate);
    const auto measured = measured_for(*line, line_qty, basis);
    out.line_qty = format_decimal(line_qty);
    out.agreed_rate = format_decimal(agreed_rate);
    if (measured) out.measured = format_decimal(*measured);
    if (measured && claim.qty > *measured) findings.push_back(OverMeasured{claim.qty, *measured});
    if (claim.qty > line_qty) findings.push_back(OverLineQty{claim.qty, line_qty});
    // A claim without a rate raises no rate finding; it is priced at the agreed rate further down.
    if (claim.rate && *claim.rate != agreed_rate) findings.push_back(RateDiffers{*claim.rate, agreed_rate});
  } else {
    findings.push_back(NotInSubcontract{});
  }

  // The largest excess stands for the line: the findings overlap, so they are not added.
  Decimal excess;
  // For a claim of 120 against a line of 100 with 90 measured, the excesses are 30 and 20; taking
  // 30 leaves 90 verified.
  for (const auto& f : findings) {
    excess = std::max(excess, finding_qty_excess(f));
    out.findings.push_back(finding_text(f));
  }
  for (const std::string& note : claim.notes) out.findings.push_back(note);
  // Claimed uses the subcontractor's rate where one was read, verified always the agreed rate. An
  // unmatched claim without a rate is therefore claimed at 0.
  const Decimal claimed = (claim.qty * claim.rate.value_or(agreed_rate)).round_half_away(2);
  const Decimal verified = line ? ((claim.qty - excess) * agreed_rate).round_half_away(2) : Decimal();
  // What the line puts at risk is what verifying takes off its claim, so
  // claimed less at risk is verified; a line verified above its claim (a
  // lower rate claimed) risks nothing, and a line not in the subcontract
  // risks its whole claim.
  const Decimal at_risk = positive_part(claimed - verified);
  out.at_risk = format_money(at_risk);

  // The sums take amounts already rounded per line, so the totals agree with the lines as shown.
  totals.claimed += claimed;
  totals.verified += verified;
  totals.at_risk += at_risk;
  // Notes count as findings here but never reduce the verified quantity.
  totals.findings += static_cast<int32_t>(findings.size() + claim.notes.size());
  return out;
}

}  // namespace

std::optional<ApplicationHeader> find_application_columns(const SheetRows& rows) {
  const size_t limit = std::min(rows.size(), kHeaderSearchRows);
  for (size_t r = 0; r < limit; ++r) {
    if (auto columns = header_columns(rows[r])) return ApplicationHeader{r, *columns};
  }
  return std::nullopt;
}

std::vector<ClaimedLine> claimed_lines_under(const SheetRows& rows, const ApplicationHeader& header) {
  const ApplicationColumns& cols = header.columns;
  std::vector<ClaimedLine> out;
  for (size_t r = header.row + 1; r < rows.size(); ++r) {
    const auto& row = rows[r];
    const std::string& reference = row.at(cols.reference);
    const bool reference_unread = row.unread_at(cols.reference);
    // An unread reference must skip this test, since neither its emptiness nor its wording can be
    // relied on. The match on "total" is by prefix and ignores case.
    if (!reference_unread && (reference.empty() || to_lower_full(reference).starts_with("total"))) continue;
    // When either cell is unread, a quantity that fails to parse does not drop the row; it goes on
    // with quantity 0.
    auto qty = parse_number_input(row.at(cols.qty), "Quantity");
    // A note in the quantity column: not a claim.
    if (!qty.ok() && !reference_unread && !row.unread_at(cols.qty)) continue;
    std::optional<Decimal> rate;
    if (cols.rate) {
      const std::string& text = row.at(*cols.rate);
      if (!text.empty()) {
        // Rate text that is no number leaves the rate unset, as if the cell were blank, and the
        // claim stays.
        if (auto parsed = parse_number_input(text, "Rate"); parsed.ok()) rate = parsed.value();
      }
    }
    out.push_back({reference, cols.description ? row.at(*cols.description) : std::string(),
                   qty.ok() ? qty.value() : Decimal(), rate, r});
  }
  return out;
}

// Only the two quantity findings give an excess. A rate difference takes effect through the price
// instead, and an unmatched claim is verified at 0 in check_one.
Decimal finding_qty_excess(const ClaimFinding& finding) {
  if (const auto* f = std::get_if<OverMeasured>(&finding)) return f->claimed - f->measured;
  if (const auto* f = std::get_if<OverLineQty>(&finding)) return f->claimed - f->line_qty;
  return Decimal();
}

std::string finding_text(const ClaimFinding& finding) {
  if (const auto* f = std::get_if<OverMeasured>(&finding))
    return "Over-claim: more than the measured " + format_decimal(f->measured) + " on the main contract";
  if (const auto* f = std::get_if<OverLineQty>(&finding))
    return "Over the subcontract quantity " + format_decimal(f->line_qty);
  if (const auto* f = std::get_if<RateDiffers>(&finding))
    return "Rate differs from the agreed " + format_decimal(f->agreed_rate);
  // Reached by elimination, so a new alternative in ClaimFinding would get this text unless it is
  // tested above.
  return "Not in the subcontract";
}

VerifyReport check_claimed_lines(const std::vector<ClaimedLine>& claims, const ApplicationBasis& basis,
                                 const Date& cutoff) {
  const MatchKeys keys(basis.lines);
  LineTotals totals;
  VerifyReport report;
  report.cutoff = cutoff.to_string();
  for (const auto& claim : claims) {
    const auto match = keys.find(claim.reference);
    report.lines.push_back(check_one(claim, match ? &basis.lines[*match] : nullptr, basis, totals));
  }
  report.claimed = format_money(totals.claimed.round_half_away(2));
  report.verified = format_money(totals.verified.round_half_away(2));
  report.total_at_risk = format_money(totals.at_risk.round_half_away(2));
  report.findings = totals.findings;
  return report;
}

}  // namespace corvane
