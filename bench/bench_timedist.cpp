// The time distribution at size: the grid and the cash-flow forecast of 200
// bills spread over 600 months with 2,000 items spread on their own, and
// curves drawn from a schedule of 100,000 cost-loaded activities mapped to
// the 200 bills.
#include <benchmark/benchmark.h>

#include <string>

#include "auth/session.h"
#include "bench_distribution.h"
#include "bench_project.h"
#include "domain/schedule/month_keys.h"
#include "repo/project_write.h"
#include "repo/schedule/cashflow.h"
#include "repo/schedule/curves.h"
#include "repo/schedule/distribution.h"

using namespace corvane;

namespace {

using bench::kBills;
// Fills a project with spread bills and a cost-loaded schedule, then times
// build_distribution_view, build_cash_flow_view and build_curves_from_schedule by calling them
// directly, not as named commands. The free function fill runs inside the fixture's open, and the
// session loaded afterwards is passed to each call. The benchmarks share one fixture, and the one
// that rewrites curves is registered last, so in the default order both reads come before it.
constexpr int kActivities = 100'000;
constexpr int kCostMonths = 3;

// The bills must be in place before the mapping at the end, which reads their ids back from the
// table.
Status fill(Connection& c, const std::string& now, int32_t project) {
  const std::vector<std::string> months = month_range("2000-01", "2100-12");
  CVZ_TRY_STATUS(c.execute("INSERT INTO project_settings (project_id, vat_pct_s) VALUES (?1, 150000)", project));
  CVZ_TRY_STATUS(c.execute("INSERT INTO contracts (project_id) VALUES (?1)", project));
  CVZ_TRY_STATUS(bench::fill_spread_bills(c, now, project, months));

  // A schedule whose WBS node i holds every 200th activity, mapped to bill i + 1.
  CVZ_TRY_STATUS(
      c.execute("INSERT INTO schedules (uuid, project_id, source_file, imported_at) VALUES (?1, ?2, "
                "'bench.xer', ?3)",
                new_ulid(), project, now));
  // Kept in a variable because each insert that follows changes the last row id, while the nodes,
  // activities and costs all need this one.
  const int64_t schedule = c.last_insert_rowid();
  for (int w = 0; w < kBills; ++w)
    CVZ_TRY_STATUS(
        c.execute("INSERT INTO schedule_wbs (schedule_id, ext_id) VALUES (?1, ?2)", schedule, "W" + std::to_string(w)));
  // Both statements are prepared once and reused for all rows. SQLite refuses new bindings on a
  // statement that has been stepped and not reset, hence the reset after each run.
  CVZ_TRY_ASSIGN(Statement activity,
                 c.prepare("INSERT INTO schedule_activities (schedule_id, ext_id, wbs_ext) VALUES (?1, ?2, ?3)"));
  CVZ_TRY_ASSIGN(Statement cost, c.prepare("INSERT INTO schedule_cost_months (schedule_id, activity_ext, month, "
                                           "cost_c) VALUES (?1, ?2, ?3, ?4)"));
  for (int a = 0; a < kActivities; ++a) {
    const std::string ext = "A" + std::to_string(a);
    activity.bind_all(schedule, ext, "W" + std::to_string(a % kBills));
    CVZ_TRY_STATUS(activity.run());
    activity.reset();
    for (int m = 0; m < kCostMonths; ++m) {
      // The modulo keeps costs within the first 120 months, wrapping at the end. With 200 bills,
      // activity 23801 belongs to W1 and costs 10353 in each of 2009-12, 2000-01 and 2000-02.
      cost.bind_all(schedule, ext, months[(a / kBills + m) % 120], int64_t{10000 + a % 977});
      CVZ_TRY_STATUS(cost.run());
      cost.reset();
    }
  }
  nlohmann::json map = nlohmann::json::object();
  CVZ_TRY_ASSIGN(Statement ids, c.query("SELECT id FROM bills WHERE project_id = ?1 ORDER BY sort", project));
  // Pairs the bills in sort order with W0, W1 and so on. The keys are bill ids written as text,
  // since JSON object keys must be strings.
  for (int w = 0;; ++w) {
    CVZ_TRY_ASSIGN(const bool more, ids.step());
    if (!more) break;
    map[std::to_string(ids.int64(0))] = nlohmann::json::array({"W" + std::to_string(w)});
  }
  ids.reset();
  return c.execute("INSERT INTO schedule_mapping (project_id, map_by, map) VALUES (?1, 'wbs', ?2)", project,
                   map.dump());
}

struct BenchTimedist : bench::BenchProject {
  BenchTimedist() {
    open([this](Connection& c, const std::string& now) { return fill(c, now, project); });
    load_admin_session();
  }
};

BenchTimedist& fixture() { return bench::kept_for_run<BenchTimedist>(); }

void BM_GetDistribution(benchmark::State& st) {
  auto& b = fixture();
  if (!b.check(st)) return;
  // Opened outside the loop, so the timing covers building the view and not getting the
  // connection.
  auto conn = workspace_connection(b.state);
  for (auto _ : st) {
    auto view = build_distribution_view(conn.value().get(), b.session, b.project);
    if (!view.ok()) return st.SkipWithError(view.error().message.c_str());
    benchmark::DoNotOptimize(view.value().months.size());
  }
}
BENCHMARK(BM_GetDistribution)->Unit(benchmark::kMillisecond);

void BM_GetCashFlow(benchmark::State& st) {
  auto& b = fixture();
  if (!b.check(st)) return;
  auto conn = workspace_connection(b.state);
  for (auto _ : st) {
    auto view = build_cash_flow_view(conn.value().get(), b.session, b.project);
    if (!view.ok()) return st.SkipWithError(view.error().message.c_str());
    benchmark::DoNotOptimize(view.value().rows.size());
  }
}
BENCHMARK(BM_GetCashFlow)->Unit(benchmark::kMillisecond);

void BM_CurvesFromSchedule(benchmark::State& st) {
  auto& b = fixture();
  if (!b.check(st)) return;
  auto conn = workspace_connection(b.state);
  Connection& c = conn.value().get();
  for (auto _ : st) {
    // The version is read again in each pass, inside the timed part, so the build gets the one
    // current at that moment. A failed read is turned into the count's error, and the single check
    // below handles both.
    auto version = read_project_version(c, b.project);
    auto count = version.ok() ? build_curves_from_schedule(c, b.session, b.project, version.value())
                              : Result<int32_t>(version.error());
    if (!count.ok()) return st.SkipWithError(count.error().message.c_str());
    // A build that covered only some of the bills would give a time for less work, so it counts as
    // a failure.
    if (count.value() != kBills) return st.SkipWithError("not every bill was rewritten");
  }
}
// The count is fixed at three passes instead of letting the library choose how often to repeat the
// rewrite.
BENCHMARK(BM_CurvesFromSchedule)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

CORVANE_BENCHMARK_MAIN();
