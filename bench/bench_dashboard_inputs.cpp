// The dashboard's manual inputs at the size of a long, busy contract: 2,000
// rows of each of the five types (10,000 in all). The list reads them all;
// the template writes them all; the upload applies a sheet of 2,000 early
// warnings, every one matching a stored row. A plain read of the same rows
// is the yardstick for the list.
#include <xlsxwriter.h>

#include <string>

#include "bench_project.h"

namespace corvane::bench {
namespace {

// Shared by the fill and the uploaded sheet. If the two used different counts, some sheet rows
// would find no stored reference, or some stored rows would stay untouched.
constexpr int kRowsPerType = 2000;

// Pads the number to four digits by adding 10000 and dropping the leading 1: 7 becomes 10007, then
// 0007, giving EW-0007. This holds for 0 to 9999; 10000 would give 0000 again.
std::string ref_of(const char* prefix, int i) { return prefix + std::to_string(10000 + i).substr(1); }

// One project holding all the manual inputs, shared by every benchmark below. Rows of the five
// types are inserted in turn, so the rows of a type are written in the order of their numbers.
class BenchInputs : public BenchProject {
 public:
  BenchInputs() {
    open([this](Connection& c, const std::string& now) { return fill(c, now); });
  }

 private:
  Status fill(Connection& c, const std::string& now) {
    for (int i = 0; i < kRowsPerType; ++i) {
      const std::string n = std::to_string(i + 1);
      // The reference comes from ref_of with i + 1, exactly as in write_upload; a change to the
      // prefix or the numbering has to be made in both places. The cost grows by one per row, so
      // no two warnings hold the same amount.
      CVZ_TRY_STATUS(c.execute(
          "INSERT INTO dash_early_warnings (project_id, ref, raised_date, title, description, raised_by, likelihood, "
          "potential_cost_c, potential_delay, action, owner, status, updated_at) VALUES (?1, ?2, '2025-03-01', ?3, "
          "'Design information for the podium slab is late and the formwork crew is standing.', 'Site QS', 'Medium', "
          "?4, 14, 'Chase the engineer weekly.', 'Project manager', 'Open', ?5)",
          project, ref_of("EW-", i + 1), "Warning " + n, int64_t{1250000} + i, now));
      CVZ_TRY_STATUS(c.execute(
          "INSERT INTO dash_anticipated_variations (project_id, ref, identified_date, title, reason, estimated_c, "
          "likelihood_s, status, updated_at) VALUES (?1, ?2, '2025-03-01', ?3, 'Client change to the facade.', ?4, "
          "600000, 'Notified', ?5)",
          project, ref_of("AV-", i + 1), "Variation " + n, int64_t{9900000} + i, now));
      // Concerns, remarks and other information are stored without a reference; the running number
      // in their text is what tells the rows apart.
      CVZ_TRY_STATUS(c.execute(
          "INSERT INTO dash_concerns (project_id, area, raised_date, description, severity, owner, action, status, "
          "updated_at) VALUES (?1, ?2, '2025-03-01', 'Cash flow is behind the forecast.', 'High', 'CM', "
          "'Review monthly.', 'Open', ?3)",
          project, "Area " + n, now));
      CVZ_TRY_STATUS(
          c.execute("INSERT INTO dash_remarks (project_id, date, category, text, by_name, updated_at) VALUES (?1, "
                    "'2025-03-01', 'Commercial', ?2, 'QS', ?3)",
                    project, "Remark " + n, now));
      CVZ_TRY_STATUS(
          c.execute("INSERT INTO dash_other_info (project_id, date, subject, information, link, updated_at) VALUES "
                    "(?1, '2025-03-01', ?2, 'See the minutes.', 'https://example.com/minutes', ?3)",
                    project, "Subject " + n, now));
    }
    return {};
  }
};

BenchInputs& data() { return kept_for_run<BenchInputs>(); }

// Every stored early warning again, with a new title and cost.
std::string write_upload(const std::filesystem::path& dir) {
  const std::string path = (dir / "inputs-upload.xlsx").string();
  // The book owns the sheet, and both pointers are valid only until workbook_close.
  lxw_workbook* book = workbook_new(path.c_str());
  lxw_worksheet* sheet = workbook_add_worksheet(book, "Early warnings");
  worksheet_write_string(sheet, 0, 0, "Ref.", nullptr);
  worksheet_write_string(sheet, 0, 1, "Title", nullptr);
  worksheet_write_string(sheet, 0, 2, "Potential cost", nullptr);
  worksheet_write_string(sheet, 0, 3, "Raised", nullptr);
  // Sheet row 0 is the header, so index i lands on row i + 1 and carries the reference with the
  // same number: i = 0 writes EW-0001 with the cost 13000.5.
  for (int i = 0; i < kRowsPerType; ++i) {
    const auto row = static_cast<lxw_row_t>(i + 1);
    worksheet_write_string(sheet, row, 0, ref_of("EW-", i + 1).c_str(), nullptr);
    worksheet_write_string(sheet, row, 1, ("Warning " + std::to_string(i + 1) + ", revised").c_str(), nullptr);
    worksheet_write_number(sheet, row, 2, 13000.5 + i, nullptr);
    // The stored date 2025-03-01 written day first as a text cell, not as an Excel date number.
    worksheet_write_string(sheet, row, 3, "01/03/2025", nullptr);
  }
  // Writes the file to disk and frees the book, so the path can be read only after this call.
  workbook_close(book);
  return path;
}

// As the page asks for it: the answer's text, lists of records as rows.
void BM_ListInputs(benchmark::State& bench) {
  if (!data().check(bench)) return;
  const std::string args = R"({"projectId":)" + std::to_string(data().project) + "}";
  for (auto _ : bench) {
    // The arguments go in as JSON text and the answer is taken as text, so the measured time
    // includes parsing the one and writing the other.
    Envelope e = call_command_from_text(data().state, "list_dashboard_inputs", args, TextForm::Rows);
    if (e.kind != Envelope::Kind::Ok) {
      // Google Benchmark needs the loop to be left once a run is marked as skipped, hence the
      // break. The error's JSON becomes the message shown.
      bench.SkipWithError(e.value.dump().c_str());
      break;
    }
    benchmark::DoNotOptimize(e.text);
  }
}
BENCHMARK(BM_ListInputs)->Unit(benchmark::kMillisecond);

// The yardstick: the same rows and columns read plainly.
void BM_PlainReadInputs(benchmark::State& bench) {
  if (!data().check(bench)) return;
  // Fetched once ahead of the loop, so the timing holds only the queries and the reading of rows.
  auto conn = workspace_connection(data().state);
  if (!conn.ok()) return bench.SkipWithError(conn.error().message.c_str());
  const char* tables[] = {"dash_early_warnings", "dash_anticipated_variations", "dash_concerns", "dash_remarks",
                          "dash_other_info"};
  for (auto _ : bench) {
    size_t cells = 0;
    for (const char* table : tables) {
      // The table name comes from the fixed list above because SQL cannot bind an identifier; the
      // project id is bound as a parameter.
      auto st = conn.value()->query(std::string("SELECT * FROM ") + table + " WHERE project_id = ?1 ORDER BY id",
                                    data().project);
      if (!st.ok()) return bench.SkipWithError(st.error().message.c_str());
      for (;;) {
        auto row = st->step();
        if (!row.ok() || !row.value()) break;
        // Asking for the text of each column makes SQLite produce every value. The sum is of text
        // lengths, not of columns, and only the size is kept, so no view is used after the next
        // step.
        for (int c = 0; c < st->column_count(); ++c) cells += st->text_view(c).size();
      }
    }
    // Without a use of the sum the compiler could drop the work that leads to it.
    benchmark::DoNotOptimize(cells);
  }
}
BENCHMARK(BM_PlainReadInputs)->Unit(benchmark::kMillisecond);

void BM_DownloadInputs(benchmark::State& bench) {
  // Every iteration writes to the same path in the fixture's directory.
  const std::string path = (data().dir / "inputs.xlsx").string();
  run_command(bench, data(), "download_dashboard_inputs", {{"projectId", data().project}, {"path", path}});
}
BENCHMARK(BM_DownloadInputs)->Unit(benchmark::kMillisecond);

void BM_UploadInputsApply(benchmark::State& bench) {
  if (!data().check(bench)) return;
  // The sheet is written before the loop, so its cost stays out of the timing.
  const std::string path = write_upload(data().dir);
  for (auto _ : bench) {
    // The version is asked for again in each iteration, so an upload does not send a number that
    // the one before has already moved on. This small call is part of the measured time.
    Envelope v = call_command(data().state, "project_version_of", {{"projectId", data().project}});
    Envelope e = call_command(
        data().state, "upload_dashboard_inputs",
        {{"projectId", data().project}, {"version", v.value.get<int32_t>()}, {"path", path}, {"apply", true}});
    if (e.kind != Envelope::Kind::Ok) {
      bench.SkipWithError(e.value.dump().c_str());
      break;
    }
  }
}
// Registered last: in the default order the list, the plain read and the download run first and
// see the rows as fill stored them. From its own second iteration on, the sheet carries the values
// the first one applied.
BENCHMARK(BM_UploadInputsApply)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace corvane::bench
CORVANE_BENCHMARK_MAIN();
