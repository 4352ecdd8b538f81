// Workspace backups and project backup packs at realistic sizes: the backup
// of a 500 MB workspace while another connection keeps writing, its restore,
// the restore of the 20,000-item workspace against a plain copy of its file,
// and the pack of a 20,000-item project with 24 applications and 10
// subcontracts; and the three demo projects added to a fresh workspace.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <thread>

#include "app/backup_files.h"
#include "app/backup_restore.h"
#include "bench_project.h"
#include "util/date.h"

using namespace corvane;

namespace {

constexpr int kFillMegabytes = 500;
constexpr int kApplications = 24;
constexpr int kBills = 20;
constexpr int kItemsPerBill = 1000;
constexpr int kSubcontracts = 10;

// Counting starts on the first of a month, so adding months never meets a day the month lacks; the
// month end is taken afterwards. 0 gives 2024-01-31, 1 gives 2024-02-29 and 23 gives 2025-12-31.
std::string month_end(int n) { return Date{2024, 1, 1}.add_months(n).month_end().to_string(); }

// A workspace of about 500 MB: the bulk in a table of its own.
struct BigWorkspace : bench::BenchProject {
  BigWorkspace() {
    open([](Connection& c, const std::string&) -> Status {
      CVZ_TRY_STATUS(c.exec("CREATE TABLE bench_filler (id INTEGER PRIMARY KEY, b BLOB NOT NULL)"));
      // One row of 1,048,576 bytes at a time, so no statement has to hold more than that. SQLite
      // makes the random bytes itself, and they leave nothing for a compressor to gain.
      for (int i = 0; i < kFillMegabytes; ++i)
        CVZ_TRY_STATUS(c.execute("INSERT INTO bench_filler (b) VALUES (randomblob(1048576))"));
      return {};
    });
  }
};

// The project with its bills, applications and subcontracts.
struct PackProject : bench::BenchProject {
  PackProject() {
    open([this](Connection& c, const std::string& now) { return fill(c, now); });
    load_admin_session();
  }

