// Two contracts at size with their applications, shared by the benchmarks
// of the views that value the applications and of the writes they guard.
//
// A remeasured project's bill of quantities at size with its applications:
// 20 bills of 1,000 items (every tenth a summary heading over the nine after
// it, every third a budget) and 24 monthly applications from January 2024,
// the first 12 certified and the last a draft, holding an applied and a
// certified quantity on every item. Shared by the benchmarks of the views
// that value the applications.
#pragma once

#include <algorithm>
#include <cstdio>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "bench_project.h"
#include "repo/valuation/reads.h"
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
  char text[40];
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

constexpr int kContractBills = 20;
constexpr int kClaimedEach = 200;

// What the application before the draft is: certified like those before it,
// submitted, submitted with its retention held at its limit (a share of the
// contract sum), or, with every other application, a draft (none sent out).
enum class LastSent { Certified, Submitted, SubmittedAtLimit, NoneSent };

// A contract of 20 bills (headings over sub-headings over items) with 24
// applications of 200 newly claimed items each: a past certificate, twelve
// certified and paid, ten certified (each keeping its figures as issued),
// the one before the draft as `LastSent` says, then the draft.
struct ValuationBench : BenchProject {
  int items_per_bill = 0;
  int32_t draft = 0;
  int32_t certificate = 0;  // the latest, the one before the draft
  int32_t edited_item = 0;
  int32_t valued_item = 0;    // claimed by every application sent out
  int32_t unvalued_item = 0;  // claimed by no application
  int32_t version = 0;
  LastSent last = LastSent::Certified;

  explicit ValuationBench(int items, LastSent last_sent = LastSent::Certified)
      : items_per_bill(items / kContractBills), last(last_sent) {
    open([this](Connection& c, const std::string& now) { return fill(c, now); });
    if (!ready) return;
    auto v = call_command(state, "project_version_of", {{"projectId", project}});
    if (v.kind != Envelope::Kind::Ok) {
      ready = false;
      error = v.value.dump();
      return;
    }
    version = v.value.get<int32_t>();
  }

  Status fill(Connection& c, const std::string& now) {
    CVZ_TRY_STATUS(c.execute("INSERT INTO contracts (project_id, type) VALUES (?1, 'remeasured')", project));
    CVZ_TRY_STATUS(
        c.execute("INSERT INTO project_settings (project_id, retention_pct_s, retention_limit_pct_s, vat_pct_s) "
                  "VALUES (?1, 100000, ?2, 150000)",
                  project, last == LastSent::SubmittedAtLimit ? 1000 : 50000));
    std::vector<int64_t> claimable;
    for (int b = 0; b < kContractBills; ++b) {
      CVZ_TRY_STATUS(
          c.execute("INSERT INTO bills (uuid, project_id, no, name, sort, created_at, updated_at) "
                    "VALUES (?1, ?2, ?3, 'Bill', ?4, ?5, ?5)",
                    new_ulid(), project, std::to_string(b + 1), b, now));
      const int64_t bill = c.last_insert_rowid();
      std::optional<int64_t> heading, sub_heading;
      for (int i = 0; i < items_per_bill; ++i) {
        // Every hundredth row a heading, every tenth a sub-heading under it.
        const bool top = i % 100 == 0;
        const bool summary = top || i % 10 == 0;
        std::optional<int64_t> parent;
        if (!top) parent = summary ? heading : sub_heading;
        CVZ_TRY_STATUS(
            c.execute("INSERT INTO boq_items (uuid, project_id, bill_id, parent_id, ref, description, unit, qty_s, "
                      "rate_s, sort, is_summary, created_at, updated_at) VALUES (?1, ?2, ?3, ?4, ?5, "
                      "'Reinforced concrete in foundations', 'm3', ?6, ?7, ?8, ?9, ?10, ?10)",
                      new_ulid(), project, bill, parent, std::to_string(b + 1) + "." + std::to_string(i + 1),
                      (i % 89 + 1) * 10000, (i % 97) * 12345 + 5, i, summary, now));
        const int64_t item = c.last_insert_rowid();
        if (top)
          heading = item;
        else if (summary)
          sub_heading = item;
        else
          claimable.push_back(item);
      }
    }
    for (int no = 1; no <= kApplications; ++no) {
      const bool past = no == 1;
      const bool draft_one = no == kApplications;
      const bool before_draft = no == kApplications - 1;
      const bool submitted = last == LastSent::Submitted || last == LastSent::SubmittedAtLimit;
      const char* status = draft_one || last == LastSent::NoneSent ? "draft"
                           : submitted && before_draft             ? "submitted"
                           : no <= 13 && !past                     ? "paid"
                                                                   : "certified";
      const bool issued = std::string(status) == "certified" || std::string(status) == "paid";
      const std::optional<std::string> hist =
          past ? std::optional<std::string>(R"({"wd":"250000","vo":"0","claims":"0","mos":"0","gross":"250000",)"
                                            R"("ret":"25000","adv":"0","ded":"0","net":null,"vat":null})")
               : std::nullopt;
      CVZ_TRY_STATUS(c.execute(
          "INSERT INTO periods (uuid, project_id, no, cutoff, status, mos_c, hist_only, hist, certified_at, "
          "created_at, updated_at) VALUES (?1, ?2, ?3, ?4, ?5, 0, ?6, ?7, ?8, ?9, ?9)",
          new_ulid(), project, no,
          "20" + std::to_string(24 + no / 12) + "-" + (no % 12 < 9 ? "0" : "") + std::to_string(no % 12 + 1) + "-25",
          status, past && last != LastSent::NoneSent, last == LastSent::NoneSent ? std::nullopt : hist,
          issued ? std::optional<std::string>("2026-01-01") : std::nullopt, now));
      const int64_t period = c.last_insert_rowid();
      if (draft_one) draft = static_cast<int32_t>(period);
      if (no == kApplications - 1) certificate = static_cast<int32_t>(period);
      if (past && last != LastSent::NoneSent) continue;
      // Every item claimed so far stays claimed; 200 more each time.
      const size_t upto = std::min(claimable.size(), static_cast<size_t>((no - 1) * kClaimedEach));
      for (size_t k = 0; k < upto; ++k)
        CVZ_TRY_STATUS(
            c.execute("INSERT INTO period_quantities (period_id, boq_item_id, sub_qty_s, appr_qty_s, cert_rate_s) "
                      "VALUES (?1, ?2, ?3, ?3, ?4)",
                      period, claimable[k], static_cast<int64_t>(k % 7 + 1) * 10000,
                      issued ? std::optional<int64_t>((k % 97) * 12345 + 5) : std::nullopt));
      if (std::string(status) == "paid")
        CVZ_TRY_STATUS(
            c.execute("INSERT INTO period_payments (uuid, period_id, date, amount_c, created_at) VALUES (?1, ?2, "
                      "'2026-02-01', 100000, ?3)",
                      new_ulid(), period, now));
    }
    edited_item = static_cast<int32_t>(claimable[claimable.size() / 2]);
    valued_item = static_cast<int32_t>(claimable.front());
    unvalued_item = static_cast<int32_t>(claimable.back());
    // Certified and paid, they keep their figures and rows as issued.
    return keep_issued_certificates(c, project);
  }
};

}  // namespace corvane::bench
