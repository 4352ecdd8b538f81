// Project files on a large project: 20,000 items in 20 bills and 24
// applications measuring every item (480,000 period_quantities rows). Times
// the export, the export dialog's check against the export, reading the file's facts, the import of the file as a new
// project, the merge of the unchanged file into its project, and copying the
// project; each reports the peak resident size it reached (peak_MB). Aims:
// the facts under 2 s, the import under 5 s. And a file of 1.3 MB whose
// project.json is about 100 MB of dense rows ("[0]," over and over), refused
// as too large in under 10 s and under 1 GB.
#include <benchmark/benchmark.h>

#include <chrono>
#include <fstream>
#include <string>

#include "bench_project.h"
#include "util/zip_writer.h"

using namespace corvane;

namespace {

constexpr int kBills = 20;
constexpr int kItemsPerBill = 1000;
constexpr int kPeriods = 24;

struct BenchFiles : corvane::bench::BenchProject {
  std::string file;
  BenchFiles() {
    open([this](Connection& c, const std::string& now) { return fill(c, now); });
    file = (dir / "project.cvz").string();
    if (ready) {
      Envelope e = call_command(state, "export_cvz", JsonIn{{"projectId", project}, {"path", file}});
      if (e.kind != Envelope::Kind::Ok) {
        ready = false;
        error = e.value.dump();
      }
    }
  }

  Status fill(Connection& c, const std::string& now) {
    CVZ_TRY_STATUS(c.execute("INSERT INTO project_settings (project_id) VALUES (?1)", project));
    CVZ_TRY_STATUS(
        c.execute("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < ?3) "
                  "INSERT INTO bills (uuid, project_id, no, name, sort, created_at, updated_at) "
                  "SELECT hex(randomblob(16)), ?1, i, 'Bill ' || i, i, ?2, ?2 FROM n",
                  project, now, kBills));
    CVZ_TRY_STATUS(c.execute(
        "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < ?3) "
        "INSERT INTO boq_items (uuid, project_id, bill_id, ref, description, unit, qty_s, rate_s, sort, created_at, "
        "updated_at) SELECT hex(randomblob(16)), ?1, b.id, b.no || '.' || n.i, 'Reinforced concrete', 'm3', "
        "1000000, 5000000, n.i, ?2, ?2 FROM bills b, n WHERE b.project_id = ?1",
        project, now, kItemsPerBill));
    CVZ_TRY_STATUS(
        c.execute("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < ?3) "
                  "INSERT INTO periods (uuid, project_id, no, cutoff, status, created_at, updated_at) "
                  "SELECT hex(randomblob(16)), ?1, i, date('2025-01-31', '+' || (i - 1) || ' months'), "
                  "IIF(i < ?3, 'paid', 'draft'), ?2, ?2 FROM n",
                  project, now, kPeriods));
    return c.execute(
        "INSERT INTO period_quantities (period_id, boq_item_id, sub_qty_s, appr_qty_s) "
        "SELECT p.id, i.id, p.no * 1000, p.no * 900 FROM periods p, boq_items i "
        "WHERE p.project_id = ?1 AND i.project_id = ?1",
        project);
  }
};

BenchFiles& files() { return corvane::bench::kept_for_run<BenchFiles>(); }

// Forgets the peak resident size so far, so each benchmark reports its own.
void reset_peak() {
  std::ofstream clear("/proc/self/clear_refs");
  clear << "5";
}
double peak_mb() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line))
    if (line.rfind("VmHWM:", 0) == 0) return std::stod(line.substr(6)) / 1024.0;
  return 0;
}

// Runs one command per iteration with the arguments `args` gives for it.
template <class F>
void timed(benchmark::State& bench, const char* command, F args) {
  BenchFiles& b = files();
  if (!b.check(bench)) return;
  int n = 0;
  reset_peak();
  for (auto _ : bench) {
    bench.PauseTiming();
    const JsonIn a = args(b, ++n);
    bench.ResumeTiming();
    Envelope e = call_command(b.state, command, a);
    if (e.kind != Envelope::Kind::Ok) {
      bench.SkipWithError(e.value.dump().c_str());
      break;
    }
  }
  bench.counters["peak_MB"] = peak_mb();
}

int32_t version_of(BenchFiles& b) {
  Envelope e = call_command(b.state, "project_version_of", JsonIn{{"projectId", b.project}});
  return e.kind == Envelope::Kind::Ok ? e.value.get<int32_t>() : 0;
}

void BM_Export(benchmark::State& bench) {
  timed(bench, "export_cvz", [](BenchFiles& b, int) {
    return JsonIn{{"projectId", b.project}, {"path", (b.dir / "again.cvz").string()}};
  });
}
BENCHMARK(BM_Export)->Unit(benchmark::kMillisecond)->Iterations(2);

