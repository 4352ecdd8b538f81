// A project of 20,000 items in 20 bills (every tenth a summary heading over
// the nine after it) with one submitted application holding a quantity on
// every item. Times get_period, the certificate workbook writer alone on the
// loaded application, and export_ipc_excel from end to end.
#include <benchmark/benchmark.h>

#include <memory>
#include <optional>
#include <string>

#include "auth/session.h"
#include "bench_project.h"
#include "export/ipc_workbook.h"
#include "repo/valuation/periods.h"

using namespace corvane;

namespace {

// Fills a project with one submitted application and times three stages of producing its
// certificate: reading the period, writing the workbook from an application already in memory, and
// the full export command. The fixture first fills the database, then loads the session and the
// period's detail, which only the writer benchmark uses. Comparing the three times shows how much
// of an export goes on writing the file.
constexpr int kBills = 20;
constexpr int kItemsPerBill = 1000;

struct BenchApplication : corvane::bench::BenchProject {
  int32_t period = 0;
  // Holds a value whenever ready is still true after construction; the writer benchmark relies on
  // this when it dereferences it after check.
  std::optional<PeriodDetail> detail;

  BenchApplication() {
    open([this](Connection& c, const std::string& now) { return fill(c, now); });
    load_admin_session();
    // The load below needs the period id that fill sets, so a failed fill ends construction here.
    if (!ready) return;
    auto conn = workspace_connection(state);
    auto d = load_period_detail(conn.value().get(), session, period);
    // A failed load also clears ready and keeps the message, so the benchmarks do not run on a
    // half-built fixture.
    if (!d.ok()) {
      ready = false;
      error = d.error().message;
      return;
    }
    detail = std::move(d.value());
  }

  Status fill(Connection& c, const std::string& now) {
    CVZ_TRY_STATUS(c.execute("INSERT INTO contracts (project_id, type) VALUES (?1, 'remeasured')", project));
    CVZ_TRY_STATUS(c.execute("INSERT INTO project_settings (project_id) VALUES (?1)", project));
    CVZ_TRY_STATUS(
        c.execute("INSERT INTO periods (uuid, project_id, no, cutoff, status, mos_c, created_at, updated_at) "
                  "VALUES (?1, ?2, 1, '2026-01-31', 'submitted', 125000, ?3, ?3)",
                  new_ulid(), project, now));
    // Taken before any bill is inserted, because the quantity rows further down refer to it.
    period = static_cast<int32_t>(c.last_insert_rowid());
    for (int b = 0; b < kBills; ++b) {
      CVZ_TRY_STATUS(
          c.execute("INSERT INTO bills (uuid, project_id, no, name, sort, created_at, updated_at) "
                    "VALUES (?1, ?2, ?3, 'Bill', ?4, ?5, ?5)",
                    new_ulid(), project, std::to_string(b + 1), b, now));
      const int64_t bill = c.last_insert_rowid();
      // Starts empty for each bill, so no item hangs under another bill's heading. Row 0 is a
      // heading, so it is set before the first item needs a parent.
      std::optional<int64_t> heading;
      for (int i = 0; i < kItemsPerBill; ++i) {
        const bool summary = i % 10 == 0;
        CVZ_TRY_STATUS(
            c.execute("INSERT INTO boq_items (uuid, project_id, bill_id, parent_id, ref, description, unit, qty_s, "
                      "rate_s, sort, is_summary, created_at, updated_at) VALUES (?1, ?2, ?3, ?4, ?5, "
                      "'Reinforced concrete in foundations', 'm3', ?6, ?7, ?8, ?9, ?10, ?10)",
                      new_ulid(), project, bill, summary ? std::nullopt : heading,
                      std::to_string(b + 1) + "." + std::to_string(i + 1), (i % 89 + 1) * 10000, (i % 97) * 12345 + 5,
                      i, summary, now));
        const int64_t item = c.last_insert_rowid();
        if (summary) {
          heading = item;
          // Headings carry no quantities, which leaves 900 rows per bill and 18,000 in all.
          continue;
        }
        // The added 1 keeps both quantities above zero when i is a multiple of 89. Row 91 gets
        // 10001 and 8001, row 89 gets 1 and 1.
        CVZ_TRY_STATUS(c.execute(
            "INSERT INTO period_quantities (period_id, boq_item_id, sub_qty_s, appr_qty_s) VALUES (?1, ?2, ?3, ?4)",
            period, item, (i % 89) * 5000 + 1, (i % 89) * 4000 + 1));
      }
    }
    return {};
  }
};

BenchApplication& data() { return corvane::bench::kept_for_run<BenchApplication>(); }

using corvane::bench::run_command;

void BM_GetPeriod(benchmark::State& bench) { run_command(bench, data(), "get_period", {{"periodId", data().period}}); }
BENCHMARK(BM_GetPeriod)->Unit(benchmark::kMillisecond);

void BM_WriteIpcWorkbook(benchmark::State& bench) {
  if (!data().check(bench)) return;
  // A different name from the export benchmark's ipc.xlsx, so the two do not write to the same
  // file. Each pass writes to this same path.
  const auto path = data().dir / "writer.xlsx";
  for (auto _ : bench) {
    Status st = write_ipc_workbook(*data().detail, "B \u2014 B", "SAR", path);
    if (!st.ok()) {
      bench.SkipWithError(st.error().message.c_str());
      break;
    }
  }
}
BENCHMARK(BM_WriteIpcWorkbook)->Unit(benchmark::kMillisecond);

void BM_ExportIpcExcel(benchmark::State& bench) {
  run_command(bench, data(), "export_ipc_excel",
              {{"periodId", data().period}, {"path", (data().dir / "ipc.xlsx").string()}});
}
BENCHMARK(BM_ExportIpcExcel)->Unit(benchmark::kMillisecond);

}  // namespace
CORVANE_BENCHMARK_MAIN();
