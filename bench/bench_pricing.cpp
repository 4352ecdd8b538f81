// Rate suggestions and the rate-library import at the sizes estimators meet:
// 500 unpriced items against 2,000 library entries and 50,000 priced items of
// another project; a 20,000-row price list imported in one transaction.
#include <xlsxwriter.h>

#include <benchmark/benchmark.h>

#include <array>
#include <filesystem>
#include <string>

#include "app/app_state.h"
#include "app/workspace.h"
#include "bench_project.h"
#include "commands/dispatch.h"
#include "util/clock.h"
#include "util/ulid.h"

namespace fs = std::filesystem;
using namespace corvane;

namespace {

// Builds a temporary workspace with an unpriced tender, a priced history project and a rate
// library, and writes a price list as an Excel file next to it. The benchmarks then send commands
// to that one workspace, signed in as a user the fill inserts. All descriptions come from one
// function of a number, so the number ranges decide which items, library entries and price rows
// read alike. A failure while building is kept as text, and each benchmark reports it instead of
// running.
constexpr int kUnpriced = 500;
constexpr int kLibrary = 2000;
constexpr int kHistory = 50000;
constexpr int kPriceListRows = 20000;

// Descriptions drawn from a trade vocabulary, so items share some words with
// many candidates and all words with few, as real bills do.
constexpr std::array<const char*, 24> kMaterials = {
    "concrete", "blockwork",     "brickwork",  "rebar",   "formwork",  "screed",  "plaster",  "tiling",
    "paint",    "waterproofing", "insulation", "timber",  "steelwork", "glazing", "cladding", "roofing",
    "drainage", "pipework",      "ductwork",   "cabling", "asphalt",   "kerbs",   "fencing",  "landscaping"};
constexpr std::array<const char*, 16> kPlaces = {
    "foundations", "columns", "beams",     "slabs", "walls",   "stairs", "roof",     "basement",
    "facade",      "toilets", "corridors", "lobby", "parking", "plant",  "external", "podium"};
constexpr std::array<const char*, 6> kUnits = {"m3", "m2", "m", "no", "kg", "t"};

// The parts of the text change at different paces: the material at each step, the place every
// seven, the grade over 30 values and the type over 97. So 100 gives "formwork external grade 30
// type 3", and the same number gives the same text wherever it is used.
std::string description(int n) {
  return std::string(kMaterials[n % kMaterials.size()]) + " " + kPlaces[(n / 7) % kPlaces.size()] + " grade " +
         std::to_string(20 + n % 30) + " type " + std::to_string(n % 97);
}

struct BenchPricing {
  // Declared first because members are initialised in order of declaration and price_list is built
  // from it. The fresh id in the name gives each run its own directory.
  fs::path dir = fs::temp_directory_path() / ("corvane-bench-" + new_ulid());
  AppState state;
  int32_t project = 0;
  fs::path price_list = dir / "prices.xlsx";
  bool ready = false;
  std::string error;

  BenchPricing() {
    fs::create_directories(dir);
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
    // Each early return leaves ready false and the reason in error, so ready is true only once the
    // database and the price list have both been dealt with.
    if (auto st = fill(conn.value().get()); !st.ok()) {
      error = st.error().message;
      return;
    }
    write_price_list();
    ready = true;
  }
  ~BenchPricing() {
    // The database is closed before its directory is removed. The error code form of remove_all
    // reports a failure without throwing, which a destructor must not do.
    close_workspace_db(state);
    std::error_code ec;
    fs::remove_all(dir, ec);
  }