// What the export dialog asks whenever a project is chosen, against the
// export it stands for: "export_ms" is one export of the same project,
// "ratio" the check's time over it. Aim: the check a small part of the export.
void BM_CheckExportAgainstExport(benchmark::State& bench) {
  using Clock = std::chrono::steady_clock;
  BenchFiles& b = files();
  if (!b.check(bench)) return;
  double check_s = 0, export_s = 0;
  for (auto _ : bench) {
    const auto t0 = Clock::now();
    Envelope asked = call_command(b.state, "check_cvz_export", JsonIn{{"projectId", b.project}});
    const auto t1 = Clock::now();
    check_s += std::chrono::duration<double>(t1 - t0).count();
    bench.PauseTiming();
    Envelope written = call_command(b.state, "export_cvz",
                                    JsonIn{{"projectId", b.project}, {"path", (b.dir / "checked.cvz").string()}});
    export_s += std::chrono::duration<double>(Clock::now() - t1).count();
    bench.ResumeTiming();
    if (asked.kind != Envelope::Kind::Ok || written.kind != Envelope::Kind::Ok) {
      bench.SkipWithError((asked.value.dump() + " " + written.value.dump()).c_str());
      break;
    }
  }
  const auto n = static_cast<double>(bench.iterations());
  bench.counters["check_ms"] = check_s * 1000 / n;
  bench.counters["export_ms"] = export_s * 1000 / n;
  bench.counters["ratio"] = export_s > 0 ? check_s / export_s : 0;
}
BENCHMARK(BM_CheckExportAgainstExport)->Unit(benchmark::kMillisecond)->Iterations(2);

void BM_ReadInfo(benchmark::State& bench) {
  timed(bench, "read_cvz_info", [](BenchFiles& b, int) { return JsonIn{{"path", b.file}}; });
}
BENCHMARK(BM_ReadInfo)->Unit(benchmark::kMillisecond)->Iterations(2);

void BM_ImportAsNew(benchmark::State& bench) {
  timed(bench, "import_cvz_new", [](BenchFiles& b, int n) {
    return JsonIn{{"path", b.file}, {"epsNodeId", 1}, {"code", "I-" + std::to_string(n)}, {"name", "Imported"}};
  });
}
BENCHMARK(BM_ImportAsNew)->Unit(benchmark::kMillisecond)->Iterations(2);

void BM_MergeUnchanged(benchmark::State& bench) {
  timed(bench, "merge_cvz", [](BenchFiles& b, int) {
    return JsonIn{{"path", b.file}, {"projectId", b.project}, {"version", version_of(b)}, {"force", JsonIn::array()}};
  });
}
BENCHMARK(BM_MergeUnchanged)->Unit(benchmark::kMillisecond)->Iterations(2);

void BM_CopyProject(benchmark::State& bench) {
  timed(bench, "copy_project", [](BenchFiles& b, int n) {
    return JsonIn{{"id", b.project}, {"code", "C-" + std::to_string(n)}, {"name", "Copy"}};
  });
}
BENCHMARK(BM_CopyProject)->Unit(benchmark::kMillisecond)->Iterations(2);

// An empty workspace and the dense file, apart from the large project.
struct BenchDense : corvane::bench::BenchProject {
  std::string file;
  BenchDense() {
    open([](Connection&, const std::string&) { return Status{}; });
    file = (dir / "dense.cvz").string();
    // One row in 24 holds another digit, so the member packs about 75 to
    // one: under the bound on inflation, as a crafted file would.
    std::string json = R"({"project":{"columns":[],"rows":[]},"tables":{"bills":{"columns":["id"],"rows":[)";
    uint32_t seed = 12345;
    for (int i = 0; i < 25'000'000; ++i) {
      char digit = '0';
      if (i % 24 == 0) {
        seed = seed * 1103515245u + 12345u;
        digit = static_cast<char>('0' + (seed >> 16) % 10);
      }
      json += i == 0 ? "[" : ",[";
      json += digit;
      json += ']';
    }
    json += "]}}}";
    // The zip reads each member's text when it is finished: both stay alive until then.
    const std::string manifest = R"({"format":"cvz","version":1})";
    MemoryZip zip;
    const DosTime mtime = dos_time(clock_now());
    auto bytes = [&]() -> Result<std::string> {
      CVZ_TRY_STATUS(zip.begin());
      CVZ_TRY_STATUS(zip.add("manifest.json", manifest, mtime, 6));
      CVZ_TRY_STATUS(zip.add("project.json", json, mtime, 6));
      return zip.finish();
    }();
    if (!bytes.ok()) {
      ready = false;
      error = bytes.error().message;
      return;
    }
    std::ofstream(file, std::ios::binary) << bytes.value();
  }
};

void BM_DenseRefused(benchmark::State& bench) {
  BenchDense& b = corvane::bench::kept_for_run<BenchDense>();
  if (!b.check(bench)) return;
  reset_peak();
  for (auto _ : bench) {
    Envelope e = call_command(b.state, "read_cvz_info", JsonIn{{"path", b.file}});
    if (e.kind != Envelope::Kind::Error || e.value.value("message", "") != "This project file is too large to read.") {
      bench.SkipWithError(("answered " + e.value.dump()).c_str());
      break;
    }
  }
  bench.counters["peak_MB"] = peak_mb();
  bench.counters["file_MB"] = static_cast<double>(std::filesystem::file_size(b.file)) / (1 << 20);
}
BENCHMARK(BM_DenseRefused)->Unit(benchmark::kMillisecond)->Iterations(2);

}  // namespace
CORVANE_BENCHMARK_MAIN();
