// A project with 3,000 rate analyses of 8 lines each over 1,000 items (three
// versions an item). Times list_rate_analyses, which builds every analysis up
// from its lines, and get_rate_analysis of one analysis half-way down.
#include <benchmark/benchmark.h>

#include <optional>
#include <string>

#include "bench_project.h"

using namespace corvane;

namespace {

// Fills one project with items, versions of analyses and their lines, then times two commands that
// read them. The set-up is built in one transaction on the first call of data() and shared by both
// benchmarks, which change nothing in it themselves. These three constants set its size, 1000 x 3
// x 8 = 24,000 lines, and also number the lines from which the varied values are worked out.
constexpr int kItems = 1000;
constexpr int kVersions = 3;
constexpr int kLines = 8;

struct BenchRateAnalysis : corvane::bench::BenchProject {
  // Id of the analysis that BM_GetRateAnalysis reads; 0 until fill reaches it.
  int32_t middle = 0;

  BenchRateAnalysis() {
    open([this](Connection& c, const std::string& now) { return fill(c, now); });
  }

  Status fill(Connection& c, const std::string& now) {
    CVZ_TRY_STATUS(c.execute(
        "INSERT INTO bills (uuid, project_id, no, name, created_at, updated_at) VALUES (?1, ?2, '1', '1', ?3, ?3)",
        new_ulid(), project, now));
    const int64_t bill = c.last_insert_rowid();
    static const char* kKinds[] = {"labour", "plant", "material", "subcontract"};
    for (int i = 0; i < kItems; ++i) {
      CVZ_TRY_STATUS(
          c.execute("INSERT INTO boq_items (uuid, project_id, bill_id, ref, description, unit, qty_s, rate_s, sort, "
                    "created_at, updated_at) VALUES (?1, ?2, ?3, ?4, 'Blockwork 200 mm', 'm2', 10000, ?5, ?6, ?7, ?7)",
                    new_ulid(), project, bill, "1." + std::to_string(i + 1), (i % 97) * 12345 + 5, i, now));
      const int64_t item = c.last_insert_rowid();
      for (int v = 1; v <= kVersions; ++v) {
        CVZ_TRY_STATUS(
            c.execute("INSERT INTO rate_analyses (uuid, project_id, item_id, version, title, markup_pct_s, created_at, "
                      "updated_at) VALUES (?1, ?2, ?3, ?4, 'Analysis', 150000, ?5, ?5)",
                      new_ulid(), project, item, v, now));
        const int64_t analysis = c.last_insert_rowid();
        // Item 500, version 1 is the 1,501st of the 3,000 analyses made.
        if (i == kItems / 2 && v == 1) middle = static_cast<int32_t>(analysis);
        for (int l = 0; l < kLines; ++l) {
          // A number no other line has, from 8 to 24,007, as `v` starts at 1. The middle analysis
          // has 12,008 to 12,015.
          const int n = (i * kVersions + v) * kLines + l;
          std::optional<int64_t> productivity, waste;
          // Lines have one, both or neither of these. In the middle analysis 12,009, 12,012 and
          // 12,015 get a productivity, 12,008 and 12,012 a waste; 12,009 gives (9 + 1) * 10000 =
          // 100000.
          if (n % 3 == 0) productivity = (n % 40 + 1) * 10000;
          if (n % 4 == 0) waste = 25000;
          // Eight lines over four kinds give each analysis two of every kind. Quantity and rate
          // repeat after 17 and 211 lines, so a pair of them comes back only after 3,587.
          CVZ_TRY_STATUS(
              c.execute("INSERT INTO rate_analysis_lines (analysis_id, kind, description, unit, qty_s, rate_s, "
                        "productivity_s, waste_pct_s, sort) VALUES (?1, ?2, 'Resource', 'hr', ?3, ?4, ?5, ?6, ?7)",
                        analysis, std::string(kKinds[l % 4]), (n % 17 + 1) * 1050, (n % 211) * 43210 + 7, productivity,
                        waste, l + 1));
        }
      }
    }
    return {};
  }
};

BenchRateAnalysis& data() { return corvane::bench::kept_for_run<BenchRateAnalysis>(); }

using corvane::bench::run_command;

// Aim: under 150 ms.
void BM_ListRateAnalyses(benchmark::State& bench) {
  // The set-up is made while these arguments are worked out, before run_command starts its timed
  // loop.
  run_command(bench, data(), "list_rate_analyses", {{"projectId", data().project}});
}
BENCHMARK(BM_ListRateAnalyses)->Unit(benchmark::kMillisecond);

// Aim: under 10 ms.
void BM_GetRateAnalysis(benchmark::State& bench) {
  run_command(bench, data(), "get_rate_analysis", {{"id", data().middle}});
}
BENCHMARK(BM_GetRateAnalysis)->Unit(benchmark::kMillisecond);

}  // namespace
CORVANE_BENCHMARK_MAIN();
