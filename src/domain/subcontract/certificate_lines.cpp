/*
 * Joins the subcontract lines with two quantity maps, looked up by line id, to make the rows of a
 * certificate. Figures are calculated as decimals and stored as formatted text, while the line's
 * own quantity and rate are passed on as they were written.
 */
#include "domain/subcontract/certificate_lines.h"

#include "util/numbers.h"

namespace corvane {
namespace {

Decimal quantity_of(const ScCertQuantities& q, int32_t line_id) {
  const auto it = q.find(line_id);
  return it == q.end() ? Decimal() : it->second;
}

// Read as typed input is read; text that is no number counts 0.
Decimal number_or_zero(const std::string& text) {
  auto r = parse_number_input(text, "");
  return r.ok() ? r.value() : Decimal();
}

}  // namespace

// With neither an item reference nor a code the result is empty.
std::string sc_cert_line_reference(const ScLine& line) {
  if (!line.item_ref) return line.sub_item_code;
  if (line.sub_item_code.empty()) return *line.item_ref;
  return *line.item_ref + " / " + line.sub_item_code;
}

std::vector<ScCertLine> build_sc_cert_lines(const std::vector<ScLine>& lines, const ScCertQuantities& current,
                                            const ScCertQuantities& previous) {
  std::vector<ScCertLine> out;
  out.reserve(lines.size());
  for (const ScLine& l : lines) {
    const Decimal prev = quantity_of(previous, l.id);
    const Decimal cum = quantity_of(current, l.id);
    ScCertLine c;
    c.line_id = l.id;
    c.reference = sc_cert_line_reference(l);
    c.description = l.description;
    c.unit = l.unit;
    c.line_qty = l.qty;
    c.rate = l.rate;
    c.prev_qty = format_decimal(prev);
    c.qty_cum = format_decimal(cum);
    // Negative when the cumulative quantity has fallen below the previous one.
    c.this_qty = format_decimal(cum - prev);
    // The amount is to date, not for this certificate: 12.5 at 3.33 is 41.625 before rounding.
    c.amount_cum = format_money(round2(cum * number_or_zero(l.rate)));
    // Reaching the line quantity exactly is not over. A quantity that does not parse counts 0, so
    // any positive cumulative is flagged.
    c.over = cum > number_or_zero(l.qty);
    out.push_back(std::move(c));
  }
  return out;
}

}  // namespace corvane
