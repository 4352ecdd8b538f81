// Cost control on a project of 20,000 items in 20 bills (every tenth a
// summary heading over the nine after it) with 24 applications (the first 12
// certified) holding a quantity on every item, 50,000 expenses and 2,000
// commitments; for the raising of issues also 500 variations, 200 notices,
// 300 claims and bonds and 40 subcontracts. Times get_cvr, get_cost_report
// by bill and by category, and refresh_issues.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "bench_project.h"
#include "bench_valued_boq.h"

using namespace corvane;
using corvane::bench::kApplications;
using corvane::bench::month_end;

namespace {

constexpr int kExpenses = 50000;
constexpr int kCommitments = 2000;
constexpr int kVariations = 500;
constexpr int kNotices = 200;
// Covers claims and bonds together, 150 of each. The commitments go into the same register_rows
// table but are counted by kCommitments.
constexpr int kRegisterRows = 300;
constexpr int kSubcontracts = 40;

struct BenchControl : corvane::bench::BenchProject {
  BenchControl() {
    // The fill runs as a callback of open, and its inserts use the project member, so that id must
    // be set before the callback is called.
    open([this](Connection& c, const std::string& now) { return fill(c, now); });
  }

  // The bill comes first because the expenses need its item ids. Errors come back as a Status, and
  // the last step's Status is the result of the whole fill.
  Status fill(Connection& c, const std::string& now) {
    CVZ_TRY_ASSIGN(const std::vector<int64_t> items, bench::fill_valued_boq(c, project, now));
    static constexpr const char* kCategories[] = {"labour", "plant", "material", "subcontract", "other"};
    for (int e = 0; e < kExpenses; ++e) {
      std::optional<int64_t> item;  // every tenth expense is booked to no item
      // Multiplying by 7919 scatters neighbouring expenses over the bill instead of filling it in
      // order: with 20,000 ids, expense 3 gives 23,757 and so index 3,757. The largest product,
      // 49,999 * 7919, is about 396 million and still fits an int; a much larger kExpenses would
      // not. The list must not be empty, as its size is the divisor.
      if (e % 10 != 0) item = items[(e * 7919) % items.size()];
      // Amounts run from 50 to 996,050 and one expense in 13 is a draft. Since a multiple of ten
      // is also a multiple of five, the expenses without an item are all labour, which makes up
      // half of that category.
      CVZ_TRY_STATUS(c.execute(
          "INSERT INTO expenses (uuid, project_id, item_id, cost_category, date, actual_c, status, created_at, "
          "updated_at) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?8)",
          new_ulid(), project, item, kCategories[e % 5], month_end(e % kApplications), (e % 997) * 1000 + 50,
          e % 13 == 0 ? "draft" : "approved", now));
    }
    // Every fourth commitment is coded to a category, the others to a number from 1 to 25. For k =
    // 7 the code is "8" and the sum "710"; for k = 8 they are "subcontract" and "810". The sum is
    // stored as a JSON string, not a number.
    for (int k = 0; k < kCommitments; ++k) {
      const std::string data = R"({"cost_code":")" +
                               (k % 4 == 0 ? std::string(kCategories[k % 5]) : std::to_string(k % 25 + 1)) +
                               R"(","committed":")" + std::to_string(k % 500 * 100 + 10) + R"(","order_date":")" +
                               month_end(k % kApplications) + R"("})";
      CVZ_TRY_STATUS(add_register_row(c, now, "commitments", "PO-" + std::to_string(k), data, "Open"));
    }
    return fill_sources(c, now);
  }

  // What the raising of issues reads besides the applications.
  Status fill_sources(Connection& c, const std::string& now) {
    for (int v = 0; v < kVariations; ++v) {
      CVZ_TRY_STATUS(
          c.execute("INSERT INTO variations (uuid, project_id, ref, title, date, status, created_at, updated_at) "
                    "VALUES (?1, ?2, ?3, 'Additional works', ?4, ?5, ?6, ?6)",
                    new_ulid(), project, "VO-" + std::to_string(v + 1), month_end(v % kApplications),
                    v % 2 == 0 ? "pending" : "approved", now));
    }
    for (int n = 0; n < kNotices; ++n) {
      CVZ_TRY_STATUS(c.execute(
          "INSERT INTO notices (uuid, project_id, no, event_date, days, subject, status, created_at, updated_at) "
          "VALUES (?1, ?2, ?3, ?4, 28, 'Late information', 'draft', ?5, ?5)",
          new_ulid(), project, "N-" + std::to_string(n + 1), month_end(n % kApplications), now));
    }
    // Even rows are claims and odd rows bonds, sharing one run of refs: R-0 is a claim, R-1 a
    // bond. As kApplications is even, claims only get even month indexes and bonds odd ones.
    for (int r = 0; r < kRegisterRows; ++r) {
      const bool claim = r % 2 == 0;
      const std::string data =
          claim ? R"({"event":"Delay","event_date":")" + month_end(r % kApplications) + R"("})"
                : R"({"type":"Performance bond","expiry":")" + month_end(r % kApplications) + R"("})";
      CVZ_TRY_STATUS(add_register_row(c, now, claim ? "claims" : "bonds", "R-" + std::to_string(r), data,
                                      claim ? "Notified" : "Active"));
    }
    CVZ_TRY_STATUS(
        c.execute("INSERT INTO subcontractors (uuid, name, created_at, updated_at) VALUES (?1, 'Steel Co', "
                  "?2, ?2)",
                  new_ulid(), now));
    // Must be read before the loop below, whose own inserts change the last row id.
    const int64_t subcontractor = c.last_insert_rowid();
    for (int s = 0; s < kSubcontracts; ++s) {
      CVZ_TRY_STATUS(
          c.execute("INSERT INTO subcontracts (uuid, project_id, subcontractor_id, ref, created_at, "
                    "updated_at) VALUES (?1, ?2, ?3, ?4, ?5, ?5)",
                    new_ulid(), project, subcontractor, "SC-" + std::to_string(s + 1), now));
    }
    return {};
  }

  // Commitments, claims and bonds share one table and are told apart by the register column alone;
  // data is the JSON text of the row's own fields.
  Status add_register_row(Connection& c, const std::string& now, const char* reg, const std::string& ref,
                          const std::string& data, const char* status) {
    return c.execute(
        "INSERT INTO register_rows (uuid, project_id, register, ref, data, status, sort, created_at, updated_at) "
        "VALUES (?1, ?2, ?3, ?4, ?5, ?6, 0, ?7, ?7)",
        new_ulid(), project, reg, ref, data, status, now);
  }
};

