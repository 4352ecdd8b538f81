// The output of a commercial audit run of 5,000 findings on a bill of 5,000
// items, spread over the five areas and the four severities (every seventh
// information only): times export_commercial_audit to the findings workbook.
#include <benchmark/benchmark.h>

#include <string>

#include "bench_project.h"

using namespace corvane;

namespace {

constexpr int kFindings = 5000;

struct BenchAuditOutput : corvane::bench::BenchProject {
  // Id of the stored run, set by fill and sent as runId by the benchmark.
  int32_t run = 0;

  BenchAuditOutput() {
    open([this](Connection& c, const std::string& now) { return fill(c, now); });
  }

  // The bill and the run are inserted before the loop, because each item needs the bill's id and
  // each finding the run's.
  Status fill(Connection& c, const std::string& now) {
    CVZ_TRY_STATUS(c.execute(
        "INSERT INTO bills (uuid, project_id, no, name, sort, created_at, updated_at) VALUES (?1, ?2, '1', 'Bill 1', "
        "0, ?3, ?3)",
        new_ulid(), project, now));
    const int64_t bill = c.last_insert_rowid();
    CVZ_TRY_STATUS(c.execute(
        "INSERT INTO audit_runs (project_id, cutoff, narrative, created_at) VALUES (?1, '2026-03-31', '', ?2)", project,
        now));
    run = static_cast<int32_t>(c.last_insert_rowid());
    static constexpr const char* kAreas[] = {"revenue", "final_account", "subcontract", "ps", "dayworks"};
    static constexpr const char* kSeverities[] = {"high", "medium", "low", "info"};
    // Each pass adds an item and then the finding on it, so no two findings share an item and the
    // item's id has to be read in between.
    for (int i = 0; i < kFindings; ++i) {
      CVZ_TRY_STATUS(
          c.execute("INSERT INTO boq_items (uuid, project_id, bill_id, ref, description, unit, sort, created_at, "
                    "updated_at) VALUES (?1, ?2, ?3, ?4, 'Blockwork', 'm2', ?5, ?6, ?6)",
                    new_ulid(), project, bill, "1." + std::to_string(i + 1), i, now));
      const int64_t item = c.last_insert_rowid();
      // The added 50 keeps the amount above zero: finding 0 gets 50 and finding 996 gets
      // 12,295,670. Information only follows i % 7 and not the severity, so finding 0 is "high"
      // and information only at once; 715 findings carry the mark.
      CVZ_TRY_STATUS(c.execute(
          "INSERT INTO audit_findings (run_id, audit, severity, item_id, amount_at_risk_c, info_only, text, fix) "
          "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8)",
          run, kAreas[i % 5], kSeverities[i % 4], item, static_cast<int64_t>(i % 997) * 12345 + 50, i % 7 == 0,
          "Measured 12.50 m2 of item 1." + std::to_string(i + 1) + " is not in any application up to the cut-off.",
          "Include the measured quantity in the next application."));
    }
    return {};
  }
};

BenchAuditOutput& data() { return corvane::bench::kept_for_run<BenchAuditOutput>(); }

void BM_ExportFindingsWorkbook(benchmark::State& bench) {
  // The first call of data() builds the project, here and so before run_command is entered. Each
  // pass then exports to this one path.
  const std::string path = (data().dir / "findings.xlsx").string();
  corvane::bench::run_command(bench, data(), "export_commercial_audit",
                              {{"runId", data().run}, {"format", "xlsx"}, {"lang", "en"}, {"path", path}});
}
BENCHMARK(BM_ExportFindingsWorkbook)->Unit(benchmark::kMillisecond);

}  // namespace
BENCHMARK_MAIN();
