// The takeover of a long-running contract: 100 certificates, 500 payments,
// 200 variations, 5,000 cost lines and 300 pool entries, imported once into a
// fresh project (one write per row) and then imported again, when every row
// is recognised as imported and skipped; and a file of a kilobyte whose cost
// report repeats one row 500,000 times, refused in words.
#include <xlsxwriter.h>

#include <cstdio>
#include <fstream>
#include <string>

#include "bench_project.h"
#include "bench_zip.h"

namespace corvane::bench {
namespace {

// The process's peak resident memory since the last reset (Linux resets it
// when 5 is written to clear_refs).
void reset_peak_memory() { std::ofstream("/proc/self/clear_refs") << "5"; }
// Linux gives VmHWM in kB, so "VmHWM: 204800 kB" becomes 200. `substr(6)` cuts the label, and stod
// skips the blanks and stops at the unit. Where the file or the line does not exist, the result is
// 0.
double peak_mib() {
  std::ifstream in("/proc/self/status");
  for (std::string line; std::getline(in, line);) {
    if (line.rfind("VmHWM:", 0) == 0) return std::stod(line.substr(6)) / 1024;
  }
  return 0;
}

constexpr int kCertificates = 100;
constexpr int kPaymentsEach = 5;
constexpr int kVariations = 200;
constexpr int kCosts = 5000;
constexpr int kPool = 300;
// 600 certificates and payments, 200 variations, 5,000 costs and 300 pool entries make 6,100 rows,
// the divisor of the time per row.
constexpr int kRows = kCertificates * (1 + kPaymentsEach) + kVariations + kCosts + kPool;

// The last day of the month `m` months after January 2010.
std::string month_end(int m) {
  static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  const int year = 2010 + m / 12;
  const int month = m % 12 + 1;
  // The plain test for a fourth year is enough for the years used here, 2010 to 2019. `m` = 25
  // gives year 2012 and month 2, so 2012-02-29.
  const int day = days[month - 1] + (month == 2 && year % 4 == 0 ? 1 : 0);
  char buf[16];
  std::snprintf(buf, sizeof buf, "%04d-%02d-%02d", year, month, day);
  return buf;
}

// Labels fill row 0 from the left, which is why data rows start at 1. Their order must match the
// column numbers in write_book.
void header(lxw_worksheet* ws, std::initializer_list<const char*> labels) {
  lxw_col_t c = 0;
  for (const char* l : labels) worksheet_write_string(ws, 0, c++, l, nullptr);
}

// Creates the five sheets of the workbook and returns its path for the import command.
std::string write_book(const std::filesystem::path& dir) {
  const std::string path = (dir / "takeover.xlsx").string();
  lxw_workbook* wb = workbook_new(path.c_str());
  lxw_worksheet* ipc = workbook_add_worksheet(wb, "IPC valuations");
  header(ipc, {"IPC no.", "Cut-off", "Status", "Work done", "Gross"});
  lxw_worksheet* pay = workbook_add_worksheet(wb, "Payment register");
  header(pay, {"IPC no.", "Payment date", "Amount", "Reference"});
  for (int i = 0; i < kCertificates; ++i) {
    const auto row = static_cast<lxw_row_t>(i + 1);
    worksheet_write_number(ipc, row, 0, i + 1, nullptr);
    worksheet_write_string(ipc, row, 1, month_end(i).c_str(), nullptr);
    worksheet_write_string(ipc, row, 2, "certified", nullptr);
    // The amounts are cumulative: 100,000 on the first certificate and 10,000,000 on the
    // hundredth.
    worksheet_write_number(ipc, row, 3, 100000.0 * (i + 1), nullptr);
    worksheet_write_number(ipc, row, 4, 100000.0 * (i + 1), nullptr);
    for (int p = 0; p < kPaymentsEach; ++p) {
      // Payments of one certificate lie together: those of `i` = 2 fill rows 11 to 15. The
      // division into blocks of kPaymentsEach leaves no gap and no overlap.
      const auto prow = static_cast<lxw_row_t>(i * kPaymentsEach + p + 1);
      worksheet_write_number(pay, prow, 0, i + 1, nullptr);
      // Paid at the end of the month after the certificate's cut-off.
      worksheet_write_string(pay, prow, 1, month_end(i + 1).c_str(), nullptr);
      worksheet_write_number(pay, prow, 2, 1000.25 + p, nullptr);
      // The reference holds both indexes, so no two payments look alike even though their amounts
      // repeat from one certificate to the next.
      worksheet_write_string(pay, prow, 3, ("TRF-" + std::to_string(i) + "-" + std::to_string(p)).c_str(), nullptr);
    }
  }
  lxw_worksheet* vo = workbook_add_worksheet(wb, "Variation register");
  header(vo, {"Ref.", "Title", "Date", "Status", "Amount"});
  for (int i = 0; i < kVariations; ++i) {
    const auto row = static_cast<lxw_row_t>(i + 1);
    worksheet_write_string(vo, row, 0, ("VO-" + std::to_string(i + 1)).c_str(), nullptr);
    worksheet_write_string(vo, row, 1, ("Variation " + std::to_string(i + 1)).c_str(), nullptr);
    // Dates wrap after 120 months, so variation 121 is dated January 2010 again.
    worksheet_write_string(vo, row, 2, month_end(i % 120).c_str(), nullptr);
    // Odd `i` is approved, and the reference is `i + 1`, so the approved ones are VO-2, VO-4 and
    // on to VO-200.
    worksheet_write_string(vo, row, 3, i % 2 ? "approved" : "pending", nullptr);
    worksheet_write_number(vo, row, 4, 5000.0 + i, nullptr);
  }
  lxw_worksheet* cost = workbook_add_worksheet(wb, "Cost report");
  header(cost, {"Date", "Category", "Description", "Vendor", "Amount", "BOQ item"});
  for (int i = 0; i < kCosts; ++i) {
    const auto row = static_cast<lxw_row_t>(i + 1);
    worksheet_write_string(cost, row, 0, month_end(i % 120).c_str(), nullptr);
    worksheet_write_string(cost, row, 1, i % 3 ? "labour" : "material", nullptr);
    // The numbered description, with an amount that also rises by line, keeps cost lines apart
    // when date and category repeat.
    worksheet_write_string(cost, row, 2, ("Cost line " + std::to_string(i + 1)).c_str(), nullptr);
    worksheet_write_string(cost, row, 3, "Vendor", nullptr);
    worksheet_write_number(cost, row, 4, 250.5 + i, nullptr);
    // The item an approved (even-numbered) variation added to the BoQ.
    worksheet_write_string(cost, row, 5, ("VO-" + std::to_string(2 * (i % (kVariations / 2)) + 2) + ".1").c_str(),
                           nullptr);
  }
  lxw_worksheet* pool = workbook_add_worksheet(wb, "Subcontractor pool");
  header(pool, {"Name", "Trade", "Rating"});
  for (int i = 0; i < kPool; ++i) {
    const auto row = static_cast<lxw_row_t>(i + 1);
    worksheet_write_string(pool, row, 0, ("Subcontractor " + std::to_string(i + 1)).c_str(), nullptr);
    worksheet_write_string(pool, row, 1, "Concrete", nullptr);
    // Ratings cycle from 0 to 5.
    worksheet_write_number(pool, row, 2, i % 6, nullptr);
  }
  // libxlsxwriter puts the file together on closing, so the path is of no use to a reader before
  // this call.
  workbook_close(wb);
  return path;
}

// The base's project is replaced by one made through the command, and `project` then means the new
// one. import_once needs both `project` and `path`, so they are set only once that project exists.
class BenchTakeover : public BenchProject {
 public:
  BenchTakeover() {
    open([](Connection&, const std::string&) -> Status { return {}; });
    if (!ready) return;
    // Made through the command, so it has the contract terms a new project gets.
    Envelope tree = call_command(state, "get_eps_tree", JsonIn::object());
    Envelope made = call_command(state, "create_project",
                                 {{"input",
                                   {{"epsNodeId", tree.value["nodes"][0]["id"]},
                                    {"code", "TKO"},
                                    {"name", "Takeover"},
                                    {"client", ""},
                                    {"consultant", ""},
                                    {"contractor", ""},
                                    {"currency", "SAR"},
                                    {"status", "active"},
                                    {"contractType", "remeasured"}}}});
    if (made.kind != Envelope::Kind::Ok) {
      // `open` has already set this to true, so it must be cleared for the failure to count.
      ready = false;
      error = made.value.dump();
      return;
    }
    project = made.value["id"].get<int32_t>();
    path = write_book(dir);
  }
  std::string path;
};

BenchTakeover& data() { return kept_for_run<BenchTakeover>(); }

// Shared by the first import and the rerun, so both send exactly the same request.
Envelope import_once() {
  return call_command(data().state, "import_takeover", {{"projectId", data().project}, {"path", data().path}});
}

// Once: a second pass would find every row imported. Reports the time per row.
void BM_TakeoverFirstImport(benchmark::State& bench) {
  if (!data().check(bench)) return;
  for (auto _ : bench) {
    Envelope e = import_once();
    // An import that succeeds with findings is refused as well, because the time per row assumes
    // that the whole workbook went in.
    if (e.kind != Envelope::Kind::Ok || !e.value["findings"].empty()) {
      bench.SkipWithError(e.value.dump().substr(0, 400).c_str());
      break;
    }
  }
  // The rate flag multiplies kRows by the iterations and divides by the time, and kInvert turns
  // rows per second into seconds per row: 6.1 s for the 6,100 rows would show as 1 ms.
  bench.counters["per_row"] =
      benchmark::Counter(kRows, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
// UseRealTime reports wall time, which includes waiting for the disk that CPU time would leave
// out.
BENCHMARK(BM_TakeoverFirstImport)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

// Everything skipped; aim: under 5 s.
void BM_TakeoverRerun(benchmark::State& bench) {
  if (!data().check(bench)) return;
  for (auto _ : bench) {
    Envelope e = import_once();
    // Zero costs means that all 5,000 lines were recognised. A reply without the field gives -1
    // and fails too. The benchmark counts on BM_TakeoverFirstImport having run before it, as it
    // does in order of registration; selected alone, its first pass would store the costs and stop
    // here.
    if (e.kind != Envelope::Kind::Ok || e.value.value("costs", -1) != 0) {
      bench.SkipWithError(e.value.dump().substr(0, 400).c_str());
      break;
    }
  }
}
BENCHMARK(BM_TakeoverRerun)->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();

// An OpenDocument sheet of one row repeated `rows` times under its header:
// a file of a kilobyte. Cells are texts, or numbers when they start with '#'.
std::string write_repeated_sheet(const std::filesystem::path& file, const std::string& sheet,
                                 const std::vector<std::string>& labels, const std::vector<std::string>& cells,
                                 uint64_t rows) {
  // "#100" becomes a float cell with the value 100, and other text a string cell. The text goes
  // into the XML as it is, so labels and cells must not contain `<` or `&`.
  auto cell = [](const std::string& v) {
    if (v.starts_with("#"))
      return "<table:table-cell office:value-type=\"float\" office:value=\"" + v.substr(1) + "\"/>";
    return "<table:table-cell office:value-type=\"string\"><text:p>" + v + "</text:p></table:table-cell>";
  };
  std::string table = "<table:table table:name=\"" + sheet + "\"><table:table-row>";
  for (const std::string& l : labels) table += cell(l);
  // The repeat count is a single attribute, so the file stays the same size, but for the digits,
  // whether a row stands for ten or for 500,000. The row is left open here; its closing tag is in
  // the content below.
  table += "</table:table-row><table:table-row table:number-rows-repeated=\"" + std::to_string(rows) + "\">";
  for (const std::string& c : cells) table += cell(c);
  // OpenDocument wants `mimetype` as the first entry of the package, so the order of the two
  // matters. The result is an error text, empty on success.
  return write_zip(file, {{"mimetype", "application/vnd.oasis.opendocument.spreadsheet"},
                          {"content.xml",
                           "<?xml version=\"1.0\" encoding=\"UTF-8\"?><office:document-content "
                           "xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\" "
                           "xmlns:table=\"urn:oasis:names:tc:opendocument:xmlns:table:1.0\" "
                           "xmlns:text=\"urn:oasis:names:tc:opendocument:xmlns:text:1.0\"><office:body>"
                           "<office:spreadsheet>" +
                               table +
                               "</table:table-row></table:table></office:spreadsheet></office:body>"
                               "</office:document-content>"}});
}

// A cost report of 500,000 rows in a file of a kilobyte: refused in words
// before a row is written, within 10 s and 1 GB, and nothing stored.
void BM_TakeoverPastItsRows(benchmark::State& bench) {
  if (!data().check(bench)) return;
  const auto file = data().dir / "costs.ods";
  const std::string error = write_repeated_sheet(file, "Cost report", {"Date", "Description", "Amount"},
                                                 {"2026-01-15", "Site labour", "#100"}, 500'000);
  if (!error.empty()) return bench.SkipWithError(error.c_str());
  // Counts the expenses of the whole workspace, or gives -1 when the query fails. The count is
  // compared before and after, not with zero, as an earlier import may have left 5,000 rows there.
  auto expenses = [] {
    auto conn = workspace_connection(data().state);
    auto st = conn.value().get().query("SELECT COUNT(*) FROM expenses");
    if (!st.ok()) return int64_t{-1};
    auto row = st->step();
    return row.ok() && row.value() ? st->int64(0) : int64_t{-1};
  };
  const int64_t before = expenses();
  for (auto _ : bench) {
    // Starts the peak again from the memory now in use, so building the fixture and the earlier
    // imports do not set it. What the process still holds remains part of the figure.
    reset_peak_memory();
    Envelope e =
        call_command(data().state, "import_takeover", {{"projectId", data().project}, {"path", file.string()}});
    // Tested before the reply, so rows that were stored are reported as such whatever the command
    // answered.
    if (expenses() != before) return bench.SkipWithError("costs were stored");
    const std::string message = e.value.value("message", "");
    // `rfind` with position 0 tests only the start of the text. Another error, such as an
    // unreadable file, does not pass for the expected refusal.
    if (e.kind == Envelope::Kind::Ok || message.rfind("This workbook is too large to import: ", 0) != 0) {
      bench.SkipWithError(e.value.dump().substr(0, 400).c_str());
      break;
    }
    // The prefix checked above is 38 characters long, so the label shows just the reason.
    // Rewording the prefix means changing this number as well.
    bench.SetLabel(message.substr(38));
  }
  // Read after the loop, so it covers the import and the count that follows it.
  bench.counters["peak_mib"] = peak_mib();
  bench.counters["file_kib"] = static_cast<double>(std::filesystem::file_size(file)) / 1024;
}
BENCHMARK(BM_TakeoverPastItsRows)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

}  // namespace
}  // namespace corvane::bench
CORVANE_BENCHMARK_MAIN();
