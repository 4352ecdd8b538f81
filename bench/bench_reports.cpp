// The BoQ report of a 20,000-item project (20 bills of 1,000 items, every
// tenth a summary heading) and of 100,000 items: build_report from end to
// end beside load_boq on the same project (the view the report is made of),
// the report workbook written from the composed document, and its PDF (about
// 640 A4 landscape pages at 20,000 items) typeset by four worker processes.
// Aims: build_report boq under 300 ms and its PDF under 12 s at 20,000 items,
// with no worker over 250 MB.
#include <benchmark/benchmark.h>
#include <sys/resource.h>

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

}  // namespace
BENCHMARK_MAIN();
