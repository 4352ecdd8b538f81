// Measurement on a large project: 20,000 remeasured items in 20 bills with
// 40,000 approved sheets of 10 dimension lines and 10,000 approved IRs, half
// of them with sheets, and a draft application; a second project holds
// 20,000 sheets for the list. Times list_sheets, update_draft "measurement"
// and import_irs of a 2,000-row register.
#include <benchmark/benchmark.h>
#include <xlsxwriter.h>

#include <string>

#include "bench_project.h"
#include "domain/measure/dim_lines.h"

using namespace corvane;

namespace {

// Fills one workspace with two projects and writes an Excel register beside it, then times three
// commands against that data. Everything is made in the constructor, and the ids and the path it
// leaves in the struct become the arguments of the commands. The commands go through one helper,
// which checks that the data was built before it times anything. The two commands that send a
// project version get a fresh one before each call.
constexpr int kBills = 20;
constexpr int kItemsPerBill = 1000;
constexpr int kSheets = 40000;
// The IRs go on every second item, so this may be at most half the number of items: the last one
// takes index 19,998 of 20,000.
constexpr int kIrs = 10000;
constexpr int kListed = 20000;
constexpr int kImportRows = 2000;

std::string ten_lines() {
  std::vector<DimLine> lines;
  for (int i = 0; i < 10; ++i) lines.push_back({"Slab bay " + std::to_string(i), "2", "5.25", "4", "0.2", ""});
  return write_dim_lines_json(lines);
}

struct BenchMeasurement : corvane::bench::BenchProject {
  int32_t period = 0;
  int32_t listed = 0;  // the project of the list
  std::string workbook;

  BenchMeasurement() {
    open([this](Connection& c, const std::string& now) { return fill(c, now); });
    if (ready) write_register();
  }

  Status fill(Connection& c, const std::string& now) {
    CVZ_TRY_STATUS(c.execute("INSERT INTO contracts (project_id, type) VALUES (?1, 'remeasured')", project));
    CVZ_TRY_STATUS(c.execute("INSERT INTO project_settings (project_id) VALUES (?1)", project));
    CVZ_TRY_STATUS(
        c.execute("INSERT INTO periods (uuid, project_id, no, cutoff, status, created_at, updated_at) "
                  "VALUES (?1, ?2, 1, '2026-01-31', 'draft', ?3, ?3)",
                  new_ulid(), project, now));
    // The row id is read straight after its insert, since the next insert on this connection
    // replaces it. The bill, the items and the IRs below follow the same order.
    period = static_cast<int32_t>(c.last_insert_rowid());
    std::vector<int32_t> items;
    for (int b = 0; b < kBills; ++b) {
      CVZ_TRY_STATUS(
          c.execute("INSERT INTO bills (uuid, project_id, no, name, sort, created_at, updated_at) "
                    "VALUES (?1, ?2, ?3, ?3, ?4, ?5, ?5)",
                    new_ulid(), project, std::to_string(b + 1), b, now));
      const auto bill = c.last_insert_rowid();
      for (int i = 0; i < kItemsPerBill; ++i) {
        CVZ_TRY_STATUS(c.execute(
            "INSERT INTO boq_items (uuid, project_id, bill_id, ref, description, unit, qty_s, rate_s, sort, "
            "created_at, updated_at) VALUES (?1, ?2, ?3, ?4, 'Concrete', 'm3', 1000000000, 500000, ?5, ?6, ?6)",
            new_ulid(), project, bill, std::to_string(b + 1) + "." + std::to_string(i + 1), i, now));
        items.push_back(static_cast<int32_t>(c.last_insert_rowid()));
      }
    }
    std::vector<int64_t> irs;
    for (int i = 0; i < kIrs; ++i) {
      CVZ_TRY_STATUS(
          c.execute("INSERT INTO inspection_requests (uuid, project_id, no, item_id, qty_s, status, date, created_at, "
                    "updated_at) VALUES (?1, ?2, ?3, ?4, 125000, 'approved', '2026-01-10', ?5, ?5)",
                    new_ulid(), project, "IR-" + std::to_string(i + 1), items[static_cast<size_t>(i * 2)], now));
      irs.push_back(c.last_insert_rowid());
    }
    // Built once, as all 60,000 sheets carry the same text.
    const std::string dims = ten_lines();
    auto sheets = [&](int32_t in, int n, bool link) -> Status {
      for (int i = 0; i < n; ++i) {
        // The index wraps round the items: 40,000 sheets over 20,000 items give each item two,
        // sheet 20,000 starting again at the first item.
        const auto item = items[static_cast<size_t>(i) % items.size()];
        std::optional<int64_t> ir;
        // Every eighth sheet gets an IR: sheet 0 takes the first, sheet 8 the second and sheet
        // 39,992 the 5,000th. That is how half of the 10,000 IRs come to have sheets.
        if (link && i % 8 == 0) ir = irs[static_cast<size_t>(i / 8) % irs.size()];
        CVZ_TRY_STATUS(c.execute(
            "INSERT INTO measurement_sheets (uuid, project_id, no, item_id, dims, qty_s, status, date, ir_id, "
            "created_at, updated_at) VALUES (?1, ?2, ?3, ?4, ?5, 420000, 'approved', '2026-01-15', ?6, ?7, ?7)",
            new_ulid(), in, "MS-" + std::to_string(i + 1), item, dims, ir, now));
      }
      return {};
    };
    CVZ_TRY_STATUS(sheets(project, kSheets, true));
    // The second project copies its node from the first one, so it needs no node of its own. It is
    // inserted after the first project's sheets, and its id is kept for the list benchmark.
    CVZ_TRY_STATUS(
        c.execute("INSERT INTO projects (uuid, eps_node_id, code, name, created_at, updated_at) "
                  "SELECT ?1, eps_node_id, 'L', 'L', ?2, ?2 FROM projects WHERE id = ?3",
                  new_ulid(), now, project));
    listed = static_cast<int32_t>(c.last_insert_rowid());
    return sheets(listed, kListed, false);
  }

