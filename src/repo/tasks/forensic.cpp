// The forensic comparison: each application's items indexed once by id, so
// the comparison is linear in the items; only the differing rows are sorted.
#include <algorithm>
#include <unordered_map>
#include <unordered_set>

#include "repo/tasks/compare.h"
#include "repo/valuation/reads.h"
#include "util/numbers.h"

namespace corvane {
namespace {

// Compares two payment applications item by item and keeps the items whose quantity, value or rate
// differ. build_forensic_view loads both details, makes sure they belong to one project, and walks
// the union of their item ids, looking each id up in an index per side. Each differing row is
// paired with the size of its value change, which serves as the sort key and is dropped once the
// rows are in order. The totals are summed along the way over the compared items, whether or not
// they differ.
Result<int64_t> period_project(Connection& conn, int32_t period_id) {
  CVZ_TRY_ASSIGN(Statement st, conn.query("SELECT project_id FROM periods WHERE id = ?1", period_id));
  CVZ_TRY_STATUS(st.expect_row());
  return st.int64(0);
}

std::string application_label(const PeriodSummary& s) { return "No. " + std::to_string(s.no) + " (" + s.cutoff + ")"; }

struct ComparedSide {
  Decimal qty, value;
  std::string rate;
};

// An item missing on one side counts as zero quantity, zero value and an empty rate, so an item
// found only in B worth 500 shows a change of 500.
ComparedSide side_of(const PeriodItem* item, bool certified) {
  if (!item) return {};
  return {parse_amount_or_zero(certified ? item->certified : item->applied),
          parse_amount_or_zero(certified ? item->certified_value : item->applied_value), item->rate};
}

// The pointers lead into d.items, so the detail must outlive the index and its items must not be
// moved. If an id came twice, emplace would keep the first.
std::unordered_map<int32_t, const PeriodItem*> index_items(const PeriodDetail& d) {
  std::unordered_map<int32_t, const PeriodItem*> out;
  out.reserve(d.items.size());
  for (const PeriodItem& i : d.items) out.emplace(i.item_id, &i);
  return out;
}

}  // namespace

Result<ForensicView> build_forensic_view(Connection& conn, const Session& session, int32_t period_a, int32_t period_b,
                                         bool certified) {
  CVZ_TRY_ASSIGN(const PeriodDetail a, load_period_detail(conn, session, period_a));
  CVZ_TRY_ASSIGN(const PeriodDetail b, load_period_detail(conn, session, period_b));
  CVZ_TRY_ASSIGN(const int64_t project_a, period_project(conn, period_a));
  CVZ_TRY_ASSIGN(const int64_t project_b, period_project(conn, period_b));
  // Must come before the access check, which asks about project_a alone and so covers both sides
  // only once they are known to be equal.
  if (project_a != project_b) return CommandError::invalid("Compare two applications of the same project.");
  CVZ_TRY_STATUS(require_module_access(conn, session, WindowKey::HealthCheck, Access::Read, true,
                                       static_cast<int32_t>(project_a)));

  const auto items_a = index_items(a), items_b = index_items(b);
  std::vector<int32_t> ids;
  std::unordered_set<int32_t> seen;
  for (const PeriodDetail* d : {&a, &b}) {
    for (const PeriodItem& i : d->items) {
      // Summary rows are left out, and each id is taken once: A's items in their order, then those
      // only B has. A with 1, 2, 3 and B with 2, 4, 3 give 1, 2, 3, 4.
      if (!i.is_summary && seen.insert(i.item_id).second) ids.push_back(i.item_id);
    }
  }

  ForensicView view{.label_a = application_label(a.summary), .label_b = application_label(b.summary)};
  // A certificate keeps the currency it was issued in: two sides in two
  // currencies say so, rather than read as one, and have no difference (a
  // figure of one currency less one of another means nothing), so their rows
  // keep the items' order.
  const bool one_currency = a.summary.currency == b.summary.currency;
  if (!one_currency) {
    view.label_a += " in " + a.summary.currency;
    view.label_b += " in " + b.summary.currency;
  }
  Decimal sum_a, sum_b;
  std::vector<std::pair<Decimal, ForensicRow>> rows;
  for (const int32_t id : ids) {
    const auto found_a = items_a.find(id), found_b = items_b.find(id);
    const PeriodItem* in_a = found_a == items_a.end() ? nullptr : found_a->second;
    const PeriodItem* in_b = found_b == items_b.end() ? nullptr : found_b->second;
    const ComparedSide sa = side_of(in_a, certified), sb = side_of(in_b, certified);
    // Added before unchanged items are skipped, so the totals include them.
    sum_a += sa.value;
    sum_b += sb.value;
    // Compares unrounded figures, so a row may be listed although its value change rounds to zero.
    if (sa.qty == sb.qty && sa.value == sb.value && sa.rate == sb.rate) continue;
    // B's wording is shown when both sides have the item. Every id came from one of the two, so
    // in_a is set when in_b is not.
    const PeriodItem& named = in_b ? *in_b : *in_a;
    const Decimal change = one_currency ? (sb.value - sa.value).round_half_away(2) : Decimal();
    rows.emplace_back(change.abs(), ForensicRow{.item_id = id,
                                                .reference = named.reference,
                                                .description = named.description,
                                                .qty_a = format_decimal(sa.qty),
                                                .qty_b = format_decimal(sb.qty),
                                                .qty_change = format_decimal(sb.qty - sa.qty),
                                                .rate_a = sa.rate,
                                                .rate_b = sb.rate,
                                                .value_a = format_money_rounded(sa.value),
                                                .value_b = format_money_rounded(sb.value),
                                                .value_change = one_currency ? format_money_rounded(change) : ""});
  }
  // The key is the absolute change, so a drop of 900 stands before a rise of 500. In two
  // currencies every key is zero, and the stable sort then leaves the order of ids.
  std::stable_sort(rows.begin(), rows.end(), [](const auto& x, const auto& y) { return x.first > y.first; });
  view.rows.reserve(rows.size());
  for (auto& r : rows) view.rows.push_back(std::move(r.second));
  view.total_a = format_money_rounded(sum_a);
  view.total_b = format_money_rounded(sum_b);
  // Taken from the unrounded sums, so it can differ in the last place from the difference of the
  // two totals shown.
  if (one_currency) view.total_change = format_money_rounded(sum_b - sum_a);
  return view;
}

}  // namespace corvane
