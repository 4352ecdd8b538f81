// The BoQ report of a 20,000-item project (20 bills of 1,000 items, every
// tenth a summary heading) and of 100,000 items: build_report from end to
// end beside load_boq on the same project (the view the report is made of),
// the report workbook written from the composed document, and its PDF (about
// 640 A4 landscape pages at 20,000 items) typeset by four worker processes.
// Aims: build_report boq under 300 ms and its PDF under 12 s at 20,000 items,
// with no worker over 250 MB. Beside them, build_report of the commitments
// register at 5,000 rows, the notices log at 2,000 notices and the cash flow
// over 120 months, each aiming under 300 ms.
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <cstdio>
#include <optional>
#include <string>

#include "bench_project.h"
#include "export/report_pdf.h"
#include "export/report_workbook.h"
#include "repo/reports/reads.h"

using namespace corvane;

namespace {

template <int Items>
struct BenchBoq : corvane::bench::BenchProject {
  std::optional<ReportDoc> doc;

  BenchBoq() {
    open([this](Connection& c, const std::string& now) { return fill(c, now); });
    load_admin_session();
    if (!ready) return;
    auto conn = workspace_connection(state);
    auto d = compose_report(conn.value().get(), session, project, "boq", ReportParams{});
    if (!d.ok()) {
      ready = false;
      error = d.error().message;
      return;
    }
    doc = std::move(d.value());
  }

  Status fill(Connection& c, const std::string& now) {
    constexpr int kBills = Items / 1000;
    for (int b = 0; b < kBills; ++b) {
      CVZ_TRY_STATUS(
          c.execute("INSERT INTO bills (uuid, project_id, no, name, sort, created_at, updated_at) VALUES (?1, ?2, ?3, "
                    "'Bill', ?4, ?5, ?5)",
                    new_ulid(), project, std::to_string(b + 1), b, now));
      const int64_t bill = c.last_insert_rowid();
      std::optional<int64_t> heading;
      for (int i = 0; i < 1000; ++i) {
        const bool summary = i % 10 == 0;
        CVZ_TRY_STATUS(
            c.execute("INSERT INTO boq_items (uuid, project_id, bill_id, parent_id, ref, description, unit, qty_s, "
                      "rate_s, sort, is_summary, created_at, updated_at) VALUES (?1, ?2, ?3, ?4, ?5, "
                      "'Reinforced concrete in foundations', 'm3', ?6, ?7, ?8, ?9, ?10, ?10)",
                      new_ulid(), project, bill, summary ? std::nullopt : heading,
                      std::to_string(b + 1) + "." + std::to_string(i + 1), (i % 89 + 1) * 10000, (i % 97) * 12345 + 5,
                      i, summary, now));
        if (summary) heading = c.last_insert_rowid();
      }
    }
    return {};
  }
};

template <int Items>
BenchBoq<Items>& data() {
  return corvane::bench::kept_for_run<BenchBoq<Items>>();
}

using corvane::bench::run_command;

template <int Items>
void BM_LoadBoq(benchmark::State& bench) {
  run_command(bench, data<Items>(), "load_boq", {{"projectId", data<Items>().project}});
}
BENCHMARK(BM_LoadBoq<20000>)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadBoq<100000>)->Unit(benchmark::kMillisecond);

template <int Items>
void BM_BuildReportBoq(benchmark::State& bench) {
  run_command(bench, data<Items>(), "build_report",
              {{"projectId", data<Items>().project}, {"key", "boq"}, {"params", JsonIn::object()}});
}
BENCHMARK(BM_BuildReportBoq<20000>)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BuildReportBoq<100000>)->Unit(benchmark::kMillisecond);

void BM_WriteReportWorkbook(benchmark::State& bench) {
  if (!data<20000>().check(bench)) return;
  const auto path = data<20000>().dir / "boq.xlsx";
  for (auto _ : bench) {
    Status st = write_report_workbook(*data<20000>().doc, path);
    if (!st.ok()) {
      bench.SkipWithError(st.error().message.c_str());
      break;
    }
  }
}
BENCHMARK(BM_WriteReportWorkbook)->Unit(benchmark::kMillisecond);

template <int Items>
void BM_RenderBoqPdf(benchmark::State& bench) {
  if (!data<Items>().check(bench)) return;
  for (auto _ : bench) {
    auto pdf = render_report_pdf(*data<Items>().doc, default_page_setup());
    if (!pdf.ok()) {
      bench.SkipWithError(pdf.error().message.c_str());
      break;
    }
    benchmark::DoNotOptimize(pdf.value().size());
  }
  // The largest resident size any worker process reached.
  rusage children{};
  getrusage(RUSAGE_CHILDREN, &children);
  bench.counters["worker_peak_MB"] = static_cast<double>(children.ru_maxrss) / 1024.0;
}
BENCHMARK(BM_RenderBoqPdf<20000>)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_RenderBoqPdf<100000>)->Unit(benchmark::kMillisecond)->Iterations(1);

