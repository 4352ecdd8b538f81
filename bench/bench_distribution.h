// The time distribution every schedule benchmark starts from: 200 bills
// spread evenly over 600 months, each with ten items spread over 24 months of
// their own.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "util/result.h"
#include "util/sqlite.h"
#include "util/ulid.h"

namespace corvane::bench {

// The sizes depend on each other. kItemMonths must stay below kMonths, since their difference is a
// divisor in the fill, and the two percentages written there as numbers fit only 600 and 24
// months.
constexpr int kBills = 200;
constexpr int kItemsPerBill = 10;
constexpr int kMonths = 600;
constexpr int kItemMonths = 24;

// `months` holds at least kMonths keys.
inline Status fill_spread_bills(Connection& c, const std::string& now, int32_t project,
                                const std::vector<std::string>& months) {
  // The three statements are prepared once and reused for all 2,200 bills and items and 168,000
  // distribution rows, so SQL parsing does not dominate the fill.
  CVZ_TRY_ASSIGN(Statement bill, c.prepare("INSERT INTO bills (uuid, project_id, no, name, sort, created_at, "
                                           "updated_at) VALUES (?1, ?2, ?3, 'Bill', ?4, ?5, ?5)"));
  CVZ_TRY_ASSIGN(Statement item,
                 c.prepare("INSERT INTO boq_items (uuid, project_id, bill_id, ref, description, unit, qty_s, rate_s, "
                           "sort, created_at, updated_at) VALUES (?1, ?2, ?3, ?4, 'Item', 'm', ?5, ?6, ?7, ?8, ?8)"));
  CVZ_TRY_ASSIGN(Statement row, c.prepare("INSERT INTO time_distribution (project_id, bill_id, item_id, month, pct_s, "
                                          "source) VALUES (?1, ?2, ?3, ?4, ?5, 'shape')"));
  // Callers set exactly one of the two ids: the bill's for a bill row, the item's for an item row.
  // The reset makes the shared statement ready to be bound again.
  auto add_row = [&](std::optional<int64_t> bill_id, std::optional<int64_t> item_id, const std::string& month,
                     int64_t pct_s) -> Status {
    row.bind_all(project, bill_id, item_id, month, pct_s);
    CVZ_TRY_STATUS(row.run());
    row.reset();
    return {};
  };
  for (int b = 0; b < kBills; ++b) {
    bill.bind_all(new_ulid(), project, std::to_string(b + 1), b, now);
    CVZ_TRY_STATUS(bill.run());
    bill.reset();
    // Must be read before add_row, whose inserts move the last row id.
    const int64_t bill_id = c.last_insert_rowid();
    // 100 % over 600 months: 1,666 ten-thousandths a month, the rest in the last.
    for (int m = 0; m < kMonths; ++m)
      CVZ_TRY_STATUS(
          add_row(bill_id, std::nullopt, months[m], m + 1 < kMonths ? 1666 : 1000000 - 1666 * (kMonths - 1)));
    for (int i = 0; i < kItemsPerBill; ++i) {
      item.bind_all(new_ulid(), project, bill_id, std::to_string(b + 1) + "." + std::to_string(i + 1), int64_t{125000},
                    int64_t{(1000 + b + i) * 10000}, i, now);
      CVZ_TRY_STATUS(item.run());
      item.reset();
      const int64_t item_id = c.last_insert_rowid();
      // Starts each item one month after the one before and wraps after 576 starts: bill 57, item
      // 6 gives 576 and begins at month 0 again. The latest start is 575, so the last index used
      // is 598, inside the 600 keys.
      const int first = (b * kItemsPerBill + i) % (kMonths - kItemMonths);
      // 23 months of 41667 make 958341, and the last month's 41659 brings the item to exactly
      // 1000000.
      for (int m = 0; m < kItemMonths; ++m)
        CVZ_TRY_STATUS(add_row(std::nullopt, item_id, months[first + m], m + 1 < kItemMonths ? 41667 : 41659));
    }
  }
  return {};
}

}  // namespace corvane::bench