  void write_register() {
    workbook = (dir / "irs.xlsx").string();
    lxw_workbook* wb = workbook_new(workbook.c_str());
    lxw_worksheet* ws = workbook_add_worksheet(wb, "IRs");
    const char* headers[] = {"IR no", "BOQ ID", "Location", "Qty", "Status", "Date"};
    for (uint16_t col = 0; col < 6; ++col) worksheet_write_string(ws, 0, col, headers[col], nullptr);
    // Row 0 holds the headings, so the data starts at row 1 and the last row is kImportRows
    // itself.
    for (uint32_t r = 1; r <= kImportRows; ++r) {
      // The prefix keeps these numbers apart from the IR-1 to IR-10000 that the fill inserted.
      worksheet_write_string(ws, r, 0, ("NEW-" + std::to_string(r)).c_str(), nullptr);
      // The rows stay within the first bill and go round its 1,000 items twice: row 1 and row
      // 1,001 both name 1.1.
      worksheet_write_string(ws, r, 1, ("1." + std::to_string((r - 1) % kItemsPerBill + 1)).c_str(), nullptr);
      worksheet_write_string(ws, r, 2, "Bay", nullptr);
      worksheet_write_number(ws, r, 3, 12.5, nullptr);
      worksheet_write_string(ws, r, 4, "Approved", nullptr);
      worksheet_write_string(ws, r, 5, "2026-01-05", nullptr);
    }
    // The library writes the file only on closing, so this is where a full disk or a bad path
    // shows. Clearing ready makes every benchmark here skip with the message.
    if (workbook_close(wb) != LXW_NO_ERROR) {
      error = "cannot write the register";
      ready = false;
    }
  }
};

BenchMeasurement& data() { return corvane::bench::kept_for_run<BenchMeasurement>(); }

// Runs the command once per iteration; `args` gets the project's version
// read outside the timing when `versioned`.
void run(benchmark::State& bench, const char* command, JsonIn args, bool versioned) {
  if (!data().check(bench)) return;
  for (auto _ : bench) {
    if (versioned) {
      // A command may raise the version, so one read before the loop could be out of date by the
      // second pass.
      bench.PauseTiming();
      Envelope v = call_command(data().state, "project_version_of", {{"projectId", data().project}});
      args["version"] = v.value;
      bench.ResumeTiming();
    }
    Envelope e = call_command(data().state, command, args);
    if (e.kind != Envelope::Kind::Ok) {
      bench.SkipWithError(e.value.dump().c_str());
      break;
    }
    benchmark::DoNotOptimize(e.value.size());
  }
}

// The arguments are built before run checks the data. After a failed fill the id may still be 0,
// but run returns before sending it.
void BM_ListSheets(benchmark::State& bench) { run(bench, "list_sheets", {{"projectId", data().listed}}, false); }
BENCHMARK(BM_ListSheets)->Unit(benchmark::kMillisecond);

void BM_UpdateDraftFromMeasurement(benchmark::State& bench) {
  run(bench, "update_draft", {{"periodId", data().period}, {"source", "measurement"}}, true);
}
BENCHMARK(BM_UpdateDraftFromMeasurement)->Unit(benchmark::kMillisecond);

void BM_ImportIrs(benchmark::State& bench) {
  run(bench, "import_irs", {{"projectId", data().project}, {"path", data().workbook}}, true);
}
// Both iterations send the same workbook, so the second meets whatever the first left under NEW-1
// to NEW-2000.
BENCHMARK(BM_ImportIrs)->Unit(benchmark::kMillisecond)->Iterations(2);

}  // namespace
CORVANE_BENCHMARK_MAIN();