// Callers take the state and the project id from separate calls, so each call has to give the same
// object.
BenchControl& data() { return corvane::bench::kept_for_run<BenchControl>(); }

using corvane::bench::run_command;

void BM_GetCvr(benchmark::State& bench) {
  run_command(bench, data(), "get_cvr", {{"projectId", data().project}, {"cutoff", "2025-06-30"}});
}
BENCHMARK(BM_GetCvr)->Unit(benchmark::kMillisecond);

// The first CVR after a change the kept valuation holds nothing of: the terms
// saved as they are, which raises the project's version, before each read.
void BM_GetCvrAfterAChange(benchmark::State& bench) {
  BenchControl& b = data();
  if (!b.check(bench)) return;
  // Read once, since every pass saves these same terms back.
  const Envelope terms = call_command(b.state, "get_terms", {{"projectId", b.project}});
  for (auto _ : bench) {
    bench.PauseTiming();
    // Read again in each pass: the save before it raised the version, so one fetched ahead of the
    // loop would be out of date from the second pass on.
    const Envelope version = call_command(b.state, "project_version_of", {{"projectId", b.project}});
    const Envelope saved = call_command(b.state, "update_terms",
                                        {{"projectId", b.project}, {"version", version.value}, {"terms", terms.value}});
    // Without a successful save the read below would not follow a change, so the run is marked as
    // failed and the loop left.
    if (saved.kind != Envelope::Kind::Ok) {
      bench.SkipWithError(saved.value.dump().c_str());
      break;
    }
    // Only the get_cvr call is timed; reading the version and saving the terms stay outside the
    // measurement.
    bench.ResumeTiming();
    Envelope e = call_command(b.state, "get_cvr", {{"projectId", b.project}, {"cutoff", "2025-06-30"}});
    benchmark::DoNotOptimize(e.value.size());
  }
}
BENCHMARK(BM_GetCvrAfterAChange)->Unit(benchmark::kMillisecond);

void BM_GetCostReportByBill(benchmark::State& bench) {
  run_command(bench, data(), "get_cost_report",
              {{"projectId", data().project}, {"cutoff", "2025-06-30"}, {"group", "bill"}});
}
BENCHMARK(BM_GetCostReportByBill)->Unit(benchmark::kMillisecond);

void BM_GetCostReportByCategory(benchmark::State& bench) {
  run_command(bench, data(), "get_cost_report",
              {{"projectId", data().project}, {"cutoff", "2025-06-30"}, {"group", "category"}});
}
BENCHMARK(BM_GetCostReportByCategory)->Unit(benchmark::kMillisecond);

void BM_RefreshIssues(benchmark::State& bench) {
  run_command(bench, data(), "refresh_issues", {{"projectId", data().project}});
}
BENCHMARK(BM_RefreshIssues)->Unit(benchmark::kMillisecond);

}  // namespace
CORVANE_BENCHMARK_MAIN();
