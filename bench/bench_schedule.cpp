// Schedule import at size: a generated XER file of 100,000 activities,
// 150,000 links and 100,000 cost-loaded assignments read and stored as one
// version; the mapping view of a 5,000-node WBS with 200 mapped bills; and,
// when CORVANE_BENCH_XER names one, a real schedule file read and stored (the
// public multi-megabyte samples are not kept in the tree).
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/app_state.h"
#include "app/workspace.h"
#include "auth/session.h"
#include "bench_project.h"
#include "repo/project_write.h"
#include "repo/schedule/mapping.h"
#include "repo/schedule/mapping_view.h"
#include "repo/schedule/store.h"
#include "util/clock.h"
#include "util/ulid.h"

namespace fs = std::filesystem;
using namespace corvane;

namespace {

constexpr int kActivities = 100'000;
constexpr int kLinks = 150'000;
// With 100,000 activities shared out by `i % kWbs`, this gives exactly 20 activities to a node.
// kBills must stay small enough that the highest node mapped in BM_MappingView, `8 + i * 3`, is
// still below this count.
constexpr int kWbs = 5'000;
constexpr int kBills = 200;

// The modulo keeps dates within 900 days of 1 January 2024 however large the activity index grows:
// day 899 is 2026-06-18, and day 900 is 2024-01-01 again.
std::string date(int day) { return Date{2024, 1, 1}.add_days(day % 900).to_string() + " 08:00"; }

// WBS nodes in a tree of fan-out 8, activities spread over them.
void write_xer(const fs::path& path) {
  // Binary mode keeps the newlines as written; on Windows a text stream would turn them into CR
  // LF.
  std::ofstream out(path, std::ios::binary);
  // XER is tab-separated: `%T` names a table, `%F` its columns and `%R` gives one row. Values are
  // matched to columns by position, so a column added to a `%F` line needs its value at the same
  // place in the row loop below it.
  out << "ERMHDR\t19.12\n%T\tPROJECT\n%F\tproj_id\tproj_short_name\tlast_recalc_date\n%R\t1\tBench\t2024-01-01 00:00\n";
  out << "%T\tPROJWBS\n%F\twbs_id\tparent_wbs_id\twbs_short_name\twbs_name\tseq_num\n";
  for (int i = 0; i < kWbs; ++i) {
    // Node 0 is the root and has an empty parent. The others take `(i - 1) / 8`, so W1 to W8 hang
    // under W0 and W9 to W16 under W1. A parent's index is always lower than its child's, which
    // puts its row earlier in the file.
    out << "%R\tW" << i << "\t" << (i ? "W" + std::to_string((i - 1) / 8) : "") << "\t" << i << "\tNode " << i << "\t"
        << i << "\n";
  }
  out << "%T\tTASK\n%F\ttask_id\twbs_id\tclndr_id\ttask_code\ttask_name\ttask_type\tstatus_code\t"
         "target_drtn_hr_cnt\tremain_drtn_hr_cnt\ttotal_float_hr_cnt\tphys_complete_pct\ttarget_start_date\t"
         "target_end_date\tearly_start_date\tearly_end_date\n";
  for (int i = 0; i < kActivities; ++i) {
    out << "%R\t" << i << "\tW" << (i % kWbs) << "\t1\tA" << i << "\tActivity " << i
        << "\tTT_Task\tTK_NotStart\t80\t80\t16\t0\t" << date(i) << "\t" << date(i + 45) << "\t" << date(i) << "\t"
        << date(i + 45) << "\n";
  }
  out << "%T\tTASKPRED\n%F\ttask_id\tpred_task_id\tpred_type\tlag_hr_cnt\n";
  // Activities 0 to 49,999 come round a second time as successors. `i * 7 + 1` reaches 1,049,994,
  // well within an int, and no activity precedes itself: that would need `6 * i + 1` to be a
  // multiple of 100,000, and it is always odd.
  for (int i = 0; i < kLinks; ++i)
    out << "%R\t" << (i % kActivities) << "\t" << ((i * 7 + 1) % kActivities) << "\tPR_FS\t0\n";
  out << "%T\tTASKRSRC\n%F\ttask_id\ttarget_cost\ttarget_start_date\ttarget_end_date\n";
  // Costs run from 1000.25 to 1976.25. The two tabs at the end leave both date columns present but
  // empty.
  for (int i = 0; i < kActivities; ++i) out << "%R\t" << i << "\t" << (1000 + i % 977) << ".25\t\t\n";
  out << "%E\n";
}

struct BenchSchedule : bench::BenchProject {
  // The base is constructed before this member, so `dir` already has its value here.
  std::filesystem::path file = dir / "bench.xer";
  std::vector<int32_t> bills;  // the project's bills, which the mapping maps

