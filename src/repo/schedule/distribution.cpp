/*
 * Turns time_distribution rows into priced lines and a formatted month grid, and writes one
 * target's percentages back. Reading goes in layers: load_distribution_rows takes amounts from the
 * BoQ view and months from the table, and build_distribution_view formats what it returns. The
 * edits share one path: the access check, the target resolved to a live bill or item, then
 * write_rows, which deletes and reinserts the target's rows within one project write. Months are
 * compared as text, which is calendar order only in canonical form, so reads and edits both
 * convert them first.
 */
#include "repo/schedule/distribution.h"

#include <algorithm>
#include <string>
#include <unordered_map>

#include "app/module_keys.h"
#include "domain/schedule/month_keys.h"
#include "repo/boq/reads.h"
#include "repo/project_write.h"
#include "util/numbers.h"
#include "util/stored_enum.h"
#include "util/text.h"

namespace corvane {
namespace {

// One row as stored: the month may still be in a form such as 2024-3 until settle_months rewrites
// it.
struct StoredMonth {
  std::string month;
  Decimal pct;
  CurveSource source;
};
using Entries = std::unordered_map<int32_t, std::vector<StoredMonth>>;

// A target's months in calendar order. Keys typed before they were stored in
// canonical form are read as their canonical month, so text order is calendar
// order and one month never shows twice; the source is the earliest month's.
void settle_months(std::vector<StoredMonth>& rows, MonthPercentages& months, std::optional<CurveSource>& source) {
  bool canonical = true;
  for (auto& r : rows) {
    std::string key = canonical_month_key(r.month);
    // Text with no canonical form is kept as stored, so its percentage still counts in the row
    // instead of vanishing.
    if (!key.empty() && key != r.month) {
      r.month = std::move(key);
      canonical = false;
    }
  }
  // The query already sorts by stored text, so a new sort is needed only when a key changed.
  // Stored 2024-10 comes before 2024-3 as text; once the latter reads 2024-03 it has to move to
  // the front.
  if (!canonical)
    std::stable_sort(rows.begin(), rows.end(),
                     [](const StoredMonth& a, const StoredMonth& b) { return a.month < b.month; });
  months.reserve(rows.size());
  for (auto& r : rows) {
    // Looks only at the month before, so it relies on the rows being sorted. 2024-03 with 10 and
    // 2024-3 with 15 become one month of 25.
    if (!months.empty() && months.back().first == r.month) {
      months.back().second += r.pct;
      continue;
    }
    months.emplace_back(std::move(r.month), r.pct);
  }
  // Only the month was moved out above, so the source can still be read. Without rows it stays
  // unset, which build_health_view takes as a bill without a curve.
  if (!rows.empty()) source = rows.front().source;
}

Status month_text_check(std::string_view text) {
  if (!month_key_first_day(text))
    return CommandError::invalid("\"" + std::string(text) + "\" is not a month (YYYY-MM).");
  return {};
}

// Called first in each edit, so a session without write access is refused before the target is
// looked up.
Status require_edit_access(Connection& conn, const Session& s, int32_t project_id) {
  return require_module_access(conn, s, WindowKey::TimeDistribution, Access::Write, true, project_id);
}

// The delete and the inserts run in one callback of with_project_write, and an error from either
// comes back through it to the edit.
Status write_rows(Connection& conn, int32_t project_id, int32_t version, const TargetRef& target,
                  const MonthPercentages& months, CurveSource source) {
  auto written = with_project_write(conn, project_id, version, [&](ProjectWrite&) -> Status {
    return rewrite_distribution_rows(conn, project_id, target, months, source);
  });
  CVZ_TRY_STATUS(written);
  return {};
}

}  // namespace

Result<DistributionLines> load_distribution_rows(Connection& conn, const Session& s, int32_t project_id) {
  CVZ_TRY_STATUS(require_module_access(conn, s, WindowKey::Boq, Access::Read, true, project_id));
  CVZ_TRY_ASSIGN(BoqView boq, build_boq_view(conn, s.user_id, project_id));

  // Two maps, as a bill and an item may carry the same id number.
  Entries bills;
  Entries items;
  {
    // The order by month is what lets settle_months skip its sort when the keys are already
    // canonical.
    CVZ_TRY_ASSIGN(Statement st, conn.query("SELECT bill_id, item_id, month, pct_s, source FROM time_distribution "
                                            "WHERE project_id = ?1 ORDER BY month",
                                            project_id));
    while (true) {
      CVZ_TRY_ASSIGN(const bool row, st.step());
      if (!row) break;
      Entries* target = nullptr;
      int32_t id = 0;
      // A row belongs to its bill if bill_id is set, else to its item; a row with neither is
      // passed over before its source is checked.
      if (!st.is_null(0)) {
        target = &bills;
        id = st.int32(0);
      } else if (!st.is_null(1)) {
        target = &items;
        id = st.int32(1);
      } else {
        continue;
      }
      // A stored source that is not a CurveSource fails the whole load, not just this row.
      CVZ_TRY_ASSIGN(const CurveSource source, checked_enum<CurveSource>(st, 4));
      (*target)[id].push_back({st.text(2), quantity_from_scaled(st.int64(3)), source});
    }
  }

  // The pointer leads into boq.items, which must stay unchanged until the item lines are built.
  struct OwnItem {
    const ItemRow* item;
    Decimal amount;
  };
  std::vector<OwnItem> own;
  std::unordered_map<int32_t, Decimal> deductions;
  for (const auto& item : boq.items) {
    // An item without rows of its own stays in its bill's amount and follows the bill's months.
    if (item.is_summary || !items.contains(item.id)) continue;
    const Decimal amount = parse_amount_or_zero(item.amount);
    own.push_back({&item, amount});
    // Keeps money from counting twice: a bill of 1000 whose items of 200 and 300 have their own
    // months gets a line of 500, and the three lines still add up to 1000.
    deductions[item.bill_id] += amount;
  }

  DistributionLines out;
  out.lines.reserve(boq.bills.size() + own.size());
  for (const auto& bill : boq.bills) {
    DistributionLine line;
    line.bill_id = bill.id;
    line.label = bill.no + " " + bill.name;
    line.amount = parse_amount_or_zero(bill.amount);
    if (auto d = deductions.find(bill.id); d != deductions.end()) line.amount -= d->second;
    if (auto e = bills.find(bill.id); e != bills.end()) settle_months(e->second, line.months, line.source);
    out.lines.push_back(std::move(line));
  }
  std::sort(own.begin(), own.end(), [](const OwnItem& a, const OwnItem& b) { return a.item->id < b.item->id; });
  for (const auto& o : own) {
    DistributionLine line;
    line.item_id = o.item->id;
    line.label = o.item->reference + " " + o.item->description;
    line.amount = o.amount;
    // The months are moved out of the map here, so an entry can be settled only once. The lookup
    // finds an existing entry, as own holds only items that have one.
    settle_months(items[o.item->id], line.months, line.source);
    out.lines.push_back(std::move(line));
  }
  // An item deleted since keeps its months (undo brings it back with them):
  // its row stays, marked, worth nothing, as the item is out of the BoQ.
  {
    CVZ_TRY_ASSIGN(Statement st,
                   conn.query("SELECT i.id, i.ref, i.description FROM boq_items i JOIN bills b ON b.id = i.bill_id "
                              "WHERE i.project_id = ?1 AND i.is_summary = 0 AND "
                              "(i.deleted_at IS NOT NULL OR b.deleted_at IS NOT NULL) AND i.id IN (SELECT item_id "
                              "FROM time_distribution WHERE project_id = ?1 AND item_id IS NOT NULL) ORDER BY i.id",
                              project_id));
    while (true) {
      CVZ_TRY_ASSIGN(const bool row, st.step());
      if (!row) break;
      CVZ_TRY_ASSIGN(const int32_t id, st.checked_int32(0));
      DistributionLine line;
      line.item_id = id;
      line.label = st.text(1) + " (deleted) " + st.text(2);
      line.deleted = true;
      settle_months(items[id], line.months, line.source);
      out.lines.push_back(std::move(line));
    }
  }
  // Taken from the BoQ totals, not summed from the lines; build_earned_value_rows hands it on as
  // the budget.
  out.revised_total = parse_amount_or_zero(boq.totals.revised);
  return out;
}

Result<DistView> build_distribution_view(Connection& conn, const Session& s, int32_t project_id) {
  CVZ_TRY_STATUS(require_module_access(conn, s, WindowKey::TimeDistribution, Access::Read, true, project_id));
  CVZ_TRY_ASSIGN(DistributionLines loaded, load_distribution_rows(conn, s, project_id));

  DistView view;
  // Each line's months are already in order, so its front and back are enough to find the span of
  // the grid. Empty lines are skipped because they have neither.
  std::optional<std::string> first;
  std::optional<std::string> last;
  for (const auto& line : loaded.lines) {
    if (line.months.empty()) continue;
    if (!first || line.months.front().first < *first) first = line.months.front().first;
    if (!last || line.months.back().first > *last) last = line.months.back().first;
  }
  if (first) view.months = month_range(*first, *last);

  const MonthAmountList planned = planned_value_by_month(loaded.lines);
  // The keys and pointers refer into planned, as those of column refer into view.months, so
  // neither list may grow or be reassigned while the maps are in use.
  std::unordered_map<std::string_view, const Decimal*> planned_at;
  for (const auto& [month, amount] : planned) planned_at.emplace(month, &amount);
  std::unordered_map<std::string_view, size_t> column;
  Decimal running;
  view.planned.reserve(view.months.size());
  view.planned_cum.reserve(view.months.size());
  for (size_t i = 0; i < view.months.size(); ++i) {
    column.emplace(view.months[i], i);
    // A column without planned value shows zero and leaves the running sum as it was: 100,
    // nothing, 50 gives 100, 100, 150 cumulative.
    auto p = planned_at.find(view.months[i]);
    const Decimal value = p == planned_at.end() ? Decimal() : *p->second;
    running += value;
    view.planned.push_back(format_money(value));
    view.planned_cum.push_back(format_money(running));
  }
  // Covers the shown columns only; value planned after the last one is reported apart, as
  // cut_amount with its first month.
  view.total = format_money(running);
  if (!view.months.empty()) {
    if (auto cut = planned_after(planned, view.months.back())) {
      view.cut_from = cut->first_month;
      view.cut_amount = format_money(cut->left_out);
    }
  }

  view.rows.reserve(loaded.lines.size());
  for (auto& line : loaded.lines) {
    DistRow row;
    row.bill_id = line.bill_id;
    row.item_id = line.item_id;
    // The label is moved out, so loaded.lines is used up from here on; the planned values had to
    // be worked out before.
    row.label = std::move(line.label);
    row.amount = format_money(line.amount);
    // One slot per column; a month without a percentage stays blank, not 0.
    row.pct.assign(view.months.size(), std::string());
    Decimal total;
    bool all_shown = true;
    for (const auto& [month, pct] : line.months) {
      total += pct;
      if (auto c = column.find(month); c != column.end()) {
        row.pct[c->second] = format_decimal(pct);
      } else {
        all_shown = false;
      }
    }
    // Sums every month of the line, shown or not. The comparison with 100 below is exact: three
    // months of 33.33 give 99.99, and the row is not ok.
    row.total = format_decimal(total);
    row.source = std::move(line.source);
    row.deleted = line.deleted;
    // Percentages past the last column count in no planned value, so a row
    // with any of them is not right, whatever its total.
    row.ok = line.months.empty() || (all_shown && total == Decimal(100));
    view.rows.push_back(std::move(row));
  }
  return view;
}

Result<TargetRef> resolve_dist_target(Connection& conn, int32_t project_id, const DistTarget& target) {
  // Equal flags mean both ids or neither, and both cases are refused.
  if (target.bill_id.has_value() == target.item_id.has_value())
    return CommandError::invalid("Choose a bill or an item.");
  const bool bill = target.bill_id.has_value();
  const std::string sql =
      bill ? "SELECT project_id FROM bills WHERE id = ?1 AND deleted_at IS NULL"
           : "SELECT project_id FROM boq_items WHERE id = ?1 AND deleted_at IS NULL AND is_summary = 0";
  CVZ_TRY_ASSIGN(Statement st, conn.query(sql, bill ? *target.bill_id : *target.item_id));
  CVZ_TRY_ASSIGN(const bool row, st.step());
  // An id from another project gets the same answer as one that does not exist.
  if (!row || st.int64(0) != project_id)
    return CommandError::not_found(bill ? "Bill not found." : "BOQ item not found.");
  return TargetRef{target.bill_id, target.item_id};
}

// The target must have exactly one id set, as resolve_dist_target returns it: the else branch uses
// item_id without testing it. Run it inside a transaction that is abandoned on error, since a
// percentage can be refused after the old rows are already deleted.
Status rewrite_distribution_rows(Connection& conn, int32_t project_id, const TargetRef& target,
                                 const MonthPercentages& months, CurveSource source) {
  // Equality on the target's own id lets the delete use that id's unique index
  // rather than walk every row of the project.
  if (target.bill_id) {
    CVZ_TRY_STATUS(
        conn.execute("DELETE FROM time_distribution WHERE project_id = ?1 AND bill_id = ?2 AND item_id IS NULL",
                     project_id, *target.bill_id));
  } else {
    CVZ_TRY_STATUS(
        conn.execute("DELETE FROM time_distribution WHERE project_id = ?1 AND item_id = ?2 AND bill_id IS NULL",
                     project_id, target.item_id));
  }
  // Prepared once and reset after each month. The id that is not set goes in as null, which is how
  // the load tells bill rows from item rows.
  CVZ_TRY_ASSIGN(Statement st, conn.prepare("INSERT INTO time_distribution (project_id, bill_id, item_id, month, "
                                            "pct_s, source) VALUES (?1, ?2, ?3, ?4, ?5, ?6)"));
  for (const auto& [month, pct] : months) {
    // A target whose months are all zero therefore ends with no rows, the same as after
    // clear_distribution.
    if (pct.is_zero()) continue;
    CVZ_TRY_ASSIGN(const int64_t pct_s, scale_quantity_or_error(pct, "Percentage"));
    st.bind_all(project_id, target.bill_id, target.item_id, month, pct_s, enum_text(source));
    CVZ_TRY_STATUS(st.run());
    st.reset();
  }
  return {};
}

// The list replaces the target's whole distribution, so a month left out or left blank loses its
// stored percentage.
Status set_distribution(Connection& conn, const Session& s, int32_t project_id, int32_t version,
                        const DistTarget& target, const std::vector<MonthPctText>& pct) {
  CVZ_TRY_STATUS(require_edit_access(conn, s, project_id));
  CVZ_TRY_ASSIGN(const TargetRef ref, resolve_dist_target(conn, project_id, target));
  MonthPercentages months;
  months.reserve(pct.size());
  for (const auto& entry : pct) {
    CVZ_TRY_STATUS(month_text_check(entry.month));
    // Comes after the month check, so a bad month is refused even when its percentage is blank.
    if (trim_ws(entry.pct).empty()) continue;
    CVZ_TRY_ASSIGN(const Decimal value, parse_number_input(entry.pct, "Percentage"));
    // Tests each value as entered, before it is rounded to four places: 100.00001 is refused,
    // while 12.34565 is kept as 12.3457. The sum over the months is not limited here; the grid
    // shows through ok whether it is 100.
    if (value < Decimal(0) || value > Decimal(100))
      return CommandError::invalid("A monthly percentage is between 0 and 100.");
    // Stored in canonical form: 2024-3 and 2024-03 are one month.
    months.emplace_back(canonical_month_key(entry.month), value.round_half_away(4));
  }
  return write_rows(conn, project_id, version, ref, months, CurveSource::Manual);
}

Status apply_distribution_shape(Connection& conn, const Session& s, int32_t project_id, int32_t version,
                                const DistTarget& target, std::string_view shape, std::string_view from,
                                std::string_view to) {
  CVZ_TRY_STATUS(require_edit_access(conn, s, project_id));
  CVZ_TRY_ASSIGN(const TargetRef ref, resolve_dist_target(conn, project_id, target));
  // The enum serves only as a check; the shape travels on as text.
  if (!enum_from_text<CurveShape>(shape)) return CommandError::invalid("Choose a curve shape.");
  CVZ_TRY_STATUS(month_text_check(from));
  CVZ_TRY_STATUS(month_text_check(to));
  // Compared and spread in canonical form, where text order is calendar order.
  const std::string first = canonical_month_key(from);
  const std::string last = canonical_month_key(to);
  // One single month is allowed, as equal keys pass. For 2024-9 to 2024-10 the raw texts would
  // compare the wrong way round and a valid span would be refused.
  if (last < first) return CommandError::invalid("The last month is before the first month.");
  return write_rows(conn, project_id, version, ref, shape_month_percentages(shape, first, last), CurveSource::Shape);
}

Status clear_distribution(Connection& conn, const Session& s, int32_t project_id, int32_t version,
                          const DistTarget& target) {
  CVZ_TRY_STATUS(require_edit_access(conn, s, project_id));
  CVZ_TRY_ASSIGN(const TargetRef ref, resolve_dist_target(conn, project_id, target));
  // With no months the rewrite only deletes, so the source given here is never stored.
  return write_rows(conn, project_id, version, ref, {}, CurveSource::Manual);
}

}  // namespace corvane
