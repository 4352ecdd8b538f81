// A project with 500 variations of 20 lines each (added work, omissions and
// rate changes on 200 items). Times list_variations, get_variation (which
// lists the whole project to find its row) and export_vo_register.
#include <benchmark/benchmark.h>

#include <memory>
#include <optional>
#include <string>

#include "bench_project.h"

using namespace corvane;

namespace {

// Fills one project with generated rows and times three commands against it. The benchmarks all
// reach the same BenchVariations through data(). Its constructor hands fill to open, and fill
// writes a bill, then the items, then the variations with their lines, each step using row ids
// from the one before. Values vary by remainders of the loop counters, so apart from the ULIDs and
// the timestamp the rows come out the same on each run.
constexpr int kVariations = 500;
constexpr int kLines = 20;
constexpr int kItems = 200;

struct BenchVariations : corvane::bench::BenchProject {
  int32_t middle = 0;  // a variation half-way down the list

  BenchVariations() {
    open([this](Connection& c, const std::string& now) { return fill(c, now); });
  }

  Status fill(Connection& c, const std::string& now) {
    CVZ_TRY_STATUS(c.execute(
        "INSERT INTO bills (uuid, project_id, no, name, created_at, updated_at) VALUES (?1, ?2, '1', '1', ?3, ?3)",
        new_ulid(), project, now));
    // Read before the next insert, which would replace it.
    const int64_t bill = c.last_insert_rowid();
    for (int i = 0; i < kItems; ++i) {
      CVZ_TRY_STATUS(
          c.execute("INSERT INTO boq_items (uuid, project_id, bill_id, ref, description, unit, qty_s, "
                    "rate_s, sort, created_at, updated_at) VALUES (?1, ?2, ?3, ?4, 'Concrete', 'm3', "
                    "1000000, ?5, ?6, ?7, ?7)",
                    new_ulid(), project, bill, "1." + std::to_string(i + 1), (i % 97) * 12345 + 5, i * 10, now));
    }
    CVZ_TRY_ASSIGN(Statement items, c.query("SELECT MIN(id) FROM boq_items WHERE project_id = ?1", project));
    CVZ_TRY_STATUS(items.expect_row());
    // The lines below reach items as item0 + 0 to item0 + 199, so the item ids must be
    // consecutive.
    const int64_t item0 = items.int64(0);
    static const char* kStatuses[] = {"draft", "pending", "approved", "rejected"};
    static const char* kModes[] = {"add", "omit", "rate"};
    for (int v = 0; v < kVariations; ++v) {
      // Months run 01 to 09 and days 10 to 19, so each date is valid: v = 250 gives VO-251,
      // 2026-08-10, approved.
      CVZ_TRY_STATUS(c.execute(
          "INSERT INTO variations (uuid, project_id, ref, title, reason, date, status, "
          "created_at, updated_at) VALUES (?1, ?2, ?3, 'Extra works', 'Instruction', ?4, ?5, "
          "?6, ?6)",
          new_ulid(), project, "VO-" + std::to_string(v + 1),
          "2026-0" + std::to_string(v % 9 + 1) + "-1" + std::to_string(v % 10), std::string(kStatuses[v % 4]), now));
      const int64_t variation = c.last_insert_rowid();
      if (v == kVariations / 2) middle = static_cast<int32_t>(variation);
      for (int l = 0; l < kLines; ++l) {
        // n numbers the lines across all variations, 0 to 9999. A variation's 20 lines fall on 20
        // different items, and variation v + 10 returns to the same ones.
        const int n = v * kLines + l;
        const std::string mode = kModes[n % 3];
        std::optional<int64_t> item;
        // Only an added line with odd n stays without an item: n = 3 is an add with a null
        // boq_item_id, n = 6 an add on item0 + 6.
        if (mode != "add" || n % 2 == 0) item = item0 + n % kItems;
        CVZ_TRY_STATUS(
            c.execute("INSERT INTO variation_items (uuid, variation_id, boq_item_id, description, unit, "
                      "qty_s, rate_s, mode, sort) VALUES (?1, ?2, ?3, 'Changed work', 'm3', ?4, ?5, ?6, ?7)",
                      new_ulid(), variation, item, (n % 1013) * 2500 + 1, (n % 211) * 4321 + 7, mode, l + 1));
      }
    }
    return {};
  }
};

BenchVariations& data() { return corvane::bench::kept_for_run<BenchVariations>(); }

using corvane::bench::run_command;

void BM_ListVariations(benchmark::State& bench) {
  run_command(bench, data(), "list_variations", {{"projectId", data().project}});
}
BENCHMARK(BM_ListVariations)->Unit(benchmark::kMillisecond);

// middle is set by fill at v = 250, and stays 0 if fill returns an error earlier.
void BM_GetVariation(benchmark::State& bench) { run_command(bench, data(), "get_variation", {{"id", data().middle}}); }
BENCHMARK(BM_GetVariation)->Unit(benchmark::kMillisecond);

void BM_ExportVoRegister(benchmark::State& bench) {
  run_command(bench, data(), "export_vo_register",
              {{"projectId", data().project}, {"path", (data().dir / "vo.xlsx").string()}});
}
BENCHMARK(BM_ExportVoRegister)->Unit(benchmark::kMillisecond);

}  // namespace
CORVANE_BENCHMARK_MAIN();
