// A workspace in a temporary folder with one project "B" and a signed-in
// administrator "bench", for benchmarks that fill the project with rows of
// their own. Removed with its folder when the benchmark program ends; the
// steps most benchmark programs share around it come after the class.
#pragma once

#include <benchmark/benchmark.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "app/app_state.h"
#include "app/workspace.h"
#include "auth/session.h"
#include "commands/dispatch.h"
#include "platform/startup.h"
#include "util/clock.h"
#include "util/ulid.h"

namespace corvane::bench {

class BenchProject {
 public:
  std::filesystem::path dir = std::filesystem::temp_directory_path() / ("corvane-bench-" + new_ulid());
  AppState state;
  int32_t admin = 0;
  int32_t project = 0;
  bool ready = false;
  Session session;
  std::string error;

  BenchProject() = default;
  BenchProject(const BenchProject&) = delete;
  BenchProject& operator=(const BenchProject&) = delete;
  ~BenchProject() {
    close_workspace_db(state);
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
  }

  // Skips the benchmark with the reason when the workspace could not be made.
  bool check(benchmark::State& bench) const {
    if (ready) return true;
    bench.SkipWithError(error.c_str());
    return false;
  }

 protected:
  // The administrator's session, for benchmarks that call the repository
  // directly; without one the benchmark is skipped.
  void load_admin_session() {
    if (!ready) return;
    auto conn = workspace_connection(state);
    auto s = conn.ok() ? load_session(conn.value().get(), admin) : std::nullopt;
    if (!s) {
      ready = false;
      error = "no session";
      return;
    }
    session = *s;
  }

  // Makes the workspace, then in one transaction the administrator, the
  // project and whatever `fill` adds; signs the administrator in.
  void open(const std::function<Status(Connection&, const std::string& now)>& fill) {
    // The allocator as the program sets it up, so large answers cost here what they cost there.
    tune_allocator();
    std::filesystem::create_directories(dir);
    state.config_dir = dir / "config";
    auto opened = open_workspace_db(state, dir / "Bench.cvzdb", NewWorkspace{"Bench", "SA", "SAR"});
    if (!opened.ok()) {
      error = opened.error().message;
      return;
    }
    auto conn = workspace_connection(state);
    if (!conn.ok()) {
      error = conn.error().message;
      return;
    }
    if (auto st = make(conn.value().get(), fill); !st.ok()) {
      error = st.error().message;
      return;
    }
    start_session(state, admin);
    ready = true;
  }

 private:
  Status make(Connection& c, const std::function<Status(Connection&, const std::string& now)>& fill) {
    const std::string now = now_timestamp();
    CVZ_TRY_ASSIGN(Transaction tx, Transaction::immediate(c));
    CVZ_TRY_STATUS(
        c.execute("INSERT INTO users (uuid, name, username, password_hash, created_at, updated_at) "
                  "VALUES (?1, 'Bench', 'bench', 'not-a-hash', ?2, ?2)",
                  new_ulid(), now));
    admin = static_cast<int32_t>(c.last_insert_rowid());
    CVZ_TRY_STATUS(
        c.execute("INSERT INTO user_roles (user_id, role_id) SELECT ?1, id FROM roles WHERE key = 'admin'", admin));
    CVZ_TRY_STATUS(c.execute("INSERT INTO eps_nodes (uuid, name, created_at, updated_at) VALUES (?1, 'Root', ?2, ?2)",
                             new_ulid(), now));
    const auto node = c.last_insert_rowid();
    CVZ_TRY_STATUS(
        c.execute("INSERT INTO projects (uuid, eps_node_id, code, name, created_at, updated_at) VALUES (?1, ?2, 'B', "
                  "'B', ?3, ?3)",
                  new_ulid(), node, now));
    project = static_cast<int32_t>(c.last_insert_rowid());
    CVZ_TRY_STATUS(fill(c, now));
    return tx.commit();
  }
};

// The removals of the set-ups kept for the run, in the order they were made.
inline std::vector<std::function<void()>>& kept_removals() {
  static std::vector<std::function<void()>> removals;
  return removals;
}

// Closes and removes the set-ups kept for the run, the last made first.
// Called by CORVANE_BENCHMARK_MAIN before main returns: once main has
// returned, the main thread's thread-local state is destroyed before any
// static object, and a workspace's close still writes (its last backup is
// recorded in it, which notes the write in that state).
inline void remove_kept_for_run() {
  auto& removals = kept_removals();
  while (!removals.empty()) {
    const std::function<void()> remove = std::move(removals.back());
    removals.pop_back();
    remove();
  }
}

// A benchmark program's set-up, made with `Args` on first use, kept for the
// whole run and removed by remove_kept_for_run. Two set-ups of one type
// differ in `Args`.
template <class T, auto... Args>
T& kept_for_run() {
  static T* const b = [] {
    T* made = new T(Args...);
    kept_removals().push_back([made] { delete made; });
    return made;
  }();
  return *b;
}

// Times one command with the same arguments every iteration; an answer that
// is an error skips the benchmark with its text.
inline void run_command(benchmark::State& bench, BenchProject& b, const char* command, const JsonIn& args) {
  if (!b.check(bench)) return;
  for (auto _ : bench) {
    Envelope e = call_command(b.state, command, args);
    if (e.kind != Envelope::Kind::Ok) {
      bench.SkipWithError(e.value.dump().c_str());
      break;
    }
    benchmark::DoNotOptimize(e.value.size());
  }
}

}  // namespace corvane::bench

// The main of a benchmark program that keeps set-ups for the run: the
// benchmarks' own main, then the set-ups closed while the program can still
// write to their workspaces.
#define CORVANE_BENCHMARK_MAIN()                                        \
  int main(int argc, char** argv) {                                     \
    ::benchmark::Initialize(&argc, argv);                               \
    if (::benchmark::ReportUnrecognizedArguments(argc, argv)) return 1; \
    ::benchmark::RunSpecifiedBenchmarks();                              \
    ::benchmark::Shutdown();                                            \
    ::corvane::bench::remove_kept_for_run();                            \
    return 0;                                                           \
  }                                                                     \
  int main(int, char**)
