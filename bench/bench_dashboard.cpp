// The cost dashboard: get_dashboard of a 20,000-item project (20 bills, every
// tenth item a summary heading) with 24 monthly applications, the last two
// holding a quantity on every item, 200 one-line variations and 500 early
// warnings; of ten projects of 2,000 items with one certified application
// each; and export_dashboard of the one-project view.
#include <benchmark/benchmark.h>

#include <optional>
#include <string>
#include <vector>

#include "bench_project.h"

using namespace corvane;

namespace {

// Fills one project's bills and items, then claims each item that is not a heading in the given
// periods. A caller passes existing period ids, so add_period has to run first; an empty list
// gives items without claims. With 20 bills of 1,000 items and two periods this writes 20,000
// items and 36,000 period quantities, since 900 items in each bill are not headings. The first
// statement that fails ends the fill and its status is returned.
Status add_items(Connection& c, int32_t project, int bills, int items_per_bill, const std::vector<int64_t>& periods,
                 const std::string& now) {
  for (int b = 0; b < bills; ++b) {
    CVZ_TRY_STATUS(c.execute(
        "INSERT INTO bills (uuid, project_id, no, name, sort, created_at, updated_at) VALUES (?1, ?2, ?3, 'Bill', ?4, "
        "?5, ?5)",
        new_ulid(), project, std::to_string(b + 1), b, now));
    // Read before any item goes in, because each later insert moves the connection's last row id.
    const int64_t bill = c.last_insert_rowid();
    // Declared inside the bill loop so that an item cannot hang under a heading of the bill
    // before. Item 0 is itself a heading, so the value is set before the first child reads it.
    std::optional<int64_t> heading;
    for (int i = 0; i < items_per_bill; ++i) {
      const bool summary = i % 10 == 0;
      // Headings are bound with a null parent, the nine items after them with the heading's id:
      // items 1 to 9 sit under item 0, items 11 to 19 under item 10. The cycles of 89 and 97 vary
      // quantity and rate separately, and the added 1 and 5 keep both above zero.
      CVZ_TRY_STATUS(
          c.execute("INSERT INTO boq_items (uuid, project_id, bill_id, parent_id, ref, description, unit, qty_s, "
                    "rate_s, sort, is_summary, created_at, updated_at) VALUES (?1, ?2, ?3, ?4, ?5, "
                    "'Reinforced concrete in foundations', 'm3', ?6, ?7, ?8, ?9, ?10, ?10)",
                    new_ulid(), project, bill, summary ? std::nullopt : heading,
                    std::to_string(b + 1) + "." + std::to_string(i + 1), (i % 89 + 1) * 10000, (i % 97) * 12345 + 5, i,
                    summary, now));
      // Taken before the period quantities are inserted, which would replace it.
      const int64_t item = c.last_insert_rowid();
      if (summary) {
        heading = item;
        continue;
      }
      // Two periods together stay below the item's own quantity. For i = 3 the item holds 40000,
      // each period submits 15001 and approves 12001, so two periods submit 30002. The added 1
      // keeps a claim above zero when i % 89 is 0.
      for (const int64_t period : periods)
        CVZ_TRY_STATUS(c.execute(
            "INSERT INTO period_quantities (period_id, boq_item_id, sub_qty_s, appr_qty_s) VALUES (?1, ?2, ?3, ?4)",
            period, item, (i % 89) * 5000 + 1, (i % 89) * 4000 + 1));
    }
  }
  return {};
}

// Gives a project its one contract row and its one settings row; the status of the second insert
// is the result. The contract's dates enclose the period cutoffs used by both fixtures.
Status add_contract(Connection& c, int32_t project) {
  CVZ_TRY_STATUS(
      c.execute("INSERT INTO contracts (project_id, type, start, completion) VALUES (?1, 'remeasured', '2024-01-01', "
                "'2026-12-31')",
                project));
  return c.execute("INSERT INTO project_settings (project_id) VALUES (?1)", project);
}

// Returns the new row's id so that the caller can pass it on to add_items.
Result<int64_t> add_period(Connection& c, int32_t project, int no, const std::string& cutoff, const char* status,
                           const std::string& now) {
  CVZ_TRY_STATUS(
      c.execute("INSERT INTO periods (uuid, project_id, no, cutoff, status, mos_c, created_at, updated_at) "
                "VALUES (?1, ?2, ?3, ?4, ?5, 0, ?6, ?6)",
                new_ulid(), project, no, cutoff, status, now));
  return c.last_insert_rowid();
}

// The single large project, seeded through the callback that open receives. The base class's
// project id has to be set by the time the callback runs, because every insert in fill uses it.
struct OneProject : corvane::bench::BenchProject {
  OneProject() {
    open([this](Connection& c, const std::string& now) { return fill(c, now); });
    load_admin_session();
  }

