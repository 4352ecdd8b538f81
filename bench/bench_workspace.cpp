// Creating a workspace (pool, all migrations, seeding, marker, recent list)
// and reopening a current one (pool and version check only).
#include <benchmark/benchmark.h>

#include <filesystem>

#include "app/app_state.h"
#include "app/workspace.h"
#include "util/ulid.h"

namespace fs = std::filesystem;
using namespace corvane;

namespace {

// Both benchmarks time open_workspace_db in a throwaway directory and close the workspace with the
// clock paused, so closing is not measured. BenchDir creates that directory under a new ULID name
// and deletes it on destruction; being declared before AppState, it is destroyed after it.
struct BenchDir {
  fs::path path = fs::temp_directory_path() / ("corvane-bench-" + new_ulid());
  BenchDir() { fs::create_directories(path); }
  ~BenchDir() {
    std::error_code ec;
    // The error_code overload reports a failed removal in ec, so the destructor does not throw.
    fs::remove_all(path, ec);
  }
};

void BM_CreateWorkspace(benchmark::State& bench) {
  BenchDir dir;
  AppState state;
  state.config_dir = dir.path / "config";
  int n = 0;
  for (auto _ : bench) {
    // The counter gives each pass its own file, W0.cvzdb then W1.cvzdb, so no pass meets an
    // earlier one's workspace.
    const fs::path path = dir.path / ("W" + std::to_string(n++) + ".cvzdb");
    auto st = open_workspace_db(state, path, NewWorkspace{"Bench", "SA", "SAR"});
    if (!st.ok()) bench.SkipWithError(st.error().message.c_str());
    bench.PauseTiming();
    close_workspace_db(state);
    bench.ResumeTiming();
  }
}
BENCHMARK(BM_CreateWorkspace)->Unit(benchmark::kMillisecond);

void BM_ReopenWorkspace(benchmark::State& bench) {
  BenchDir dir;
  AppState state;
  state.config_dir = dir.path / "config";
  const fs::path path = dir.path / "W.cvzdb";
  // Creation happens ahead of the loop, so its cost stays out of the reopen timing.
  if (auto st = open_workspace_db(state, path, NewWorkspace{"Bench", "SA", "SAR"}); !st.ok()) {
    bench.SkipWithError(st.error().message.c_str());
    return;
  }
  close_workspace_db(state);
  for (auto _ : bench) {
    auto st = open_workspace_db(state, path, std::nullopt);
    if (!st.ok()) bench.SkipWithError(st.error().message.c_str());
    bench.PauseTiming();
    close_workspace_db(state);
    bench.ResumeTiming();
  }
}
BENCHMARK(BM_ReopenWorkspace)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