  Status fill(Connection& c, const std::string& now) {
    CVZ_TRY_STATUS(c.execute("INSERT INTO contracts (project_id, type) VALUES (?1, 'remeasured')", project));
    CVZ_TRY_STATUS(c.execute("INSERT INTO project_settings (project_id) VALUES (?1)", project));
    // The 24 cut-offs run month by month from January 2024 to December 2025.
    for (int p = 0; p < kApplications; ++p)
      CVZ_TRY_STATUS(
          c.execute("INSERT INTO periods (uuid, project_id, no, cutoff, status, created_at, updated_at) "
                    "VALUES (?1, ?2, ?3, ?4, 'submitted', ?5, ?5)",
                    new_ulid(), project, p + 1, month_end(p), now));
    for (int b = 0; b < kBills; ++b) {
      CVZ_TRY_STATUS(
          c.execute("INSERT INTO bills (uuid, project_id, no, name, sort, created_at, updated_at) "
                    "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?6)",
                    new_ulid(), project, std::to_string(b + 1), "Bill " + std::to_string(b + 1), b, now));
      const int64_t bill = c.last_insert_rowid();
      // Quantity and rate repeat after 89 and 97 items, so within a bill of 1,000 no pair of them
      // comes up twice. Item 0 has 10,000 and 5, item 96 has 80,000 and 1,185,125.
      for (int i = 0; i < kItemsPerBill; ++i)
        CVZ_TRY_STATUS(
            c.execute("INSERT INTO boq_items (uuid, project_id, bill_id, ref, description, unit, qty_s, rate_s, "
                      "sort, created_at, updated_at) VALUES (?1, ?2, ?3, ?4, 'Reinforced concrete in "
                      "foundations', 'm3', ?5, ?6, ?7, ?8, ?8)",
                      new_ulid(), project, bill, std::to_string(b + 1) + "." + std::to_string(i + 1),
                      (i % 89 + 1) * 10000, (i % 97) * 12345 + 5, i, now));
    }
    CVZ_TRY_STATUS(
        c.execute("INSERT INTO subcontractors (uuid, name, created_at, updated_at) VALUES (?1, 'Steel Co', ?2, ?2)",
                  new_ulid(), now));
    const int64_t subcontractor = c.last_insert_rowid();
    for (int s = 0; s < kSubcontracts; ++s)
      CVZ_TRY_STATUS(
          c.execute("INSERT INTO subcontracts (uuid, project_id, subcontractor_id, ref, created_at, updated_at) "
                    "VALUES (?1, ?2, ?3, ?4, ?5, ?5)",
                    new_ulid(), project, subcontractor, "SC-" + std::to_string(s + 1), now));
    return {};
  }
};

// Shared by the two benchmarks that follow: BM_Restore restores a backup that
// BM_BackupWhileWriting left in this workspace's folder.
BigWorkspace& big() { return bench::kept_for_run<BigWorkspace>(); }

// Another connection commits a small row every millisecond throughout.
void BM_BackupWhileWriting(benchmark::State& bench) {
  auto& w = big();
  if (!w.check(bench)) return;
  // Set by this thread and read by the writer, hence atomic.
  std::atomic<bool> stop{false};
  // The writer uses stop and w by reference and takes a connection of its own, so it must be
  // joined before this function returns.
  std::thread writer([&] {
    auto conn = workspace_connection(w.state);
    if (!conn.ok()) return;
    while (!stop) {
      (void)conn.value()->execute("INSERT INTO bench_filler (b) VALUES (randomblob(64))");
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  });
  for (auto _ : bench) {
    auto conn = workspace_connection(w.state);
    // A failed connection is turned into the same Result type as a failed backup, so one check
    // below covers both.
    auto made = conn.ok() ? create_workspace_backup(conn.value().get(), w.dir / "Bench.cvzdb", "manual")
                          : Result<std::filesystem::path>(conn.error());
    if (!made.ok()) {
      bench.SkipWithError(made.error().message.c_str());
      // Leaves the loop but not the function: the writer still has to be stopped and joined, and
      // destroying a thread that can be joined ends the program.
      break;
    }
  }
  stop = true;
  writer.join();
}
BENCHMARK(BM_BackupWhileWriting)->Unit(benchmark::kSecond)->Iterations(1);

void BM_Restore(benchmark::State& bench) {
  auto& w = big();
  if (!w.check(bench)) return;
  // Looked up before timing starts. The benchmarks run in the order they are registered, so a
  // filter that leaves out BM_BackupWhileWriting can leave this list empty, which is reported
  // instead of timed.
  const auto listed = list_workspace_backups(w.dir / "Bench.cvzdb");
  if (listed.empty()) {
    bench.SkipWithError("no backup to restore");
    return;
  }
  for (auto _ : bench) {
    auto st = restore_workspace_backup(w.state, listed.front().path, {});
    if (!st.ok()) {
      bench.SkipWithError(st.error().message.c_str());
      break;
    }
  }
}
BENCHMARK(BM_Restore)->Unit(benchmark::kSecond)->Iterations(1);

void BM_ProjectBackupPack(benchmark::State& bench) {
  auto& p = bench::kept_for_run<PackProject>();
  if (!p.check(bench)) return;
  const std::string path = (p.dir / "pack.zip").string();
  for (auto _ : bench) {
    // The command answers with the id of a job while the pack is still being made, so its return
    // alone would give too short a time.
    Envelope e = call_command(p.state, "start_project_backup", {{"projectId", p.project}, {"path", path}});
    if (e.kind != Envelope::Kind::Ok) {
      bench.SkipWithError(e.value.dump().c_str());
      break;
    }
    // The job ends when its row says so.
    for (;;) {
      auto conn = workspace_connection(p.state);
      auto st = conn.value()->query("SELECT status, error FROM jobs WHERE uuid = ?1", e.value.get<std::string>());
      // The row has to be stepped to before its text can be read. Until it is found with a status
      // other than "running" the loop keeps asking, and any end but "done" is reported with the
      // job's error text.
      if (st.ok() && st->step().value() && st->text(0) != "running") {
        if (st->text(0) != "done") bench.SkipWithError(st->text(1).c_str());
        break;
      }
      // With a look every 20 ms the measured time can run past the job's end by about that much,
      // little beside a figure in seconds.
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
  }
}
BENCHMARK(BM_ProjectBackupPack)->Unit(benchmark::kSecond)->Iterations(1);

// The restore of a backup of the 20,000-item workspace, and beside it a copy
// of the workspace file as the file system makes it, on the disk when it
// ends as the restore is: "ratio" is the first over the second. The
// workspace's own backup copy ("Back up now") is timed too, and
// "ratio_to_backup" is the restore over it.
void BM_RestoreAgainstCopy(benchmark::State& bench) {
  auto& p = bench::kept_for_run<PackProject>();
  if (!p.check(bench)) return;
  const std::filesystem::path ws = p.dir / "Bench.cvzdb";
  std::string chosen;
  {
    auto conn = workspace_connection(p.state);
    auto made = conn.ok() ? create_workspace_backup(conn.value().get(), ws, "manual")
                          : Result<std::filesystem::path>(conn.error());
    // The checkpoint moves what is still in the write-ahead log into the main file and empties the
    // log. Without it the plain copy of that one file could lack recent pages and be too small to
    // compare with. exec_raw gives true on failure, and conn.value() is reached only when the
    // backup, and so the connection, succeeded.
    if (!made.ok() || conn.value()->exec_raw("PRAGMA wal_checkpoint(TRUNCATE)")) {
      bench.SkipWithError(made.ok() ? "checkpoint failed" : made.error().message.c_str());
      return;
    }
    // Each pass restores this backup and not the newer ones made in the loop. The connection is
    // given back at the end of the block, before the first restore.
    chosen = made.value().string();
  }
  using Clock = std::chrono::steady_clock;
  double copy_s = 0, restore_s = 0, backup_s = 0;
  for (auto _ : bench) {
    const std::filesystem::path copy = p.dir / "plain-copy.cvzdb";
    const auto t0 = Clock::now();
    std::filesystem::copy_file(ws, copy, std::filesystem::copy_options::overwrite_existing);
    // copy_file may return while the data is still in the system's cache. fsync waits for the
    // disk, and it covers the whole file although this descriptor wrote none of it.
    const int fd = ::open(copy.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd >= 0) {
      (void)::fsync(fd);
      ::close(fd);
    }
    const auto t1 = Clock::now();
    auto st = restore_workspace_backup(p.state, chosen, {});
    const auto t2 = Clock::now();
    if (!st.ok()) {
      bench.SkipWithError(st.error().message.c_str());
      break;
    }
    copy_s += std::chrono::duration<double>(t1 - t0).count();
    restore_s += std::chrono::duration<double>(t2 - t1).count();
    // Removed after t2, so it counts in neither figure. The benchmark's own time covers the whole
    // pass, with copy, restore, backup and this; the counters are what separates them.
    std::filesystem::remove(copy);
    // Taken after the restore, as that has put another state in place of the workspace, and before
    // t3, so that only the backup is counted.
    auto conn = workspace_connection(p.state);
    const auto t3 = Clock::now();
    auto made = conn.ok() ? create_workspace_backup(conn.value().get(), ws, "manual")
                          : Result<std::filesystem::path>(conn.error());
    backup_s += std::chrono::duration<double>(Clock::now() - t3).count();
    if (!made.ok()) {
      bench.SkipWithError(made.error().message.c_str());
      break;
    }
  }
  bench.counters["copy_ms"] = copy_s * 1000 / static_cast<double>(bench.iterations());
  bench.counters["restore_ms"] = restore_s * 1000 / static_cast<double>(bench.iterations());
  // Both are sums over the same passes, so their number cancels out: copies of 0.6 s and restores
  // of 1.5 s in total give 2.5. A sum of zero gives 0 and no division.
  bench.counters["ratio"] = copy_s > 0 ? restore_s / copy_s : 0;
  bench.counters["backup_ms"] = backup_s * 1000 / static_cast<double>(bench.iterations());
  bench.counters["ratio_to_backup"] = backup_s > 0 ? restore_s / backup_s : 0;
  // Decimal megabytes, of the workspace file as the last pass leaves it.
  bench.counters["file_mb"] = static_cast<double>(std::filesystem::file_size(ws)) / 1e6;
}
BENCHMARK(BM_RestoreAgainstCopy)->Unit(benchmark::kMillisecond)->Iterations(3);

// A fresh workspace with nothing but the bench project, for the demo projects.
struct EmptyWorkspace : bench::BenchProject {
  EmptyWorkspace() {
    open([](Connection&, const std::string&) -> Status { return {}; });
  }
};

// One pass only, set below: after the first the workspace is no longer fresh, and a second would
// time adding the projects beside those already there.
void BM_AddDemoProjects(benchmark::State& bench) {
  bench::run_command(bench, bench::kept_for_run<EmptyWorkspace>(), "add_demo_projects", JsonIn::object());
}
BENCHMARK(BM_AddDemoProjects)->Unit(benchmark::kSecond)->Iterations(1);

}  // namespace

CORVANE_BENCHMARK_MAIN();
