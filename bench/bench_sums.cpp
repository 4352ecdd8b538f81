// The statement of sums on a large BoQ: 20,000 live items in 20 bills, 50 of
// them provisional or prime-cost sums (by description, basis or bill), 500
// instructions and a certified application holding their quantities. The
// finder reads every live item and tests its texts against the patterns.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>

#include "app/app_state.h"
#include "app/workspace.h"
#include "bench_project.h"
#include "commands/dispatch.h"
#include "util/clock.h"
#include "util/ulid.h"

namespace fs = std::filesystem;
using namespace corvane;

namespace {

constexpr int kBills = 20;
constexpr int kItemsPerBill = 1000;
// 1,000 is not a multiple of 400, so bills hold three and two sums in turn: items 0, 400 and 800
// of the first bill, 200 and 600 of the second.
constexpr int kSumEvery = 400;  // 50 sums in 20,000 items
constexpr int kInstructionsPerSum = 10;

struct BenchSums : bench::BenchProject {
  BenchSums() {
    open([this](Connection& c, const std::string& now) { return fill(c, now); });
  }

  Status fill(Connection& c, const std::string& now) {
    CVZ_TRY_STATUS(c.execute("INSERT INTO contracts (project_id, type) VALUES (?1, 'remeasured')", project));
    // The cut-off is the one BM_ListSums asks for; change the two together.
    CVZ_TRY_STATUS(
        c.execute("INSERT INTO periods (uuid, project_id, no, cutoff, status, created_at, updated_at) "
                  "VALUES (?1, ?2, 1, '2026-01-31', 'certified', ?3, ?3)",
                  new_ulid(), project, now));
    const auto period = c.last_insert_rowid();
    // Counts items across all bills and is not reset, so the spacing of the sums runs on from one
    // bill to the next.
    int n = 0;
    for (int b = 0; b < kBills; ++b) {
      CVZ_TRY_STATUS(
          c.execute("INSERT INTO bills (uuid, project_id, no, name, sort, created_at, updated_at) VALUES (?1, ?2, ?3, "
                    "'Substructure and frame ' || ?3, ?4, ?5, ?5)",
                    new_ulid(), project, std::to_string(b + 1), b, now));
      const int64_t bill = c.last_insert_rowid();
      for (int i = 0; i < kItemsPerBill; ++i, ++n) {
        const bool sum = n % kSumEvery == 0;
        // Sums alternate: item 0 is a prime cost sum, 400 a provisional one, 800 prime cost again,
        // 25 of each. The ordinary text carries PSC and P.C.C., so a finder that matched too
        // loosely would show more than 50 in the "sums" counter.
        const std::string description =
            sum ? (n % 800 == 0 ? "Prime cost sum for lifts " : "Provisional sum for landscaping ") + std::to_string(n)
                : "Reinforced concrete grade C30 in foundations, PSC pile caps and P.C.C. blinding " +
                      std::to_string(n);
        // The number in the text makes descriptions differ, and the cycles of 997 and 113 vary
        // quantity and rate.
        CVZ_TRY_STATUS(
            c.execute("INSERT INTO boq_items (uuid, project_id, bill_id, ref, description, unit, qty_s, rate_s, sort, "
                      "created_at, updated_at) VALUES (?1, ?2, ?3, ?4, ?5, 'm3', ?6, ?7, ?8, ?9, ?9)",
                      new_ulid(), project, bill, std::to_string(b + 1) + "." + std::to_string(i + 1), description,
                      (n % 997 + 1) * 10000, (n % 113) * 3335 + 5, i, now));
        // Ordinary items need no quantities or instructions. `continue` still runs the loop's
        // `++i, ++n`, so the count stays right.
        if (!sum) continue;
        // Read before the next insert, which would replace the last rowid.
        const int64_t item = c.last_insert_rowid();
        CVZ_TRY_STATUS(
            c.execute("INSERT INTO period_quantities (period_id, boq_item_id, sub_qty_s, appr_qty_s) "
                      "VALUES (?1, ?2, 5000, 5000)",
                      period, item));
        // Odd `k` is dated before the cut-off of 31 January and even `k` after it, so five of a
        // sum's ten instructions fall on each side. The amounts grow with `k`; the five dated
        // before it add up to 370,350.
        for (int k = 0; k < kInstructionsPerSum; ++k) {
          CVZ_TRY_STATUS(c.execute(
              "INSERT INTO ps_instructions (uuid, project_id, item_id, ref, date, amount_c, created_at, updated_at) "
              "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?7)",
              new_ulid(), project, item, "PSI-" + std::to_string(k), k % 2 ? "2026-01-15" : "2026-02-15",
              12345 * (k + 1), now));
        }
      }
    }
    return {};
  }
};

BenchSums& sums() { return corvane::bench::kept_for_run<BenchSums>(); }

void BM_ListSums(benchmark::State& bench) {
  if (!sums().check(bench)) return;
  const JsonIn args = {{"projectId", sums().project}, {"cutoff", "2026-01-31"}};
  // Keeps the row count of the last reply, which shows beside the time whether the expected 50
  // sums were found.
  size_t rows = 0;
  for (auto _ : bench) {
    Envelope e = call_command(sums().state, "list_sums", args);
    if (e.kind != Envelope::Kind::Ok) {
      // SkipWithError does not leave the loop by itself, hence the break.
      bench.SkipWithError(e.value.dump().c_str());
      break;
    }
    rows = e.value.size();
  }
  bench.counters["sums"] = static_cast<double>(rows);
}
BENCHMARK(BM_ListSums)->Unit(benchmark::kMillisecond);

}  // namespace

CORVANE_BENCHMARK_MAIN();
