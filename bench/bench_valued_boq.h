// A remeasured project's bill of quantities at size with its applications:
// 20 bills of 1,000 items (every tenth a summary heading over the nine after
// it, every third a budget) and 24 monthly applications from January 2024,
// the first 12 certified and the last a draft, holding an applied and a
// certified quantity on every item. Shared by the benchmarks of the views
// that value the applications.
#pragma once

#include <cstdio>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "util/result.h"
#include "util/sqlite.h"
#include "util/ulid.h"

namespace corvane::bench {

constexpr int kValuedBills = 20;
constexpr int kValuedItemsPerBill = 1000;
constexpr int kApplications = 24;
constexpr int kCertifiedApplications = 12;

// The last day of the n-th month from January 2024 (n from 0).
inline std::string month_end(int n) {
  static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  const int year = 2024 + n / 12, month = n % 12 + 1;
  const int day = kDays[month - 1] + (month == 2 && year % 4 == 0 ? 1 : 0);
  char text[11];
  std::snprintf(text, sizeof text, "%04d-%02d-%02d", year, month, day);
  return text;
}

// Called for every item that is not a heading: its index in its bill and its id.
using EachValuedItem = std::function<Status(int index, int64_t item)>;

// Fills the project and answers the ids of the items that are not headings,
// in BoQ order.
inline Result<std::vector<int64_t>> fill_valued_boq(Connection& c, int32_t project, const std::string& now,
                                                    const EachValuedItem& each = nullptr) {
  CVZ_TRY_STATUS(c.execute("INSERT INTO contracts (project_id, type) VALUES (?1, 'remeasured')", project));
  CVZ_TRY_STATUS(c.execute("INSERT INTO project_settings (project_id) VALUES (?1)", project));
  int64_t periods[kApplications];
  for (int p = 0; p < kApplications; ++p) {
    const bool certified = p < kCertifiedApplications;
    const char* status = certified ? "certified" : (p + 1 < kApplications ? "submitted" : "draft");
    CVZ_TRY_STATUS(
        c.execute("INSERT INTO periods (uuid, project_id, no, cutoff, status, submitted_at, certified_at, created_at, "
                  "updated_at) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?8)",
                  new_ulid(), project, p + 1, month_end(p), status,
                  p + 1 < kApplications ? std::optional(month_end(p)) : std::nullopt,
                  certified ? std::optional(month_end(p)) : std::nullopt, now));
    periods[p] = c.last_insert_rowid();
  }
  std::vector<int64_t> items;
  items.reserve(kValuedBills * kValuedItemsPerBill);
  for (int b = 0; b < kValuedBills; ++b) {
    CVZ_TRY_STATUS(c.execute(
        "INSERT INTO bills (uuid, project_id, no, name, sort, created_at, updated_at) VALUES (?1, ?2, ?3, ?4, ?5, ?6, "
        "?6)",
        new_ulid(), project, std::to_string(b + 1), "Bill " + std::to_string(b + 1), b, now));
    const int64_t bill = c.last_insert_rowid();
    std::optional<int64_t> heading;
    for (int i = 0; i < kValuedItemsPerBill; ++i) {
      const bool summary = i % 10 == 0;
      CVZ_TRY_STATUS(
          c.execute("INSERT INTO boq_items (uuid, project_id, bill_id, parent_id, ref, description, unit, qty_s, "
                    "rate_s, budget_c, sort, is_summary, created_at, updated_at) VALUES (?1, ?2, ?3, ?4, ?5, "
                    "'Reinforced concrete in foundations', 'm3', ?6, ?7, ?8, ?9, ?10, ?11, ?11)",
                    new_ulid(), project, bill, summary ? std::nullopt : heading,
                    std::to_string(b + 1) + "." + std::to_string(i + 1), (i % 89 + 1) * 10000, (i % 97) * 12345 + 5,
                    i % 3 == 0 ? std::optional<int64_t>((i % 89 + 1) * 100000) : std::nullopt, i, summary, now));
      const int64_t item = c.last_insert_rowid();
      if (summary) {
        heading = item;
        continue;
      }
      items.push_back(item);
      for (int p = 0; p < kApplications; ++p) {
        CVZ_TRY_STATUS(c.execute(
            "INSERT INTO period_quantities (period_id, boq_item_id, sub_qty_s, appr_qty_s) VALUES (?1, ?2, ?3, ?4)",
            periods[p], item, (i % 89) * 200 * (p + 1) + 1,
            p < kCertifiedApplications ? (i % 89) * 150 * (p + 1) + 1 : 0));
      }
      if (each) CVZ_TRY_STATUS(each(i, item));
    }
  }
  return items;
}

}  // namespace corvane::bench
