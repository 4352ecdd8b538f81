// The engineering services bill of a large design contract: 60 stages of 50
// deliverables each, in a BoQ of 20,000 items with a certified application.
// The view reads every deliverable and asks for each stage's item claim; the
// build rewrites the stage items and sweeps the engineering bill; the import
// reads a fee schedule of the same size and replaces the stages.
#include <xlsxwriter.h>

#include <string>

#include "bench_project.h"

namespace corvane::bench {
namespace {

// Shared by the stored stages and the fee schedule, so both hold 60 stages and 3,000 deliverables.
constexpr int kStages = 60;
constexpr int kDeliverables = 50;
constexpr int kItems = 20000;

// One project with its items in a single bill, one certified application and the stages with their
// deliverables. The seeded stages carry no link to any of the items.
class BenchEng : public BenchProject {
 public:
  BenchEng() {
    open([this](Connection& c, const std::string& now) { return fill(c, now); });
  }

 private:
  Status fill(Connection& c, const std::string& now) {
    CVZ_TRY_STATUS(c.execute(
        "INSERT INTO bills (uuid, project_id, no, name, created_at, updated_at) VALUES (?1, ?2, '1', '1', ?3, ?3)",
        new_ulid(), project, now));
    const int64_t bill = c.last_insert_rowid();
    // The items are plain rows without headings, and their sort numbers go up in tens.
    for (int i = 0; i < kItems; ++i) {
      CVZ_TRY_STATUS(
          c.execute("INSERT INTO boq_items (uuid, project_id, bill_id, ref, description, unit, qty_s, rate_s, sort, "
                    "created_at, updated_at) VALUES (?1, ?2, ?3, ?4, 'Concrete', 'm3', 1000000, 123450, ?5, ?6, ?6)",
                    new_ulid(), project, bill, "1." + std::to_string(i + 1), i * 10, now));
    }
    CVZ_TRY_STATUS(
        c.execute("INSERT INTO periods (uuid, project_id, no, cutoff, status, created_at, updated_at) "
                  "VALUES (?1, ?2, 1, '2026-01-31', 'certified', ?3, ?3)",
                  new_ulid(), project, now));
    CVZ_TRY_STATUS(c.execute("INSERT INTO eng_settings (project_id, fee_c) VALUES (?1, 1200000000)", project));
    for (int s = 0; s < kStages; ++s) {
      CVZ_TRY_STATUS(
          c.execute("INSERT INTO eng_stages (uuid, project_id, name, share_pct_s, sort, created_at, updated_at) "
                    "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?6)",
                    new_ulid(), project, "Stage " + std::to_string(s + 1), 16667, s, now));
      // Kept before the deliverables go in, since each of those inserts moves the last row id.
      const int64_t stage = c.last_insert_rowid();
      for (int d = 0; d < kDeliverables; ++d) {
        // Of the 50 deliverables, 25 are submitted and 13 of those approved, because every
        // multiple of 4 is also even; no row is approved without being submitted.
        const bool submitted = d % 2 == 0, approved = d % 4 == 0;
        // Planned and submitted dates lie before the 2025-06-30 cutoff that BM_GetEng uses, the
        // approval dates after it. At that cutoff the approved rows are submitted but not yet
        // approved. Moving the cutoff past 2025-07-01 changes what the view has to work out.
        CVZ_TRY_STATUS(c.execute(
            "INSERT INTO eng_deliverables (uuid, stage_id, name, weight_s, planned, submitted, approved, sort, "
            "created_at, updated_at) VALUES (?1, ?2, ?3, ?4, '2025-06-01', ?5, ?6, ?7, ?8, ?8)",
            new_ulid(), stage, "Drawing package " + std::to_string(d + 1), (d % 3 + 1) * 10000,
            submitted ? std::optional<std::string>("2025-05-01") : std::nullopt,
            approved ? std::optional<std::string>("2025-07-01") : std::nullopt, d, now));
      }
    }
    return {};
  }
};

// Stage rows with their amounts, each followed by its deliverable rows.
std::string write_schedule(const std::filesystem::path& dir) {
  const std::string path = (dir / "fees.xlsx").string();
  lxw_workbook* book = workbook_new(path.c_str());
  lxw_worksheet* sheet = workbook_add_worksheet(book, "Fees");
  worksheet_write_string(sheet, 0, 0, "Stage", nullptr);
  worksheet_write_string(sheet, 0, 1, "Deliverable", nullptr);
  worksheet_write_string(sheet, 0, 2, "Weight", nullptr);
  worksheet_write_string(sheet, 0, 3, "Amount", nullptr);
  // Points at the next free sheet row. Each stage or deliverable fills two cells, and only the
  // second write moves the row on; an increment in the first would split the pair over two rows.
  // The finished sheet has 3,060 rows under the header.
  lxw_row_t row = 1;
  for (int s = 0; s < kStages; ++s) {
    worksheet_write_string(sheet, row, 0, ("Stage " + std::to_string(s + 1)).c_str(), nullptr);
    worksheet_write_number(sheet, row++, 3, 25000.0 + s, nullptr);
    for (int d = 0; d < kDeliverables; ++d) {
      worksheet_write_string(sheet, row, 1, ("Drawing package " + std::to_string(d + 1)).c_str(), nullptr);
      // The weights run 1, 2, 3 and repeat, in the same proportions as the stored 10000, 20000 and
      // 30000.
      worksheet_write_number(sheet, row++, 2, d % 3 + 1, nullptr);
    }
  }
  // Writes the file and frees the book and its sheet; the import can open the path only after
  // this.
  workbook_close(book);
  return path;
}

BenchEng& data() { return corvane::bench::kept_for_run<BenchEng>(); }

// Runs one command and leaves its answer in e, on failure as well. A false result means the run is
// already marked as skipped, so the caller has to break out of its loop at once.
bool call_ok(benchmark::State& bench, const char* command, const JsonIn& args, Envelope& e) {
  e = call_command(data().state, command, args);
  if (e.kind == Envelope::Kind::Ok) return true;
  bench.SkipWithError(e.value.dump().c_str());
  return false;
}

void BM_GetEng(benchmark::State& bench) {
  if (!data().check(bench)) return;
  Envelope e;
  for (auto _ : bench) {
    // The same envelope is reused over the iterations; its size is passed to DoNotOptimize so that
    // the result counts as used.
    if (!call_ok(bench, "get_eng", {{"projectId", data().project}, {"cutoff", "2025-06-30"}}, e)) break;
    benchmark::DoNotOptimize(e.value.size());
  }
}
BENCHMARK(BM_GetEng)->Unit(benchmark::kMillisecond);

// After the first run every stage keeps its item: the build rewrites them.
void BM_BuildEngBill(benchmark::State& bench) {
  if (!data().check(bench)) return;
  Envelope e;
  for (auto _ : bench) {
    // The build takes the project's version as an argument, so it is read again before each one.
    // Both calls fall inside the measured time.
    if (!call_ok(bench, "project_version_of", {{"projectId", data().project}}, e)) break;
    // Copied out of e here, because the next call overwrites the envelope.
    const int32_t version = e.value.get<int32_t>();
    if (!call_ok(bench, "build_eng_bill", {{"projectId", data().project}, {"version", version}}, e)) break;
  }
}
BENCHMARK(BM_BuildEngBill)->Unit(benchmark::kMillisecond);

void BM_ImportFeeSchedule(benchmark::State& bench) {
  if (!data().check(bench)) return;
  // Written once before the loop; each iteration imports the same file, so from the second on it
  // replaces stages that came from this sheet.
  const std::string path = write_schedule(data().dir);
  Envelope e;
  for (auto _ : bench) {
    if (!call_ok(bench, "project_version_of", {{"projectId", data().project}}, e)) break;
    const int32_t version = e.value.get<int32_t>();
    if (!call_ok(bench, "import_fee_schedule", {{"projectId", data().project}, {"version", version}, {"path", path}},
                 e))
      break;
  }
}
// Registered after the other two, so in the default order they work on the seeded stages and not
// on the imported ones.
BENCHMARK(BM_ImportFeeSchedule)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace corvane::bench
CORVANE_BENCHMARK_MAIN();
