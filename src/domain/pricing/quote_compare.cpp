/*
 * Walks the lines once to find the highest and lowest rates and to add quoted or plugged amounts
 * to the suppliers, then walks the suppliers to apply discounts and pick the lowest. A plug needs
 * its whole row read first, and the second pass needs complete totals.
 */
#include "domain/pricing/quote_compare.h"

#include <algorithm>

namespace corvane {

QuoteComparison compare_quotes(const std::vector<Decimal>& quantities,
                               const std::vector<std::vector<std::optional<Decimal>>>& rates,
                               const std::vector<Decimal>& discounts) {
  const size_t n_suppliers = discounts.size();
  QuoteComparison out;
  out.suppliers.resize(n_suppliers);
  out.lines.reserve(quantities.size());
  static const std::vector<std::optional<Decimal>> kUnpriced;

  for (size_t i = 0; i < quantities.size(); ++i) {
    const Decimal& q = quantities[i];
    const auto& row = i < rates.size() ? rates[i] : kUnpriced;
    const size_t width = std::min(row.size(), n_suppliers);
    std::optional<Decimal> highest;
    std::optional<size_t> lowest;
    for (size_t s = 0; s < width; ++s) {
      if (!row[s]) continue;
      if (!highest || *row[s] > *highest) highest = row[s];
      // The comparison is strict, so on a tie the earlier supplier keeps the line.
      if (!lowest || *row[s] < *row[*lowest]) lowest = s;
    }
    out.lines.push_back(lowest);
    // Every supplier that left the line blank is charged the same plug.
    std::optional<Decimal> plug;
    for (size_t s = 0; s < n_suppliers; ++s) {
      SupplierTotals& t = out.suppliers[s];
      if (s < width && row[s]) {
        t.quoted += (q * *row[s]).round_half_away(2);
      } else if (highest) {
        // Reached only when some supplier priced the line; a line nobody priced adds nothing to
        // any total.
        if (!plug) plug = (q * *highest).round_half_away(2);
        t.plugged += *plug;
        ++t.plugs;
      }
    }
  }

  static const Decimal kHundred(100);
  for (size_t s = 0; s < n_suppliers; ++s) {
    SupplierTotals& t = out.suppliers[s];
    // A discount of 5 gives a factor of 0.95.
    const Decimal factor = Decimal(1) - discounts[s] / kHundred;
    t.normalised = ((t.quoted + t.plugged) * factor).round_half_away(2);
    // A supplier without a positive quoted total still gets its figures but cannot become the
    // lowest.
    if (t.quoted.signum() <= 0) continue;
    if (!out.lowest || t.normalised < out.suppliers[*out.lowest].normalised) out.lowest = s;
  }
  return out;
}

}  // namespace corvane