  Status fill(Connection& c) {
    const std::string now = now_timestamp();
    // One transaction spans the more than 52,000 inserts, so they share a single commit. An early
    // return on an error never reaches that commit.
    CVZ_TRY_ASSIGN(Transaction tx, Transaction::immediate(c));
    CVZ_TRY_STATUS(
        c.execute("INSERT INTO users (uuid, name, username, password_hash, created_at, updated_at) "
                  "VALUES (?1, 'Bench', 'bench', 'not-a-hash', ?2, ?2)",
                  new_ulid(), now));
    const auto user = static_cast<int32_t>(c.last_insert_rowid());
    CVZ_TRY_STATUS(
        c.execute("INSERT INTO user_roles (user_id, role_id) SELECT ?1, id FROM roles WHERE key = 'admin'", user));
    CVZ_TRY_STATUS(c.execute("INSERT INTO eps_nodes (uuid, name, created_at, updated_at) VALUES (?1, 'Root', ?2, ?2)",
                             new_ulid(), now));
    const auto node = c.last_insert_rowid();
    auto add_project = [&](const char* code) -> Result<int64_t> {
      CVZ_TRY_STATUS(c.execute(
          "INSERT INTO projects (uuid, eps_node_id, code, name, created_at, updated_at) VALUES (?1, ?2, ?3, ?3, ?4, "
          "?4)",
          new_ulid(), node, code, now));
      // The project's id is saved before the bill is inserted, as that insert replaces the last
      // row id.
      const int64_t id = c.last_insert_rowid();
      CVZ_TRY_STATUS(c.execute(
          "INSERT INTO bills (uuid, project_id, no, name, created_at, updated_at) VALUES (?1, ?2, '1', 'Main', ?3, ?3)",
          new_ulid(), id, now));
      return id;
    };
    auto add_items = [&](int64_t p, int count, int offset, bool priced) -> Status {
      // Takes the bill that add_project inserted last, so add_items must directly follow the
      // add_project of the same project. Any insert between the two would put the items under a
      // wrong bill id.
      const int64_t bill = c.last_insert_rowid();
      for (int i = 0; i < count; ++i) {
        const int n = offset + i;
        CVZ_TRY_STATUS(
            c.execute("INSERT INTO boq_items (uuid, project_id, bill_id, ref, description, unit, qty_s, rate_s, sort, "
                      "created_at, updated_at) VALUES (?1, ?2, ?3, ?4, ?5, ?6, 10000, ?7, ?8, ?9, ?9)",
                      new_ulid(), p, bill, "R" + std::to_string(n), description(n), kUnits[n % kUnits.size()],
                      priced ? int64_t(n % 977 + 1) * 10000 : int64_t(0), i, now));
      }
      return {};
    };
    CVZ_TRY_ASSIGN(const int64_t tender, add_project("TENDER"));
    project = static_cast<int32_t>(tender);
    // The offset gives the tender the numbers 7 to 506, which the history also covers from 0 up.
    // Each unpriced item therefore has a priced one with the same description and unit.
    CVZ_TRY_STATUS(add_items(tender, kUnpriced, 7, false));
    CVZ_TRY_ASSIGN(const int64_t history, add_project("HISTORY"));
    CVZ_TRY_STATUS(add_items(history, kHistory, 0, true));
    for (int i = 0; i < kLibrary; ++i) {
      CVZ_TRY_STATUS(
          c.execute("INSERT INTO rate_library (uuid, code, description, unit, rate_s, created_at, updated_at) "
                    "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?6)",
                    new_ulid(), "L" + std::to_string(i), description(i * 3), kUnits[i % kUnits.size()],
                    int64_t(i % 500 + 1) * 10000, now));
    }
    CVZ_TRY_STATUS(tx.commit());
    // The session comes after the commit, when the user and the role it stands for are stored. It
    // starts from the user's id, with no sign-in step.
    start_session(state, user);
    return {};
  }

  void write_price_list() {
    lxw_workbook* wb = workbook_new(price_list.c_str());
    lxw_worksheet* ws = workbook_add_worksheet(wb, "Prices");
    const char* headings[] = {"Code", "Description", "Unit", "Rate", "Source"};
    for (lxw_col_t col = 0; col < 5; ++col) worksheet_write_string(ws, 0, col, headings[col], nullptr);
    for (lxw_row_t r = 1; r <= kPriceListRows; ++r) {
      const int n = static_cast<int>(r);
      worksheet_write_string(ws, r, 0, ("P" + std::to_string(n)).c_str(), nullptr);
      worksheet_write_string(ws, r, 1, description(n).c_str(), nullptr);
      worksheet_write_string(ws, r, 2, kUnits[n % kUnits.size()], nullptr);
      // The rates go from 0 to 1,248.75 and repeat every 1,000 rows; rows 1,000, 2,000 and so on
      // carry 0.
      worksheet_write_number(ws, r, 3, (n % 1000) * 1.25, nullptr);
      worksheet_write_string(ws, r, 4, "Supplier list", nullptr);
    }
    workbook_close(wb);
  }
};

BenchPricing& pricing() { return corvane::bench::kept_for_run<BenchPricing>(); }

bool check(benchmark::State& bench) {
  // The first use of pricing() builds the data, so calling this ahead of the loop keeps that work
  // out of the timing.
  if (pricing().ready) return true;
  bench.SkipWithError(pricing().error.c_str());
  return false;
}

void BM_SuggestRates(benchmark::State& bench) {
  if (!check(bench)) return;
  const JsonIn args = {{"projectId", pricing().project}, {"minConfidence", 10}};
  size_t candidates = 0;
  for (auto _ : bench) {
    Envelope e = call_command(pricing().state, "suggest_rates", args);
    if (e.kind != Envelope::Kind::Ok) {
      bench.SkipWithError(e.value.dump().c_str());
      return;
    }
    // Reset on each pass so that the counter shows the candidates of one call, not a sum that
    // grows with the iterations.
    candidates = 0;
    for (const auto& s : e.value) candidates += s["candidates"].size();
  }
  bench.counters["candidates"] = static_cast<double>(candidates);
}
// Registered ahead of the import, as benchmarks run in that order by default: the suggestions are
// timed against the library as filled, before the price list is added.
BENCHMARK(BM_SuggestRates)->Unit(benchmark::kMillisecond);

void BM_ImportRateLibrary(benchmark::State& bench) {
  if (!check(bench)) return;
  const JsonIn args = {{"path", pricing().price_list.string()}};
  for (auto _ : bench) {
    Envelope e = call_command(pricing().state, "import_rate_library", args);
    // The answer must equal the number of data rows, so an import that leaves rows out of its
    // count fails here, also on the later passes over the same file.
    if (e.kind != Envelope::Kind::Ok || e.value != kPriceListRows) {
      bench.SkipWithError(e.value.dump().c_str());
      return;
    }
  }
}
BENCHMARK(BM_ImportRateLibrary)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

CORVANE_BENCHMARK_MAIN();
