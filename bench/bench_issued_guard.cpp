// The guard of figures sent out on BoQ writes of the valuation benchmark's
// contract (20 bills of 1,000 items, 24 applications), each beside load_boq
// of the same project: counter x_load_boq is the write's time over
// load_boq's, so the ratios show on any machine. A refused write carries
// everything the question shows; a confirmed one is the same write sent
// again with the fingerprint of its question (the question untimed), and is
// set beside that write on the contract whose applications are all drafts,
// where nothing has gone out. A refused change of the terms beside them.
// And the writes that pass:
// a quantity of an item the certificates value, which moves none of them,
// and a rate of an item no application values while one is submitted, its
// retention within its limit.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <map>
#include <string>

#include "bench_valued_boq.h"

using namespace corvane;
using corvane::bench::LastSent;
using corvane::bench::ValuationBench;

namespace {

template <LastSent Last>
ValuationBench& contract() {
  return corvane::bench::kept_for_run<ValuationBench, 20000, Last>();
}

// load_boq of the project, timed once per contract for the ratios (each
// contract is a workspace of its own, and their projects share an id).
double load_boq_seconds(ValuationBench& b) {
  static std::map<const ValuationBench*, double> timed;
  if (auto it = timed.find(&b); it != timed.end()) return it->second;
  constexpr int kRuns = 5;
  (void)call_command_text(b.state, "load_boq", {{"projectId", b.project}});  // warm
  const auto start = std::chrono::steady_clock::now();
  for (int k = 0; k < kRuns; ++k) (void)call_command_text(b.state, "load_boq", {{"projectId", b.project}});
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() / kRuns;
  return timed[&b] = seconds;
}

// A cell edit of `item`, its value the next of `values` each time; `refused`
// when the write must come back with the question, else its answer raises
// the version.
void edit_cells(benchmark::State& bench, ValuationBench& b, int32_t item, const char* field, bool confirm,
                bool refused) {
  if (!b.check(bench)) return;
  const double load = load_boq_seconds(b);
  int n = 0, counted = 0;
  double timed = 0;
  for (auto _ : bench) {
    const std::string value = std::to_string(++n % 50 + 100);
    JsonIn args = {{"projectId", b.project},
                   {"version", b.version},
                   {"edits", JsonIn::array({{{"itemId", item}, {"field", field}, {"value", value}}})}};
    if (confirm) {
      // The question first, untimed: the confirmed write carries its fingerprint back.
      bench.PauseTiming();
      const JsonIn asked = JsonIn::parse(call_command_text(b.state, "edit_boq_cells", args));
      bench.ResumeTiming();
      // A value the item already had moves nothing and goes through unasked: no confirmed write to time.
      if (asked.contains("ok")) {
        b.version = asked["ok"]["version"].get<int32_t>();
        continue;
      }
      if (!asked.contains("error") || !asked["error"].contains("issued")) {
        bench.SkipWithError(asked.dump().substr(0, 400).c_str());
        break;
      }
      args["confirmIssued"] = asked["error"]["issued"]["fingerprint"];
    }
    const auto start = std::chrono::steady_clock::now();
    const std::string text = call_command_text(b.state, "edit_boq_cells", args);
    timed += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    ++counted;
    if (refused) {
      if (text.find("\"kind\":\"issued\"") == std::string::npos) {
        bench.SkipWithError(text.substr(0, 400).c_str());
        break;
      }
      continue;
    }
    if (text.rfind("{\"ok\":", 0) != 0) {
      bench.SkipWithError(text.substr(0, 400).c_str());
      break;
    }
    b.version = JsonIn::parse(text)["ok"]["version"].get<int32_t>();
  }
  bench.counters["x_load_boq"] = timed / std::max(1, counted) / load;
}

// A change of the terms (the retention, each time another) that moves what
// the submitted application shows: refused with the question's figures.
void change_terms_refused(benchmark::State& bench, ValuationBench& b) {
  if (!b.check(bench)) return;
  const double load = load_boq_seconds(b);
  JsonIn terms = JsonIn::parse(call_command_text(b.state, "get_terms", {{"projectId", b.project}}))["ok"];
  int n = 0;
  double timed = 0;
  for (auto _ : bench) {
    terms["retentionPct"] = "3." + std::to_string(++n % 50 + 10);
    const JsonIn args = {{"projectId", b.project}, {"version", b.version}, {"terms", terms}};
    const auto start = std::chrono::steady_clock::now();
    const std::string text = call_command_text(b.state, "update_terms", args);
    timed += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (text.find("\"kind\":\"issued\"") == std::string::npos) {
      bench.SkipWithError(text.substr(0, 400).c_str());
      break;
    }
  }
  bench.counters["x_load_boq"] = timed / std::max<int64_t>(1, bench.iterations()) / load;
}

void BM_LoadBoq(benchmark::State& bench) {
  ValuationBench& b = contract<LastSent::Submitted>();
  if (!b.check(bench)) return;
  for (auto _ : bench) {
    const std::string text = call_command_text(b.state, "load_boq", {{"projectId", b.project}});
    benchmark::DoNotOptimize(text.size());
  }
}

// A rate of an item every application sent out values, refused with the
// question's figures.
void BM_RateOfAValuedItemRefused(benchmark::State& bench) {
  ValuationBench& b = contract<LastSent::Submitted>();
  edit_cells(bench, b, b.valued_item, "rate", false, true);
}
// The retention of the terms, refused with the question's figures.
void BM_TermsRefused(benchmark::State& bench) { change_terms_refused(bench, contract<LastSent::Submitted>()); }
// The same rate, confirmed.
void BM_RateOfAValuedItemConfirmed(benchmark::State& bench) {
  ValuationBench& b = contract<LastSent::Submitted>();
  edit_cells(bench, b, b.valued_item, "rate", true, false);
}
// A rate of an item no application values, while the submitted
// application's retention is held at its limit, a share of the contract
// sum the rate moves: refused.
void BM_RateAtTheRetentionLimitRefused(benchmark::State& bench) {
  ValuationBench& b = contract<LastSent::SubmittedAtLimit>();
  edit_cells(bench, b, b.unvalued_item, "rate", false, true);
}
// The same rate, confirmed.
void BM_RateAtTheRetentionLimitConfirmed(benchmark::State& bench) {
  ValuationBench& b = contract<LastSent::SubmittedAtLimit>();
  edit_cells(bench, b, b.unvalued_item, "rate", true, false);
}
// The same writes where no application has gone out.
void BM_RateOfAValuedItemNoneSent(benchmark::State& bench) {
  ValuationBench& b = contract<LastSent::NoneSent>();
  edit_cells(bench, b, b.valued_item, "rate", false, false);
}
void BM_RateOfAnUnvaluedItemNoneSent(benchmark::State& bench) {
  ValuationBench& b = contract<LastSent::NoneSent>();
  edit_cells(bench, b, b.unvalued_item, "rate", false, false);
}
// A quantity of a measured item the certificates value: it moves none of
// them, and goes through.
void BM_QuantityOfAValuedItem(benchmark::State& bench) {
  ValuationBench& b = contract<LastSent::Certified>();
  edit_cells(bench, b, b.valued_item, "qty", false, false);
}
// A rate of an item no application values while one is submitted, its
// retention within its limit: it goes through.
void BM_RateOfAnUnvaluedItemWhileSubmitted(benchmark::State& bench) {
  ValuationBench& b = contract<LastSent::Submitted>();
  edit_cells(bench, b, b.unvalued_item, "rate", false, false);
}

BENCHMARK(BM_LoadBoq)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RateOfAValuedItemRefused)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RateAtTheRetentionLimitRefused)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TermsRefused)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RateOfAValuedItemConfirmed)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RateAtTheRetentionLimitConfirmed)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RateOfAValuedItemNoneSent)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RateOfAnUnvaluedItemNoneSent)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_QuantityOfAValuedItem)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RateOfAnUnvaluedItemWhileSubmitted)->Unit(benchmark::kMillisecond);

}  // namespace
CORVANE_BENCHMARK_MAIN();
