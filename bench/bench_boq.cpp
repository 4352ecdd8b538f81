// The BoQ on a large bill, at two sizes: 20,000 items in 20 bills and
// 100,000 items in 50 bills, each bill with the same three levels of summary
// items over its priced items, some codes and user-field values. Times
// load_boq (built and written as the drivers send it), a one-cell edit with
// its patch, and load_boq against a plain SQLite read of the same rows, whose
// ratio is printed beside its aim; and load_boq asked over the loopback HTTP
// driver, the path the window uses, up to the answer's last byte read; and
// an import of thousands of small bills saved. The allocator is set up as
// the executable sets it.
#include <benchmark/benchmark.h>
#include <httplib.h>

#include <chrono>
#include <map>
#include <memory>
#include <string>
#include <thread>

#include "bench_project.h"
#include "domain/boq/records.h"
#include "platform/loopback_server.h"
#include "platform/startup.h"
#include "repo/boq/view.h"
#include "repo/project_write.h"
#include "util/clock.h"
#include "util/ulid.h"

using namespace corvane;

namespace {

constexpr int kLevel2 = 4;   // per level-1 summary
constexpr int kLevel3 = 4;   // per level-2 summary
constexpr int kLeaves = 11;  // per level-3 summary

// A bill of 197 items per level-1 summary, with loose priced items at its end.
struct Size {
  int bills;
  int level1;  // per bill
  int loose;   // top-level priced items per bill
};
Size size_of(int items) {
  if (items >= 100000) return {50, 10, 30};  // 2,000 items a bill
  return {20, 5, 15};                        // 1,000 items a bill
}

struct BenchBoq : corvane::bench::BenchProject {
  int32_t deep_item = 0;  // a priced item three summaries down

  Size size;

  explicit BenchBoq(int items) : size(size_of(items)) {
    open([this](Connection& c, const std::string& now) { return fill(c, now); });
  }

