// The BoQ on a large bill: 20,000 items in 20 bills, each bill with three
// levels of summary items over its priced items, some codes and user-field
// values. Times load_boq (built and written as JSON), a one-cell edit with its
// patch, and load_boq against a plain SQLite read of the same rows.
#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>

#include "app/app_state.h"
#include "app/workspace.h"
#include "bench_support.h"
#include "commands/dispatch.h"
#include "domain/boq/records.h"
#include "repo/boq/view.h"
#include "repo/project_write.h"
#include "util/clock.h"
#include "util/ulid.h"

namespace fs = std::filesystem;
using namespace corvane;

namespace {

constexpr int kBills = 20;
constexpr int kLevel1 = 5;   // per bill
constexpr int kLevel2 = 4;   // per level-1 summary
constexpr int kLevel3 = 4;   // per level-2 summary
constexpr int kLeaves = 11;  // per level-3 summary
constexpr int kLoose = 15;   // top-level priced items per bill: 1,000 items a bill in all

struct BenchBoq : bench::BenchWorkspace {
  int32_t deep_item = 0;  // a priced item three summaries down

  BenchBoq() {
    open([this](Connection& c) { return fill(c); });
    if (ready) start_session(state, admin);
  }

  Status fill(Connection& c) {
    const std::string now = now_timestamp();
    CVZ_TRY_STATUS(c.execute(
        "INSERT INTO code_types (uuid, project_id, name, created_at, updated_at) VALUES (?1, ?2, 'Trade', ?3, ?3)",
        new_ulid(), project, now));
    const auto type = c.last_insert_rowid();
    CVZ_TRY_STATUS(c.execute(
        "INSERT INTO code_values (uuid, type_id, code, created_at, updated_at) VALUES (?1, ?2, 'CIV', ?3, ?3)",
        new_ulid(), type, now));
    const auto value = c.last_insert_rowid();
    CVZ_TRY_STATUS(
        c.execute("INSERT INTO udfs (uuid, project_id, name, type, created_at, updated_at) VALUES (?1, ?2, 'Note', "
                  "'text', ?3, ?3)",
                  new_ulid(), project, now));
    const auto udf = c.last_insert_rowid();

    int64_t n = 0;
    auto add_item = [&](int64_t bill, std::optional<int64_t> parent, bool summary, int sort,
                        const std::string& ref) -> Result<int64_t> {
      ++n;
      CVZ_TRY_STATUS(c.execute(
          "INSERT INTO boq_items (uuid, project_id, bill_id, parent_id, ref, description, unit, qty_s, rate_s, sort, "
          "is_summary, created_at, updated_at) VALUES (?1, ?2, ?3, ?4, ?5, ?6, 'm3', ?7, ?8, ?9, ?10, ?11, ?11)",
          new_ulid(), project, bill, parent, ref,
          "Reinforced concrete grade C30 in foundations, item " + std::to_string(n), (n % 997) * 12345,
          (n % 113) * 3335 + 5, sort, summary, now));
      const int64_t id = c.last_insert_rowid();
      if (n % 4 == 0) {
        CVZ_TRY_STATUS(
            c.execute("INSERT INTO boq_item_codes (item_id, type_id, value_id) VALUES (?1, ?2, ?3)", id, type, value));
      }
      if (n % 8 == 0) {
        CVZ_TRY_STATUS(
            c.execute("INSERT INTO udf_values (udf_id, item_id, value) VALUES (?1, ?2, 'checked')", udf, id));
      }
      return id;
    };

    for (int b = 0; b < kBills; ++b) {
      CVZ_TRY_STATUS(
          c.execute("INSERT INTO bills (uuid, project_id, no, name, sort, created_at, updated_at) VALUES (?1, ?2, ?3, "
                    "?3, ?4, ?5, ?5)",
                    new_ulid(), project, std::to_string(b + 1), b * 10, now));
      const int64_t bill = c.last_insert_rowid();
      int sort = 0;
      const std::string bno = std::to_string(b + 1);
      for (int i = 0; i < kLevel1; ++i) {
        const std::string r1 = bno + "." + std::to_string(i + 1);
        CVZ_TRY_ASSIGN(int64_t s1, add_item(bill, std::nullopt, true, sort++ * 10, r1));
        for (int j = 0; j < kLevel2; ++j) {
          const std::string r2 = r1 + "." + std::to_string(j + 1);
          CVZ_TRY_ASSIGN(int64_t s2, add_item(bill, s1, true, sort++ * 10, r2));
          for (int k = 0; k < kLevel3; ++k) {
            const std::string r3 = r2 + "." + std::to_string(k + 1);
            CVZ_TRY_ASSIGN(int64_t s3, add_item(bill, s2, true, sort++ * 10, r3));
            for (int l = 0; l < kLeaves; ++l) {
              CVZ_TRY_ASSIGN(int64_t leaf, add_item(bill, s3, false, sort++ * 10, r3 + "." + std::to_string(l + 1)));
              if (!deep_item) deep_item = static_cast<int32_t>(leaf);
            }
          }
        }
      }
      // A few references repeat, so the duplicate finder has work to do.
      for (int l = 0; l < kLoose; ++l) {
        CVZ_TRY_STATUS(add_item(bill, std::nullopt, false, sort++ * 10, "x-" + std::to_string(l)));
      }
    }
    return {};
  }
};

BenchBoq& boq() {
  static auto* b = new BenchBoq();  // kept for the whole run, removed at exit
  static struct Cleanup {
    ~Cleanup() { delete b; }
  } cleanup;
  return *b;
}

bool check(benchmark::State& bench) {
  if (boq().ready) return true;
  bench.SkipWithError(boq().error.c_str());
  return false;
}

// The answer as a driver sends it.
size_t wire_size(const Envelope& e) { return e.to_json().dump(-1, ' ', false, Json::error_handler_t::replace).size(); }

void BM_LoadBoqCommand(benchmark::State& bench) {
  if (!check(bench)) return;
  const JsonIn args = {{"projectId", boq().project}};
  // The first load of a process also pays for growing the heap; it is
  // reported on its own so the steady figure is not hidden by it.
  const auto t0 = std::chrono::steady_clock::now();
  size_t bytes = wire_size(call_command(boq().state, "load_boq", args));
  const auto t1 = std::chrono::steady_clock::now();
  for (auto _ : bench) {
    Envelope e = call_command(boq().state, "load_boq", args);
    if (e.kind != Envelope::Kind::Ok) bench.SkipWithError(e.value.dump().c_str());
    bytes = wire_size(e);
  }
  bench.counters["bytes"] = static_cast<double>(bytes);
  bench.counters["first_ms"] = std::chrono::duration<double, std::milli>(t1 - t0).count();
}
BENCHMARK(BM_LoadBoqCommand)->Unit(benchmark::kMillisecond);

// The view built and written as the drivers send it, without the command shell.
void BM_BuildAndWriteBoqView(benchmark::State& bench) {
  if (!check(bench)) return;
  auto conn = workspace_connection(boq().state);
  for (auto _ : bench) {
    auto view = build_boq_view(conn.value().get(), boq().admin, boq().project);
    if (!view.ok()) bench.SkipWithError(view.error().message.c_str());
    const std::string text =
        to_json_moved(std::move(view).value()).dump(-1, ' ', false, Json::error_handler_t::replace);
    benchmark::DoNotOptimize(text.data());
  }
}
BENCHMARK(BM_BuildAndWriteBoqView)->Unit(benchmark::kMillisecond);

void BM_EditOneCell(benchmark::State& bench) {
  if (!check(bench)) return;
  auto conn = workspace_connection(boq().state);
  int32_t version = read_project_version(conn.value().get(), boq().project).value();
  int n = 0;
  for (auto _ : bench) {
    JsonIn args = {
        {"projectId", boq().project},
        {"version", version},
        {"edits", {{{"itemId", boq().deep_item}, {"field", "qty"}, {"value", std::to_string(++n % 50 + 1)}}}}};
    Envelope e = call_command(boq().state, "edit_boq_cells", args);
    if (e.kind != Envelope::Kind::Ok) {
      bench.SkipWithError(e.value.dump().c_str());
      break;
    }
    version = e.value["version"].get<int32_t>();
    benchmark::DoNotOptimize(wire_size(e));
  }
}
BENCHMARK(BM_EditOneCell)->Unit(benchmark::kMillisecond);

// The same rows read with no work on them: the floor load_boq stands on.
void plain_read(Connection& c, int32_t project) {
  auto st = c.query(
      "SELECT i.id, i.bill_id, i.parent_id, i.section, i.ref, i.description, i.unit, i.qty_s, i.rate_s, "
      "i.budget_c, i.basis, i.fee_pct_s, i.variation_id, i.resource_id, i.activity_code, i.remarks, i.sort, "
      "i.is_summary FROM boq_items i JOIN bills b ON b.id = i.bill_id "
      "WHERE i.project_id = ?1 AND i.deleted_at IS NULL AND b.deleted_at IS NULL ORDER BY b.sort, b.id, i.sort, i.id",
      project);
  int64_t sum = 0;
  while (st->step().value()) {
    for (int col = 0; col < 18; ++col) sum += static_cast<int64_t>(st->text_view(col).size());
  }
  benchmark::DoNotOptimize(sum);
}

void BM_LoadBoqAgainstPlainRead(benchmark::State& bench) {
  if (!check(bench)) return;
  auto conn = workspace_connection(boq().state);
  const JsonIn args = {{"projectId", boq().project}};
  double load_s = 0;
  double plain_s = 0;
  using clock = std::chrono::steady_clock;
  for (auto _ : bench) {
    auto t0 = clock::now();
    {
      // Freeing the answer is part of its cost.
      Envelope e = call_command(boq().state, "load_boq", args);
      benchmark::DoNotOptimize(wire_size(e));
    }
    auto t1 = clock::now();
    plain_read(conn.value().get(), boq().project);
    auto t2 = clock::now();
    load_s += std::chrono::duration<double>(t1 - t0).count();
    plain_s += std::chrono::duration<double>(t2 - t1).count();
  }
  const double n = static_cast<double>(bench.iterations());
  bench.counters["load_ms"] = load_s / n * 1000;
  bench.counters["plain_ms"] = plain_s / n * 1000;
  bench.counters["ratio"] = load_s / plain_s;
}
BENCHMARK(BM_LoadBoqAgainstPlainRead)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