  BenchSchedule() {
    open([this](Connection& c, const std::string& now) -> Status {
      for (int i = 0; i < kBills; ++i) {
        CVZ_TRY_STATUS(c.execute(
            "INSERT INTO bills (uuid, project_id, no, name, sort, created_at, updated_at) VALUES (?1, ?2, ?3, "
            "'Bill', ?4, ?5, ?5)",
            new_ulid(), project, std::to_string(i + 1), i, now));
        // Pushed in the order of `i`, so `bills[i]` is the id of the bill numbered `i + 1`;
        // BM_MappingView pairs bills with nodes by this index.
        bills.push_back(static_cast<int32_t>(c.last_insert_rowid()));
      }
      return Status{};
    });
    // A workspace that failed to open gets no file and no session; the benchmarks test `ready`
    // themselves and report `error`.
    if (!ready) return;
    write_xer(file);
    load_admin_session();
  }
};

BenchSchedule& fixture() { return bench::kept_for_run<BenchSchedule>(); }

// The connection is taken before the loop, so the timing covers only the parse and the store. Both
// iterations store into the same project, the second on top of the first.
void BM_ReadAndStoreXer(benchmark::State& st) {
  auto& b = fixture();
  if (!b.ready) return st.SkipWithError(b.error.c_str());
  auto conn = workspace_connection(b.state);
  for (auto _ : st) {
    auto file = read_xer_path(b.file, nullptr);
    if (!file.ok()) return st.SkipWithError(file.error().message.c_str());
    auto id = store_xer_schedule(conn.value().get(), b.session, b.project, "bench.xer", file.value(), nullptr);
    if (!id.ok()) return st.SkipWithError(id.error().message.c_str());
  }
}
// The fixed count stops the library from choosing its own number of iterations, which would
// multiply the stored rows.
BENCHMARK(BM_ReadAndStoreXer)->Unit(benchmark::kMillisecond)->Iterations(2);

void BM_MappingView(benchmark::State& st) {
  auto& b = fixture();
  if (!b.ready) return st.SkipWithError(b.error.c_str());
  auto conn = workspace_connection(b.state);
  Connection& c = conn.value().get();
  // Imports the file itself instead of counting on BM_ReadAndStoreXer, so the benchmark also works
  // when a filter selects it alone. Everything up to the loop is untimed.
  auto file = read_xer_path(b.file, nullptr);
  if (!file.ok() || !store_xer_schedule(c, b.session, b.project, "bench.xer", file.value(), nullptr).ok())
    return st.SkipWithError("import failed");
  std::vector<BillMap> bills;
  // Bill 0 maps W8, bill 1 W11 and bill 199 W605. These are the `wbs_id` values of write_xer, not
  // the short names, which carry no W. Some mapped nodes lie below others: W65, mapped by bill 19,
  // is a child of W8.
  for (int i = 0; i < kBills; ++i) bills.push_back({b.bills[i], {"W" + std::to_string(8 + i * 3)}});
  // Read after the import and passed straight to the upsert, so that no write of this benchmark
  // falls between the two.
  auto version = read_project_version(c, b.project);
  if (!version.ok() || !upsert_schedule_mapping(c, b.session, b.project, version.value(), "wbs", "", bills).ok())
    return st.SkipWithError("mapping failed");
  // Set on each pass and tested after the loop, so the check costs no time in the measurement.
  size_t mapped = 0;
  for (auto _ : st) {
    auto view = build_mapping_view(c, b.session, b.project);
    if (!view.ok()) return st.SkipWithError(view.error().message.c_str());
    benchmark::DoNotOptimize(view.value().wbs.size());
    mapped = view.value().mapped_cost.size();
  }
  // A view that costs no bill measured nothing of the mapping.
  if (mapped != kBills) return st.SkipWithError("not every bill was costed");
  st.counters["bills"] = static_cast<double>(mapped);
}
BENCHMARK(BM_MappingView)->Unit(benchmark::kMillisecond);

// One whole import of the named file per iteration, each a new version.
void BM_ReadAndStoreNamedXer(benchmark::State& st, const fs::path& path) {
  auto& b = fixture();
  if (!b.ready) return st.SkipWithError(b.error.c_str());
  auto conn = workspace_connection(b.state);
  size_t activities = 0;
  for (auto _ : st) {
    auto file = read_xer_path(path, nullptr);
    if (!file.ok()) return st.SkipWithError(file.error().message.c_str());
    auto id =
        store_xer_schedule(conn.value().get(), b.session, b.project, xer_source_name(path), file.value(), nullptr);
    if (!id.ok()) return st.SkipWithError(id.error().message.c_str());
    // The parsed file is passed to the store as an lvalue, so its tables can still be counted
    // here.
    activities = file.value().at("TASK").rows.size();
  }
  st.counters["activities"] = static_cast<double>(activities);
}

// Registered only when a file is named, so a plain run lists no skipped entry.
[[maybe_unused]] const bool named_xer = [] {
  // The initialiser runs before main, so the benchmark is registered by the time the library picks
  // what to run. A variable set to nothing counts as unset.
  const char* path = std::getenv("CORVANE_BENCH_XER");
  if (!path || !*path) return false;
  // The path is an extra argument that the library hands to the function on each run. One
  // iteration is enough, since a real file may be large and each pass stores it again.
  benchmark::RegisterBenchmark("BM_ReadAndStoreNamedXer", BM_ReadAndStoreNamedXer, fs::path(path))
      ->Unit(benchmark::kMillisecond)
      ->Iterations(1);
  return true;
}();

}  // namespace

CORVANE_BENCHMARK_MAIN();
