// Earned value and the schedule health check at size: earned value over 600
// months of 200 spread bills and 2,000 items spread on their own, with an
// approved expense every month; the health check of a schedule of 100,000
// activities and 150,000 relationships.
#include <benchmark/benchmark.h>

#include <string>

#include "auth/session.h"
#include "bench_distribution.h"
#include "bench_project.h"
#include "domain/schedule/month_keys.h"
#include "repo/schedule/earned_value.h"
#include "repo/schedule/health.h"

using namespace corvane;

namespace {

using bench::kMonths;
// The ratio of three relationships to two activities matters: fill_schedule walks the predecessors
// at two thirds of the relationship number, so 150,000 relationships reach the last activity
// exactly once round.
constexpr int kActivities = 100'000;
constexpr int kRelationships = 150'000;

// The spread bills and items, with an approved expense every month.
Status fill_distribution(Connection& c, const std::string& now, int32_t project,
                         const std::vector<std::string>& months) {
  CVZ_TRY_STATUS(bench::fill_spread_bills(c, now, project, months));
  CVZ_TRY_ASSIGN(Statement expense, c.prepare("INSERT INTO expenses (uuid, project_id, cost_category, date, actual_c, "
                                              "status, created_at, updated_at) VALUES (?1, ?2, 'labour', ?3, ?4, "
                                              "'approved', ?5, ?5)"));
  // One expense on the 15th of each of the 600 months that carry a distribution, rising by 1 a
  // month from 100000, so every month has a cost of its own.
  for (int m = 0; m < kMonths; ++m) {
    expense.bind_all(new_ulid(), project, months[m] + "-15", int64_t{100000 + m}, now);
    CVZ_TRY_STATUS(expense.run());
    expense.reset();
  }
  return {};
}

// Activities linked one to the next, every third relationship reaching 37
// ahead instead; a share of milestones, completed work and hard constraints,
// finishes spread over 400 days around the data date.
Status fill_schedule(Connection& c, const std::string& now, int32_t project) {
  CVZ_TRY_STATUS(
      c.execute("INSERT INTO schedules (uuid, project_id, source_file, data_date, version, activities, "
                "cost_c, imported_at) VALUES (?1, ?2, 'bench.xer', '2025-06-30', 1, ?3, 0, ?4)",
                new_ulid(), project, kActivities, now));
  const int64_t schedule = c.last_insert_rowid();
  CVZ_TRY_ASSIGN(Statement activity,
                 c.prepare("INSERT INTO schedule_activities (schedule_id, ext_id, kind, status, planned_h_s, "
                           "float_h_s, constraint_type, planned_finish, early_start, early_finish, actual_finish, "
                           "cost_c) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12)"));
  for (int a = 0; a < kActivities; ++a) {
    const bool done = a % 5 == 0;
    // Finishes run from 2025-01-01 to 2026-02-04 and repeat every 400 activities; the data date is
    // the offset 180.
    const Date finish = Date{2025, 1, 1}.add_days(a % 400);
    // Completion follows the number and not the date: activity 200 is complete with an actual
    // finish of 2025-07-20, after the data date, while activity 1 finishes on 2025-01-02 and is
    // not started. Milestones and constraints fall on multiples of 50 and 40, so all of them are
    // complete. Float runs from -800000 to 6880000, negative for the first ten of every 97, and
    // every third cost is 0.
    activity.bind_all(schedule, "A" + std::to_string(a), a % 50 == 0 ? "TT_Mile" : "TT_Task",
                      done ? "TK_Complete" : "TK_NotStart", int64_t{(8 + a % 500) * 10000},
                      int64_t{(a % 97 - 10) * 80000}, a % 40 == 0 ? "CS_MSO" : "", finish.to_string(),
                      finish.add_days(-10).to_string(), finish.to_string(),
                      done ? std::optional<std::string>(finish.to_string()) : std::nullopt, int64_t{a % 3 ? 5000 : 0});
    CVZ_TRY_STATUS(activity.run());
    activity.reset();
  }
  CVZ_TRY_ASSIGN(Statement rel, c.prepare("INSERT INTO schedule_relationships (schedule_id, pred_ext, succ_ext, kind, "
                                          "lag_h_s) VALUES (?1, ?2, ?3, ?4, ?5)"));
  for (int r = 0; r < kRelationships; ++r) {
    // Three relationships use two predecessors: r = 0 and 1 both give 0 to 1, r = 2 gives 1 to 38,
    // r = 3 and 4 give 2 to 3. The first two differ in kind and lag, PR_SS with -10000 and PR_FS
    // with 0.
    const int pred = (r * 2 / 3) % kActivities;
    // The remainder keeps the long links inside the schedule: predecessor 99999 leads back to 36.
    // The plain step needs none, as its predecessors are even and end at 99998.
    const int succ = r % 3 == 2 ? (pred + 37) % kActivities : pred + 1;
    rel.bind_all(schedule, "A" + std::to_string(pred), "A" + std::to_string(succ), r % 11 ? "PR_FS" : "PR_SS",
                 int64_t{(r % 13 - 1) * 10000});
    CVZ_TRY_STATUS(rel.run());
    rel.reset();
  }
  return {};
}

// One project carries both the distribution and the schedule, so either benchmark alone pays for
// the whole fill, outside its timed loop.
struct BenchEv : bench::BenchProject {
  BenchEv() {
    open([this](Connection& c, const std::string& now) -> Status {
      // Reaches well past the 600 keys that fill_spread_bills needs; only the first 600, 2000-01
      // to 2049-12, are used.
      const std::vector<std::string> months = month_range("2000-01", "2100-12");
      CVZ_TRY_STATUS(c.execute("INSERT INTO project_settings (project_id) VALUES (?1)", project));
      CVZ_TRY_STATUS(c.execute("INSERT INTO contracts (project_id) VALUES (?1)", project));
      CVZ_TRY_STATUS(fill_distribution(c, now, project, months));
      return fill_schedule(c, now, project);
    });
    // Both views take this session as an argument, so it has to be loaded before either benchmark
    // runs.
    load_admin_session();
  }
};

BenchEv& fixture() { return bench::kept_for_run<BenchEv>(); }

void BM_GetEarnedValue(benchmark::State& st) {
  auto& b = fixture();
  if (!b.check(st)) return;
  auto conn = workspace_connection(b.state);
  for (auto _ : st) {
    auto view = build_earned_value_view(conn.value().get(), b.session, b.project);
    if (!view.ok()) return st.SkipWithError(view.error().message.c_str());
    // Keeps a view that left months out from passing as a fast one. The expected count is the
    // number of months spread, so it follows kMonths.
    if (view.value().rows.size() != kMonths) return st.SkipWithError("not every month was shown");
  }
}
BENCHMARK(BM_GetEarnedValue)->Unit(benchmark::kMillisecond);

void BM_ScheduleHealthCheck(benchmark::State& st) {
  auto& b = fixture();
  if (!b.check(st)) return;
  auto conn = workspace_connection(b.state);
  for (auto _ : st) {
    auto view = build_health_view(conn.value().get(), b.session, b.project, std::nullopt);
    if (!view.ok()) return st.SkipWithError(view.error().message.c_str());
    // Tied to the number of checks the view returns; adding or removing a check there means
    // changing this number too.
    if (view.value().checks.size() != 14) return st.SkipWithError("the checks are missing");
  }
}
BENCHMARK(BM_ScheduleHealthCheck)->Unit(benchmark::kMillisecond);

}  // namespace

CORVANE_BENCHMARK_MAIN();