  Status fill(Connection& c, const std::string& now) {
    CVZ_TRY_STATUS(add_contract(c, project));
    std::vector<int64_t> held;
    for (int m = 0; m < 24; ++m) {
      // m counts months from January 2024: m = 13 gives year 2025 and month 2, so the cutoff is
      // 2025-02-28. The last, m = 23, falls on 2025-12-31, the cutoff the benchmarks ask for.
      const Date end = Date{2024 + m / 12, m % 12 + 1, 1}.month_end();
      CVZ_TRY_ASSIGN(const int64_t id,
                     add_period(c, project, m + 1, end.to_string(), m < 23 ? "certified" : "submitted", now));
      // Keeps applications 23 and 24, one certified and one submitted, so quantities exist under
      // both statuses.
      if (m >= 22) held.push_back(id);
    }
    CVZ_TRY_STATUS(add_items(c, project, 20, 1000, held, now));
    for (int v = 0; v < 200; ++v) {
      // Every third variation from the first is pending, which makes 67 pending and 133 approved.
      CVZ_TRY_STATUS(
          c.execute("INSERT INTO variations (uuid, project_id, ref, title, date, status, created_at, updated_at) "
                    "VALUES (?1, ?2, ?3, 'Change', '2025-03-01', ?4, ?5, ?5)",
                    new_ulid(), project, "VO-" + std::to_string(v + 1), v % 3 == 0 ? "pending" : "approved", now));
      // The last row id is evaluated as an argument, before this insert runs, so it still names
      // the variation just added. Another insert placed between the two would attach the line to
      // the wrong row.
      CVZ_TRY_STATUS(c.execute(
          "INSERT INTO variation_items (uuid, variation_id, description, qty_s, rate_s) VALUES (?1, ?2, 'Line', 10000, "
          "1500000)",
          new_ulid(), c.last_insert_rowid()));
    }
    for (int w = 0; w < 500; ++w)
      CVZ_TRY_STATUS(
          c.execute("INSERT INTO dash_early_warnings (project_id, ref, raised_date, title, likelihood, updated_at) "
                    "VALUES (?1, ?2, '2025-06-01', 'Warning', ?3, ?4)",
                    project, "EW-" + std::to_string(w + 1), w % 5 == 0 ? "High" : "Low", now));
    return {};
  }
};

// The fixture for a request over several projects. The ids are gathered during the fill and later
// passed whole as projectIds.
struct TenProjects : corvane::bench::BenchProject {
  std::vector<int32_t> ids;

  TenProjects() {
    open([this](Connection& c, const std::string& now) { return fill(c, now); });
    load_admin_session();
  }

  Status fill(Connection& c, const std::string& now) {
    for (int p = 0; p < 10; ++p) {
      int32_t id = project;
      if (p > 0) {
        // The base class's project serves as the first of the ten; the other nine, B1 to B9, copy
        // its eps_node_id. The source row must exist: a select that finds nothing inserts nothing
        // and leaves the last row id at its old value.
        CVZ_TRY_STATUS(
            c.execute("INSERT INTO projects (uuid, eps_node_id, code, name, created_at, updated_at) "
                      "SELECT ?1, eps_node_id, ?2, 'B', ?3, ?3 FROM projects WHERE id = ?4",
                      new_ulid(), "B" + std::to_string(p), now, project));
        id = static_cast<int32_t>(c.last_insert_rowid());
      }
      ids.push_back(id);
      CVZ_TRY_STATUS(add_contract(c, id));
      CVZ_TRY_ASSIGN(const int64_t period, add_period(c, id, 1, "2025-06-30", "certified", now));
      CVZ_TRY_STATUS(add_items(c, id, 2, 1000, {period}, now));
    }
    return {};
  }
};

// The benchmarks call this again inside their argument lists, so the id and the directory there
// match the fixture under test only while kept_for_run returns the same object.
OneProject& one() { return corvane::bench::kept_for_run<OneProject>(); }
TenProjects& ten() { return corvane::bench::kept_for_run<TenProjects>(); }

using corvane::bench::run_command;

void BM_GetDashboardOneProject(benchmark::State& bench) {
  run_command(bench, one(), "get_dashboard",
              {{"projectIds", std::vector<int32_t>{one().project}}, {"cutoff", "2025-12-31"}});
}
BENCHMARK(BM_GetDashboardOneProject)->Unit(benchmark::kMillisecond);

void BM_GetDashboardTenProjects(benchmark::State& bench) {
  run_command(bench, ten(), "get_dashboard", {{"projectIds", ten().ids}, {"cutoff", "2025-12-31"}});
}
BENCHMARK(BM_GetDashboardTenProjects)->Unit(benchmark::kMillisecond);

// The path is fixed before run_command starts, so repeated exports name the same file in the
// fixture's directory.
void BM_ExportDashboard(benchmark::State& bench) {
  run_command(bench, one(), "export_dashboard",
              {{"projectIds", std::vector<int32_t>{one().project}},
               {"cutoff", "2025-12-31"},
               {"path", (one().dir / "dash.xlsx").string()}});
}
BENCHMARK(BM_ExportDashboard)->Unit(benchmark::kMillisecond);

}  // namespace
CORVANE_BENCHMARK_MAIN();