  Status fill(Connection& c, const std::string& now) {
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

    for (int b = 0; b < size.bills; ++b) {
      CVZ_TRY_STATUS(
          c.execute("INSERT INTO bills (uuid, project_id, no, name, sort, created_at, updated_at) VALUES (?1, ?2, ?3, "
                    "?3, ?4, ?5, ?5)",
                    new_ulid(), project, std::to_string(b + 1), b * 10, now));
      const int64_t bill = c.last_insert_rowid();
      int sort = 0;
      const std::string bno = std::to_string(b + 1);
      for (int i = 0; i < size.level1; ++i) {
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
      for (int l = 0; l < size.loose; ++l) {
        CVZ_TRY_STATUS(add_item(bill, std::nullopt, false, sort++ * 10, "x-" + std::to_string(l)));
      }
    }
    return {};
  }
};

// One project per size, kept for the whole run and removed at exit.
BenchBoq& boq(int items) {
  static std::map<int, std::unique_ptr<BenchBoq>> made;
  auto& b = made[items];
  if (!b) b = std::make_unique<BenchBoq>(items);
  return *b;
}

int items_of(const benchmark::State& bench) { return static_cast<int>(bench.range(0)); }
BenchBoq& boq(const benchmark::State& bench) { return boq(items_of(bench)); }
bool check(benchmark::State& bench) { return boq(bench).check(bench); }

// The answer as a driver sends it.
size_t wire_size(const std::string& text) { return text.size(); }

void BM_LoadBoqCommand(benchmark::State& bench) {
  if (!check(bench)) return;
  auto& b = boq(bench);
  const JsonIn args = {{"projectId", b.project}};
  // The first load of a process also pays for growing the heap; it is
  // reported on its own so the steady figure is not hidden by it.
  const auto t0 = std::chrono::steady_clock::now();
  size_t bytes = wire_size(call_command_text(b.state, "load_boq", args));
  const auto t1 = std::chrono::steady_clock::now();
  for (auto _ : bench) {
    const std::string text = call_command_text(b.state, "load_boq", args);
    if (text.rfind(R"({"ok":)", 0) != 0) bench.SkipWithError(text.substr(0, 200).c_str());
    bytes = wire_size(text);
  }
  bench.counters["bytes"] = static_cast<double>(bytes);
  bench.counters["first_ms"] = std::chrono::duration<double, std::milli>(t1 - t0).count();
}
BENCHMARK(BM_LoadBoqCommand)->Arg(20000)->Arg(100000)->Unit(benchmark::kMillisecond);

// The view built and written as the drivers send it, without the command shell.
void BM_BuildAndWriteBoqView(benchmark::State& bench) {
  if (!check(bench)) return;
  auto& b = boq(bench);
  auto conn = workspace_connection(b.state);
  for (auto _ : bench) {
    auto view = build_boq_view(conn.value().get(), b.admin, b.project);
    if (!view.ok()) bench.SkipWithError(view.error().message.c_str());
    const std::string text = to_json_text(view.value());
    benchmark::DoNotOptimize(text.data());
  }
}
BENCHMARK(BM_BuildAndWriteBoqView)->Arg(20000)->Arg(100000)->Unit(benchmark::kMillisecond);

// The two ways of writing the same view (second argument): 0 through a
// document, as answers went before; 1 straight to text.
void BM_WriteBoqView(benchmark::State& bench) {
  if (!check(bench)) return;
  auto& b = boq(bench);
  auto conn = workspace_connection(b.state);
  const BoqView view = build_boq_view(conn.value().get(), b.admin, b.project).value();
  const bool as_text = bench.range(1) != 0;
  for (auto _ : bench) {
    const std::string text = as_text
                                 ? to_json_text(view)
                                 : to_json_moved(BoqView(view)).dump(-1, ' ', false, Json::error_handler_t::replace);
    benchmark::DoNotOptimize(text.data());
  }
  bench.SetLabel(as_text ? "straight to text" : "through a document");
}
BENCHMARK(BM_WriteBoqView)->ArgsProduct({{20000, 100000}, {0, 1}})->Unit(benchmark::kMillisecond);

void BM_EditOneCell(benchmark::State& bench) {
  if (!check(bench)) return;
  auto& b = boq(bench);
  auto conn = workspace_connection(b.state);
  int32_t version = read_project_version(conn.value().get(), b.project).value();
  int n = 0;
  for (auto _ : bench) {
    JsonIn args = {{"projectId", b.project},
                   {"version", version},
                   {"edits", {{{"itemId", b.deep_item}, {"field", "qty"}, {"value", std::to_string(++n % 50 + 1)}}}}};
    const std::string text = call_command_text(b.state, "edit_boq_cells", args);
    const JsonIn answer = JsonIn::parse(text);
    if (!answer.contains("ok")) {
      bench.SkipWithError(text.substr(0, 200).c_str());
      break;
    }
    version = answer["ok"]["version"].get<int32_t>();
    benchmark::DoNotOptimize(wire_size(text));
  }
}
BENCHMARK(BM_EditOneCell)->Arg(20000)->Arg(100000)->Unit(benchmark::kMillisecond);

// Sets the deep item's quantity (the n-th of 50 values) at this version; false
// after reporting a failure.
bool edit_deep_item(benchmark::State& bench, BenchBoq& b, int32_t version, int n) {
  const JsonIn args = {{"projectId", b.project},
                       {"version", version},
                       {"edits", {{{"itemId", b.deep_item}, {"field", "qty"}, {"value", std::to_string(n % 50 + 1)}}}}};
  const std::string text = call_command_text(b.state, "edit_boq_cells", args);
  if (text.rfind(R"({"ok":)", 0) != 0) {
    bench.SkipWithError(text.substr(0, 200).c_str());
    return false;
  }
  benchmark::DoNotOptimize(wire_size(text));
  return true;
}

// A one-cell edit right after a write of another kind (here a version raised
// behind the edit's back), whose patch values the whole project afresh.
void BM_EditAfterAnotherWrite(benchmark::State& bench) {
  if (!check(bench)) return;
  auto& b = boq(bench);
  auto conn = workspace_connection(b.state);
  int n = 0;
  for (auto _ : bench) {
    bench.PauseTiming();
    (void)conn.value().get().execute("UPDATE projects SET version = version + 1 WHERE id = ?1", b.project);
    const int32_t version = read_project_version(conn.value().get(), b.project).value();
    bench.ResumeTiming();
    if (!edit_deep_item(bench, b, version, ++n)) break;
  }
}
BENCHMARK(BM_EditAfterAnotherWrite)->Arg(20000)->Arg(100000)->Unit(benchmark::kMillisecond);

// A one-cell edit right after load_boq, which keeps the valuation it made for
// it: the first edit after the window opens. Before each load the version is
// raised behind the back of both, so the figures an earlier edit kept are of
// another state and only the load's can serve. Neither the load nor that
// write is timed.
void BM_EditAfterLoad(benchmark::State& bench) {
  if (!check(bench)) return;
  auto& b = boq(bench);
  auto conn = workspace_connection(b.state);
  const JsonIn load = {{"projectId", b.project}};
  int n = 0;
  for (auto _ : bench) {
    bench.PauseTiming();
    (void)conn.value().get().execute("UPDATE projects SET version = version + 1 WHERE id = ?1", b.project);
    const std::string view = call_command_text(b.state, "load_boq", load);
    if (view.rfind(R"({"ok":)", 0) != 0) {
      bench.SkipWithError(view.substr(0, 200).c_str());
      break;
    }
    const int32_t version = read_project_version(conn.value().get(), b.project).value();
    bench.ResumeTiming();
    if (!edit_deep_item(bench, b, version, ++n)) break;
  }
}
BENCHMARK(BM_EditAfterLoad)->Arg(20000)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(20);

// The figures a load keeps for the next edit, valued alone from rows already
// read: what keeping them can add to load_boq at most.
void BM_ValueKeptFigures(benchmark::State& bench) {
  if (!check(bench)) return;
  auto& b = boq(bench);
  auto conn = workspace_connection(b.state);
  const std::vector<FigureItem> rows = load_valuation_rows(conn.value().get(), b.project).value();
  for (auto _ : bench) {
    auto figures = BoqFigures::value(rows);
    if (!figures.ok()) bench.SkipWithError(figures.error().message.c_str());
    benchmark::DoNotOptimize(figures);
  }
}
BENCHMARK(BM_ValueKeptFigures)->Arg(20000)->Arg(100000)->Unit(benchmark::kMillisecond);

// Undo of a one-cell edit with its patch; the edit before it is not timed.
void BM_UndoOneCell(benchmark::State& bench) {
  if (!check(bench)) return;
  auto& b = boq(bench);
  auto conn = workspace_connection(b.state);
  int n = 0;
  for (auto _ : bench) {
    bench.PauseTiming();
    int32_t version = read_project_version(conn.value().get(), b.project).value();
    const JsonIn edit = {
        {"projectId", b.project},
        {"version", version},
        {"edits", {{{"itemId", b.deep_item}, {"field", "rate"}, {"value", std::to_string(++n % 50 + 1)}}}}};
    const std::string edited = call_command_text(b.state, "edit_boq_cells", edit);
    if (edited.rfind(R"({"ok":)", 0) != 0) {
      bench.SkipWithError(edited.substr(0, 200).c_str());
      break;
    }
    ++version;
    bench.ResumeTiming();
    const std::string text =
        call_command_text(b.state, "undo_boq", {{"projectId", b.project}, {"version", version}, {"redo", false}});
    if (text.rfind(R"({"ok":)", 0) != 0) {
      bench.SkipWithError(text.substr(0, 200).c_str());
      break;
    }
    benchmark::DoNotOptimize(wire_size(text));
  }
}
BENCHMARK(BM_UndoOneCell)->Arg(20000)->Arg(100000)->Unit(benchmark::kMillisecond);

// Replace all across every description, then its undo: the back end's share
// of the grid's "replace all" and its undo.
void BM_ReplaceAllAndUndo(benchmark::State& bench) {
  if (!check(bench)) return;
  auto& b = boq(bench);
  auto conn = workspace_connection(b.state);
  double replace_s = 0;
  double undo_s = 0;
  int changed = 0;
  using clock = std::chrono::steady_clock;
  for (auto _ : bench) {
    int32_t version = read_project_version(conn.value().get(), b.project).value();
    const JsonIn request = {{"find", "concrete"}, {"replace", "concrete mix"}, {"fields", {"description"}},
                            {"matchCase", false}, {"wholeCell", false},        {"itemIds", JsonIn::array()}};
    auto t0 = clock::now();
    const std::string replaced = call_command_text(
        b.state, "find_replace_boq", {{"projectId", b.project}, {"version", version}, {"request", request}});
    auto t1 = clock::now();
    const JsonIn answer = JsonIn::parse(replaced);
    if (!answer.contains("ok")) {
      bench.SkipWithError(replaced.substr(0, 200).c_str());
      break;
    }
    changed = answer["ok"]["changed"].get<int>();
    version = answer["ok"]["view"]["version"].get<int32_t>();
    auto t2 = clock::now();
    const std::string undone =
        call_command_text(b.state, "undo_boq", {{"projectId", b.project}, {"version", version}, {"redo", false}});
    auto t3 = clock::now();
    if (undone.rfind(R"({"ok":)", 0) != 0) {
      bench.SkipWithError(undone.substr(0, 200).c_str());
      break;
    }
    replace_s += std::chrono::duration<double>(t1 - t0).count();
    undo_s += std::chrono::duration<double>(t3 - t2).count();
  }
  const double n = static_cast<double>(bench.iterations());
  bench.counters["cells"] = changed;
  bench.counters["replace_ms"] = replace_s / n * 1000;
  bench.counters["undo_ms"] = undo_s / n * 1000;
}
BENCHMARK(BM_ReplaceAllAndUndo)->Arg(20000)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(2);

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
  auto& b = boq(bench);
  auto conn = workspace_connection(b.state);
  const JsonIn args = {{"projectId", b.project}};
  double load_s = 0;
  double plain_s = 0;
  using clock = std::chrono::steady_clock;
  for (auto _ : bench) {
    auto t0 = clock::now();
    {
      // Freeing the answer is part of its cost.
      const std::string text = call_command_text(b.state, "load_boq", args);
      benchmark::DoNotOptimize(wire_size(text));
    }
    auto t1 = clock::now();
    plain_read(conn.value().get(), b.project);
    auto t2 = clock::now();
    load_s += std::chrono::duration<double>(t1 - t0).count();
    plain_s += std::chrono::duration<double>(t2 - t1).count();
  }
  const double n = static_cast<double>(bench.iterations());
  bench.counters["load_ms"] = load_s / n * 1000;
  bench.counters["plain_ms"] = plain_s / n * 1000;
  bench.counters["ratio"] = load_s / plain_s;
  bench.SetLabel("aim: ratio <= 2.5, load under 100 ms at 20,000 items");
}
BENCHMARK(BM_LoadBoqAgainstPlainRead)->Arg(20000)->Arg(100000)->Unit(benchmark::kMillisecond);

// The back end's share of opening the BoQ in the window: the request over
// loopback HTTP until the whole answer has been received.
void BM_LoadBoqOverLoopback(benchmark::State& bench) {
  if (!check(bench)) return;
  auto& b = boq(bench);
  LoopbackServer server(b.state, {});
  std::string error;
  if (!server.bind(error)) return bench.SkipWithError(error.c_str());
  std::thread serving([&] { server.run(); });
  httplib::Client client("127.0.0.1", server.port());
  const httplib::Headers headers{{"X-Corvane-Token", server.token()}};
  const std::string args = R"({"projectId":)" + std::to_string(b.project) + "}";
  size_t bytes = 0;
  for (auto _ : bench) {
    auto r = client.Post("/invoke/load_boq", headers, args, "application/json");
    if (!r || r->status != 200 || r->body.rfind(R"({"ok":)", 0) != 0) {
      bench.SkipWithError("load_boq over loopback failed");
      break;
    }
    bytes = r->body.size();
  }
  server.stop();
  serving.join();
  bench.counters["bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_LoadBoqOverLoopback)->Arg(20000)->Arg(100000)->Unit(benchmark::kMillisecond);

// A one-cell edit and its undo when the user's edit log already holds a
// million rows of older batches (some fifty replace-alls): neither should
// read the old rows. The second argument 0 drops the log's index on undone
// rows for the run, to show what it saves.
void BM_EditAndUndoWithLongLog(benchmark::State& bench) {
  if (!check(bench)) return;
  auto& b = boq(bench);
  auto conn = workspace_connection(b.state);
  Connection& c = conn.value().get();
  const bool indexed = bench.range(1) != 0;
  const auto fail = [&](const std::string& what) { bench.SkipWithError(what.substr(0, 200).c_str()); };
  if (!c.execute("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 1000000) "
                 "INSERT INTO edit_log (project_id, user_id, batch_id, \"table\", row_id, before, after, at, label) "
                 "SELECT ?1, ?2, printf('old%05d', i / 19000), 'boq_items', i, '{}', '{}', '2026-01-01', 'replace' "
                 "FROM n",
                 b.project, b.admin)
           .ok() ||
      (!indexed && !c.execute("DROP INDEX edit_log_undone").ok())) {
    return fail("could not fill the edit log");
  }
  int n = 0;
  for (auto _ : bench) {
    int32_t version = read_project_version(c, b.project).value();
    const JsonIn edit = {
        {"projectId", b.project},
        {"version", version},
        {"edits", {{{"itemId", b.deep_item}, {"field", "qty"}, {"value", std::to_string(++n % 50 + 1)}}}}};
    const std::string edited = call_command_text(b.state, "edit_boq_cells", edit);
    if (edited.rfind(R"({"ok":)", 0) != 0) return fail(edited);
    const std::string undone =
        call_command_text(b.state, "undo_boq", {{"projectId", b.project}, {"version", version + 1}, {"redo", false}});
    if (undone.rfind(R"({"ok":)", 0) != 0) return fail(undone);
  }
  // Later runs start from the log as it was.
  (void)c.execute("DELETE FROM edit_log WHERE batch_id LIKE 'old%'");
  if (!indexed) (void)c.execute("CREATE INDEX edit_log_undone ON edit_log (project_id, user_id, undone)");
}
BENCHMARK(BM_EditAndUndoWithLongLog)->ArgsProduct({{20000}, {1, 0}})->Unit(benchmark::kMillisecond);

// A preview of many small bills saved, as a workbook of one bill a sheet
// gives it, into a project of its own each time, so every bill is new. The
// aim: time that grows with the number of bills alone (us_per_bill about
// the same at 3,000 bills and at 10,000).
void BM_SaveImportOfManyBills(benchmark::State& bench) {
  if (!check(bench)) return;
  auto& b = boq(20000);
  auto conn = workspace_connection(b.state);
  Connection& c = conn.value().get();
  const int bills = static_cast<int>(bench.range(0));
  JsonIn rows = JsonIn::array(), list = JsonIn::array();
  for (int i = 1; i <= bills; ++i) {
    const std::string no = std::to_string(i);
    list.push_back({{"no", no}, {"name", "Bill " + no}, {"items", 2}, {"computed", "26.00"}, {"stated", "26.00"}});
    for (const char* item : {"Concrete", "Formwork"}) {
      rows.push_back({{"billNo", no},
                      {"ref", no + ".1"},
                      {"description", item},
                      {"unit", "m3"},
                      {"qty", "2"},
                      {"rate", "3"},
                      {"remarks", ""},
                      {"isSubItem", false},
                      {"isSummary", false}});
    }
  }
  const JsonIn preview = {{"rows", rows}, {"bills", list}, {"findings", JsonIn::array()}};
  double seconds = 0;
  for (auto _ : bench) {
    bench.PauseTiming();
    if (!c.execute("INSERT INTO projects (uuid, eps_node_id, code, name, created_at, updated_at) SELECT ?1, "
                   "eps_node_id, ?1, 'Import', created_at, updated_at FROM projects WHERE id = ?2",
                   new_ulid(), b.project)
             .ok()) {
      return bench.SkipWithError("could not add a project");
    }
    const auto project = static_cast<int32_t>(c.last_insert_rowid());
    const int32_t version = read_project_version(c, project).value();
    bench.ResumeTiming();
    const auto start = std::chrono::steady_clock::now();
    const std::string saved = call_command_text(b.state, "import_boq_preview",
                                                {{"projectId", project}, {"version", version}, {"preview", preview}});
    seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (saved.rfind(R"({"ok":)", 0) != 0) return bench.SkipWithError(saved.substr(0, 200).c_str());
  }
  bench.counters["us_per_bill"] = seconds * 1e6 / bills;
}
BENCHMARK(BM_SaveImportOfManyBills)->Arg(3000)->Arg(10000)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  corvane::tune_allocator();
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
