// Manpower attendance on a large site: 300 staff over 10 positions with a
// full month of days. Times attendance_month for that month and one
// set_attendance that rewrites all 9,300 cells, both through the dispatcher.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>

#include "app/app_state.h"
#include "app/workspace.h"
#include "bench_project.h"
#include "commands/dispatch.h"
#include "repo/project_write.h"
#include "util/clock.h"
#include "util/ulid.h"

namespace fs = std::filesystem;
using namespace corvane;

namespace {

constexpr int kPositions = 10;
constexpr int kStaff = 300;
// 300 staff over 31 days give the 9,300 cells.
constexpr int kDays = 31;  // March

struct BenchSite : bench::BenchProject {
  // Filled beside the attendance rows, because it needs their staff ids, and then sent unchanged
  // on each pass.
  JsonIn edits = JsonIn::array();

  BenchSite() {
    open([this](Connection& c, const std::string& now) { return fill(c, now); });
  }

  // Positions go in before staff and staff before attendance, since each row needs the id of the
  // one it belongs to. The first statement that fails ends the fill and its error is returned.
  Status fill(Connection& c, const std::string& now) {
    int64_t first_position = 0;
    for (int p = 0; p < kPositions; ++p) {
      CVZ_TRY_STATUS(
          c.execute("INSERT INTO positions (uuid, project_id, title, unit, rate_s, created_at, updated_at) "
                    "VALUES (?1, ?2, ?3, 'day', ?4, ?5, ?5)",
                    new_ulid(), project, "Trade " + std::to_string(p), int64_t{1250050} + p * 3335, now));
      // Only the first id is kept. The others follow it by one each, as nothing else is inserted
      // into the table between them, so worker 23 gets first_position + 3.
      if (p == 0) first_position = c.last_insert_rowid();
    }
    for (int s = 0; s < kStaff; ++s) {
      CVZ_TRY_STATUS(
          c.execute("INSERT INTO staff (uuid, project_id, name, id_no, position_id, created_at, updated_at) "
                    "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?6)",
                    new_ulid(), project, "Worker " + std::to_string(s), std::to_string(100000 + s),
                    first_position + s % kPositions, now));
      const auto staff = static_cast<int32_t>(c.last_insert_rowid());
      for (int d = 1; d <= kDays; ++d) {
        const std::string date = std::string("2025-03-") + (d < 10 ? "0" : "") + std::to_string(d);
        // The stored units go through four values: 10000 on day 4, 8750 on day 1, 7500 on day 2
        // and 6250 on day 3.
        CVZ_TRY_STATUS(c.execute("INSERT INTO attendance (staff_id, date, units_s) VALUES (?1, ?2, ?3)", staff, date,
                                 int64_t{10000} - (d % 4) * 1250));
        // Days 7, 14, 21 and 28 send an empty value, the other 27 send 0.75, so one request mixes
        // 1,200 empty cells with 8,100 filled ones.
        edits.push_back({{"staffId", staff}, {"date", date}, {"units", d % 7 == 0 ? "" : "0.75"}});
      }
    }
    return {};
  }
};

BenchSite& site() { return corvane::bench::kept_for_run<BenchSite>(); }

// Aim: under 100 ms.
void BM_AttendanceMonth(benchmark::State& bench) {
  if (!site().check(bench)) return;
  const JsonIn args = {{"projectId", site().project}, {"month", "2025-03"}};
  for (auto _ : bench) {
    Envelope e = call_command(site().state, "attendance_month", args);
    if (e.kind != Envelope::Kind::Ok) bench.SkipWithError(e.value.dump().c_str());
    benchmark::DoNotOptimize(e.value);
  }
}
BENCHMARK(BM_AttendanceMonth)->Unit(benchmark::kMillisecond);

// Aim: under one second for the 9,300 cells.
void BM_SetAttendanceMonth(benchmark::State& bench) {
  if (!site().check(bench)) return;
  for (auto _ : bench) {
    // The version is read again on each pass, as the write before may have raised it, and neither
    // that nor building the large argument is timed.
    bench.PauseTiming();
    int32_t version = 0;
    {
      // The inner block gives the connection back before the timed command starts.
      auto conn = workspace_connection(site().state);
      version = read_project_version(conn.value().get(), site().project).value();
    }
    const JsonIn args = {{"projectId", site().project}, {"version", version}, {"edits", site().edits}};
    bench.ResumeTiming();
    Envelope e = call_command(site().state, "set_attendance", args);
    if (e.kind != Envelope::Kind::Ok) bench.SkipWithError(e.value.dump().c_str());
  }
  bench.counters["cells"] = static_cast<double>(site().edits.size());
}
BENCHMARK(BM_SetAttendanceMonth)->Unit(benchmark::kMillisecond);

}  // namespace

CORVANE_BENCHMARK_MAIN();
