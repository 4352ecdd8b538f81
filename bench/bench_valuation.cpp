// A contract of 20 bills of 1,000 items (headings over sub-headings over
// items) with 24 applications of 200 newly claimed items each: a past
// certificate, twelve certified and paid, ten certified (each keeping its
// figures as issued), then the draft; and
// the same at 100,000 items. Times load_boq beside get_period of the draft
// and of the latest certificate (read from the rows it was issued with),
// list_periods, one quantity edit and the certificate workbook, so their
// ratios to a plain read of the BoQ show on any machine, and reports the
// back end's resident memory once the draft has been read. Each command is
// timed to its answer's text, as the drivers send it. The BoQ writes the
// guard of figures sent out weighs are timed beside these, in
// bench_issued_guard.cpp.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "bench_valued_boq.h"

using namespace corvane;

namespace {

using corvane::bench::ValuationBench;

template <int Items>
ValuationBench& data() {
  return corvane::bench::kept_for_run<ValuationBench, Items>();
}

// Times one command as the drivers answer it, in JSON text: the back end's
// work without a reader of the answer, as the BoQ's own benchmark times it.
void time_text(benchmark::State& bench, corvane::bench::BenchProject& b, const char* command, const JsonIn& args) {
  if (!b.check(bench)) return;
  for (auto _ : bench) {
    const std::string text = call_command_text(b.state, command, args);
    if (text.rfind("{\"ok\":", 0) != 0) {
      bench.SkipWithError(text.substr(0, 400).c_str());
      break;
    }
    benchmark::DoNotOptimize(text.size());
  }
}

template <int Items>
void BM_LoadBoq(benchmark::State& bench) {
  time_text(bench, data<Items>(), "load_boq", {{"projectId", data<Items>().project}});
}
template <int Items>
void BM_GetPeriodOfTheDraft(benchmark::State& bench) {
  time_text(bench, data<Items>(), "get_period", {{"periodId", data<Items>().draft}});
  // What the back end holds once the application has been read.
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);)
    if (line.rfind("VmRSS:", 0) == 0) bench.counters["rss_kb"] = std::stod(line.substr(6));
}
template <int Items>
void BM_GetPeriodOfACertificate(benchmark::State& bench) {
  time_text(bench, data<Items>(), "get_period", {{"periodId", data<Items>().certificate}});
}
// The first read after a change the valuation kept nothing of: the terms
// saved as they are, which raises the version, before each read.
void get_period_after_a_change(benchmark::State& bench, ValuationBench& b, int32_t period) {
  if (!b.check(bench)) return;
  const Envelope terms = call_command(b.state, "get_terms", {{"projectId", b.project}});
  for (auto _ : bench) {
    bench.PauseTiming();
    const Envelope saved = call_command(b.state, "update_terms",
                                        {{"projectId", b.project}, {"version", b.version}, {"terms", terms.value}});
    if (saved.kind != Envelope::Kind::Ok) {
      bench.SkipWithError(saved.value.dump().c_str());
      break;
    }
    b.version = saved.value.get<int32_t>();
    bench.ResumeTiming();
    const std::string text = call_command_text(b.state, "get_period", {{"periodId", period}});
    benchmark::DoNotOptimize(text.size());
  }
}
template <int Items>
void BM_GetPeriodAfterAChange(benchmark::State& bench) {
  get_period_after_a_change(bench, data<Items>(), data<Items>().draft);
}
template <int Items>
void BM_GetPeriodOfACertificateAfterAChange(benchmark::State& bench) {
  get_period_after_a_change(bench, data<Items>(), data<Items>().certificate);
}
template <int Items>
void BM_ListPeriods(benchmark::State& bench) {
  time_text(bench, data<Items>(), "list_periods", {{"projectId", data<Items>().project}});
}
template <int Items>
void BM_OneQuantityEdit(benchmark::State& bench) {
  ValuationBench& b = data<Items>();
  if (!b.check(bench)) return;
  int n = 0;
  for (auto _ : bench) {
    const JsonIn edit = {{"itemId", b.edited_item}, {"which", "sub"}, {"qty", std::to_string(++n % 50 + 1)}};
    Envelope e = call_command(b.state, "set_period_quantities",
                              {{"periodId", b.draft}, {"version", b.version}, {"edits", JsonIn::array({edit})}});
    if (e.kind != Envelope::Kind::Ok) {
      bench.SkipWithError(e.value.dump().c_str());
      break;
    }
    b.version = e.value["version"].get<int32_t>();
  }
}
// The read behind the question a BoQ rate edit asks once an application has
// gone out: which submitted, certified and paid applications the new rate
// moves, and by how much. It comes before every such edit is written.
template <int Items>
void BM_ApplicationsMovedByARate(benchmark::State& bench) {
  ValuationBench& b = data<Items>();
  time_text(bench, b, "applications_moved_by",
            {{"projectId", b.project},
             {"items", JsonIn::array({{{"itemId", b.edited_item}, {"qty", nullptr}, {"rate", "123.45"}}})}});
}
template <int Items>
void BM_ExportIpcWorkbook(benchmark::State& bench) {
  time_text(bench, data<Items>(), "export_ipc_excel",
            {{"periodId", data<Items>().draft}, {"path", (data<Items>().dir / "ipc.xlsx").string()}});
}

BENCHMARK(BM_LoadBoq<20000>)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GetPeriodOfTheDraft<20000>)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GetPeriodOfACertificate<20000>)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GetPeriodAfterAChange<20000>)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GetPeriodOfACertificateAfterAChange<20000>)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ListPeriods<20000>)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OneQuantityEdit<20000>)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ApplicationsMovedByARate<20000>)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ExportIpcWorkbook<20000>)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadBoq<100000>)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GetPeriodOfTheDraft<100000>)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GetPeriodOfACertificate<100000>)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GetPeriodAfterAChange<100000>)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GetPeriodOfACertificateAfterAChange<100000>)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ListPeriods<100000>)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OneQuantityEdit<100000>)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ApplicationsMovedByARate<100000>)->Unit(benchmark::kMillisecond);

}  // namespace
CORVANE_BENCHMARK_MAIN();