// 5,000 commitments, 2,000 notices and one bill spread over 120 months.
struct BenchRegisters : corvane::bench::BenchProject {
  BenchRegisters() {
    open([this](Connection& c, const std::string& now) { return fill(c, now); });
    load_admin_session();
  }

  Status fill(Connection& c, const std::string& now) {
    CVZ_TRY_ASSIGN(Statement row, c.prepare("INSERT INTO register_rows (uuid, project_id, register, ref, data, status, "
                                            "sort, created_at, updated_at) VALUES (?1, ?2, 'commitments', ?3, ?4, "
                                            "'Open', ?5, ?6, ?6)"));
    for (int i = 0; i < 5000; ++i) {
      const std::string data = R"({"party":"Supplier )" + std::to_string(i % 40) +
                               R"(","description":"Ready-mix concrete","cost_code":"materials","order_date":)"
                               R"("2026-01-15","committed":")" +
                               std::to_string(10000 + i) + R"(.25","invoiced":")" + std::to_string(4000 + i) +
                               R"(","paid":"3000"})";
      row.bind_all(new_ulid(), project, "PO-" + std::to_string(i + 1), data, i, now);
      CVZ_TRY_STATUS(row.run());
      row.reset();
    }
    CVZ_TRY_ASSIGN(Statement notice,
                   c.prepare("INSERT INTO notices (uuid, project_id, no, type, clause, date, event_date, recipient, "
                             "subject, status, created_at, updated_at) VALUES (?1, ?2, ?3, 'claim', '20.1', "
                             "'2026-02-01', '2026-01-20', 'The Engineer', 'Delay to access', ?4, ?5, ?5)"));
    for (int i = 0; i < 2000; ++i) {
      char no[16];
      std::snprintf(no, sizeof no, "N-%05d", i + 1);
      notice.bind_all(new_ulid(), project, std::string(no), std::string(i % 3 ? "sent" : "draft"), now);
      CVZ_TRY_STATUS(notice.run());
      notice.reset();
    }
    // The cash flow reads the project's payment terms and contract.
    CVZ_TRY_STATUS(c.execute("INSERT INTO project_settings (project_id, vat_pct_s) VALUES (?1, 150000)", project));
    CVZ_TRY_STATUS(c.execute("INSERT INTO contracts (project_id) VALUES (?1)", project));
    CVZ_TRY_STATUS(c.execute(
        "INSERT INTO bills (uuid, project_id, no, name, sort, created_at, updated_at) VALUES (?1, ?2, '1', 'Bill', 0, "
        "?3, ?3)",
        new_ulid(), project, now));
    const int64_t bill = c.last_insert_rowid();
    CVZ_TRY_STATUS(c.execute(
        "INSERT INTO boq_items (uuid, project_id, bill_id, ref, description, unit, qty_s, rate_s, sort, created_at, "
        "updated_at) VALUES (?1, ?2, ?3, '1.1', 'Item', 'm', 10000, 1200000000, 0, ?4, ?4)",
        new_ulid(), project, bill, now));
    CVZ_TRY_ASSIGN(Statement month, c.prepare("INSERT INTO time_distribution (project_id, bill_id, month, pct_s, "
                                              "source) VALUES (?1, ?2, ?3, ?4, 'shape')"));
    // 100 % over 120 months from January 2026: 8,333 ten-thousandths a month, the rest in the last.
    for (int m = 0; m < 120; ++m) {
      char key[8];
      std::snprintf(key, sizeof key, "%04d-%02d", 2026 + m / 12, m % 12 + 1);
      month.bind_all(project, bill, std::string(key), int64_t{m + 1 < 120 ? 8333 : 1000000 - 8333 * 119});
      CVZ_TRY_STATUS(month.run());
      month.reset();
    }
    return {};
  }
};

void BM_BuildRegisterAndScheduleReport(benchmark::State& bench, const char* key) {
  auto& b = corvane::bench::kept_for_run<BenchRegisters>();
  run_command(bench, b, "build_report", {{"projectId", b.project}, {"key", key}, {"params", JsonIn::object()}});
}
BENCHMARK_CAPTURE(BM_BuildRegisterAndScheduleReport, reg_commitments_5000, "reg_commitments")
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_BuildRegisterAndScheduleReport, notices_2000, "notices")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_BuildRegisterAndScheduleReport, cash_flow_120_months, "cash_flow")->Unit(benchmark::kMillisecond);

}  // namespace
BENCHMARK_MAIN();
