// The QS calendar of a month with 500 weekly tasks started thirty years back,
// and the two reads over a 20,000-item project (20 bills, every tenth item a
// heading): the forensic comparison of a certified application with the next
// one, and the consolidated BoQ of the project. Aims: 100 ms, 300 ms, 1 s.
#include <benchmark/benchmark.h>

#include <string>

#include "bench_project.h"

using namespace corvane;

namespace {

// Builds one project with plain SQL, then times the get_qs_calendar, forensic_compare and
// consolidated_boq commands on it. The fixture's constructor passes fill to open, and fill works
// in dependency order: bills before the items that look up their ids, and both periods before the
// quantities joined to them. The two period ids are kept in the fixture because the comparison
// takes them as arguments. The benchmarks reach the fixture through data().
constexpr int kTasks = 500;
constexpr int kItems = 20000;

struct BenchTasks : corvane::bench::BenchProject {
  int32_t certified = 0, next = 0;

  BenchTasks() {
    open([this](Connection& c, const std::string& now) { return fill(c, now); });
  }

  // The caller reads last_insert_rowid() straight after this returns, so the period has to stay
  // the last row inserted here.
  Status add_period(Connection& c, const std::string& now, int no, const char* status) {
    CVZ_TRY_STATUS(
        c.execute("INSERT INTO periods (uuid, project_id, no, cutoff, status, created_at, updated_at) "
                  "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?6)",
                  new_ulid(), project, no, no == 1 ? "2025-01-31" : "2025-02-28", status, now));
    return {};
  }

  Status fill(Connection& c, const std::string& now) {
    CVZ_TRY_STATUS(c.execute("INSERT INTO contracts (project_id, type) VALUES (?1, 'remeasured')", project));
    CVZ_TRY_STATUS(c.execute("INSERT INTO project_settings (project_id) VALUES (?1)", project));
    // Generated in SQL: a series of bills, then of items spread over them.
    CVZ_TRY_STATUS(
        c.execute("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 20) "
                  "INSERT INTO bills (uuid, project_id, no, name, sort, created_at, updated_at) "
                  "SELECT 'bench-bill-' || i, ?1, i, 'Bill ' || i, i, ?2, ?2 FROM n",
                  project, now));
    // Integer division picks the bill and the remainder gives the place in it. Item 12345 goes to
    // bill 13 with ref 13.346, sort 345, qty_s 640000 and rate_s 320975. The lookup by uuid needs
    // the bills above to exist already.
    CVZ_TRY_STATUS(c.execute(
        "WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < ?3 - 1) "
        "INSERT INTO boq_items (uuid, project_id, bill_id, ref, description, unit, qty_s, rate_s, sort, is_summary, "
        "created_at, updated_at) "
        "SELECT 'bench-item-' || i, ?1, (SELECT id FROM bills WHERE uuid = 'bench-bill-' || (i / 1000 + 1)), "
        "(i / 1000 + 1) || '.' || (i % 1000 + 1), 'Blockwork in walls', 'm2', (i % 89 + 1) * 10000, "
        "(i % 97) * 12345 + 5, i % 1000, i % 10 = 0, ?2, ?2 FROM n",
        project, now, kItems));
    CVZ_TRY_STATUS(add_period(c, now, 1, "certified"));
    // Read before the second period goes in, since that insert replaces the last row id.
    certified = static_cast<int32_t>(c.last_insert_rowid());
    CVZ_TRY_STATUS(add_period(c, now, 2, "submitted"));
    // Set before the insert below, which binds it as ?2 to tell the periods apart. An item with
    // sort 3 gets sub_qty_s 15000 in the first period and 35000 in this one, with appr_qty_s 12000
    // in both.
    next = static_cast<int32_t>(c.last_insert_rowid());
    // Every third item moves between the two; the rest stand still.
    CVZ_TRY_STATUS(
        c.execute("INSERT INTO period_quantities (period_id, boq_item_id, sub_qty_s, appr_qty_s) "
                  "SELECT p.id, i.id, (i.sort % 89) * 5000 + IIF(p.id = ?2 AND i.sort % 3 = 0, 20000, 0), "
                  "(i.sort % 89) * 4000 FROM boq_items i, periods p WHERE i.project_id = ?1 AND i.is_summary = 0",
                  project, next));
    // The start dates cover seven days in a row, so the tasks fall on every weekday: task 10
    // starts on 1995-01-05. Odd-numbered tasks have non_working set.
    CVZ_TRY_STATUS(c.execute(
        "WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < ?3 - 1) "
        "INSERT INTO qs_tasks (uuid, project_id, title, type, repeat, date, non_working, reminder_days, created_at, "
        "updated_at) SELECT 'bench-task-' || i, ?1, 'Weekly task ' || i, 'task', 'weekly', "
        "date('1995-01-02', '+' || (i % 7) || ' days'), i % 2, 7, ?2, ?2 FROM n",
        project, now, kTasks));
    return {};
  }
};

BenchTasks& data() { return corvane::bench::kept_for_run<BenchTasks>(); }

using corvane::bench::run_command;

// Over 1,500 weeks lie between the start dates and the month asked for.
void BM_QsCalendar(benchmark::State& bench) {
  run_command(bench, data(), "get_qs_calendar", {{"projectId", data().project}, {"month", "2025-03"}});
}
BENCHMARK(BM_QsCalendar)->Unit(benchmark::kMillisecond);

void BM_ForensicCompare(benchmark::State& bench) {
  run_command(bench, data(), "forensic_compare",
              {{"periodA", data().certified}, {"periodB", data().next}, {"certified", false}});
}
BENCHMARK(BM_ForensicCompare)->Unit(benchmark::kMillisecond);

void BM_ConsolidatedBoq(benchmark::State& bench) {
  run_command(bench, data(), "consolidated_boq", {{"projectIds", JsonIn::array({data().project})}});
}
BENCHMARK(BM_ConsolidatedBoq)->Unit(benchmark::kMillisecond);

}  // namespace
CORVANE_BENCHMARK_MAIN();
