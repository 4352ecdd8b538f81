// Workbooks built to take an import past its bounds, and workbooks of many
// sheets: the preview of each, timed, with the peak memory of the process
// while it ran. The goals: an .ods of under a kilobyte holding eight sheets
// of 1,040,000 rows, an .xlsx of about a megabyte holding as many bare rows
// (a part of 47 MB a sheet), texts that the answer's JSON writes six times
// over and sheet names of megabytes are refused in words within 10 s and 1 GB;
// the largest preview within the bounds and its answer stay within 1 GB;
// 3,000 small sheets preview in well under 10 s, in time that grows with the
// number of sheets alone (us_per_sheet stays flat from 750 sheets to 3,000).
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "bench_zip.h"
#include "import/boq_excel.h"
#include "util/record.h"

namespace fs = std::filesystem;
using namespace corvane;
using corvane::bench::write_zip;

namespace {

// The process's peak resident memory since the last reset (Linux resets it
// when 5 is written to clear_refs).
void reset_peak_memory() { std::ofstream("/proc/self/clear_refs") << "5"; }
double peak_mib() {
  std::ifstream in("/proc/self/status");
  for (std::string line; std::getline(in, line);) {
    if (line.rfind("VmHWM:", 0) == 0) return std::stod(line.substr(6)) / 1024;
  }
  return 0;
}

fs::path scratch(const std::string& name) {
  return fs::temp_directory_path() / ("corvane-bench-" + std::to_string(getpid()) + "-" + name);
}

const char kOdsHead[] =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?><office:document-content "
    "xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\" "
    "xmlns:table=\"urn:oasis:names:tc:opendocument:xmlns:table:1.0\" "
    "xmlns:text=\"urn:oasis:names:tc:opendocument:xmlns:text:1.0\"><office:body><office:spreadsheet>";
const char kOdsTail[] = "</office:spreadsheet></office:body></office:document-content>";

std::string ods_text(const char* t) {
  return std::string("<table:table-cell office:value-type=\"string\"><text:p>") + t + "</text:p></table:table-cell>";
}

// A bill: its header and `rows` item rows of a description and a quantity,
// the same row repeated: a few bytes for each sheet, well within a sheet's
// limits, and a million rows of the preview.
std::string ods_table(int n, uint64_t rows) {
  return "<table:table table:name=\"Bill " + std::to_string(n) + "\"><table:table-row>" + ods_text("Item") +
         ods_text("Description") + ods_text("Qty") + ods_text("Rate") +
         "</table:table-row><table:table-row table:number-rows-repeated=\"" + std::to_string(rows) +
         "\"><table:table-cell/>" + ods_text("Walls") +
         "<table:table-cell office:value-type=\"float\" office:value=\"2\"/></table:table-row></table:table>";
}

std::string write_ods(const fs::path& file, int sheets, uint64_t rows) {
  std::string content = kOdsHead;
  for (int s = 1; s <= sheets; ++s) content += ods_table(s, rows);
  return write_zip(
      file, {{"mimetype", "application/vnd.oasis.opendocument.spreadsheet"}, {"content.xml", content + kOdsTail}});
}

const std::string kNs = "http://schemas.openxmlformats.org/spreadsheetml/2006/main";
const std::string kRel = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";

// `sheets` bills of `rows` item rows each, the texts shared. `bare`: rows
// and cells without their references, each the same, as a file built to
// inflate writes them (a thousand to one).
std::string write_xlsx(const fs::path& file, int sheets, uint32_t rows, bool bare = false) {
  std::vector<std::pair<std::string, std::string>> m;
  m.emplace_back("_rels/.rels",
                 "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
                 "<Relationship Id=\"rId1\" Type=\"" +
                     kRel + "/officeDocument\" Target=\"xl/workbook.xml\"/></Relationships>");
  std::string book = "<workbook xmlns=\"" + kNs + "\" xmlns:r=\"" + kRel + "\"><sheets>";
  std::string rels = "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">";
  for (int s = 1; s <= sheets; ++s) {
    const std::string n = std::to_string(s);
    book += "<sheet name=\"Bill " + n + "\" sheetId=\"" + n + "\" r:id=\"rId" + n + "\"/>";
    rels +=
        "<Relationship Id=\"rId" + n + "\" Type=\"" + kRel + "/worksheet\" Target=\"worksheets/sheet" + n + ".xml\"/>";
    std::string xml = "<worksheet xmlns=\"" + kNs +
                      "\"><sheetData><row r=\"1\"><c r=\"A1\" t=\"s\"><v>0</v></c><c r=\"B1\" t=\"s\"><v>1</v></c>"
                      "<c r=\"C1\" t=\"s\"><v>2</v></c><c r=\"D1\" t=\"s\"><v>3</v></c></row>";
    if (bare) {
      xml.reserve(static_cast<size_t>(rows) * 50);
      for (uint32_t r = 0; r < rows; ++r) xml += "<row><c/><c t=\"s\"><v>4</v></c><c><v>2</v></c></row>";
    }
    for (uint32_t r = 2; !bare && r <= rows + 1; ++r) {
      const std::string k = std::to_string(r);
      const std::string q = std::to_string((r * 7919u) % 1000);
      xml += "<row r=\"" + k + "\"><c r=\"A" + k + "\"><v>" + k + "</v></c><c r=\"B" + k +
             "\" t=\"s\"><v>4</v></c><c r=\"C" + k + "\"><v>" + q + "</v></c><c r=\"D" + k + "\"><v>" + q +
             ".5</v></c></row>";
    }
    m.emplace_back("xl/worksheets/sheet" + n + ".xml", xml + "</sheetData></worksheet>");
  }
  m.emplace_back("xl/workbook.xml", book + "</sheets></workbook>");
  m.emplace_back("xl/_rels/workbook.xml.rels", rels + "<Relationship Id=\"rIdS\" Type=\"" + kRel +
                                                   "/sharedStrings\" Target=\"sharedStrings.xml\"/></Relationships>");
  m.emplace_back("xl/sharedStrings.xml", "<sst xmlns=\"" + kNs +
                                             "\"><si><t>Item</t></si><si><t>Description</t></si><si><t>Qty</t></si>"
                                             "<si><t>Rate</t></si><si><t>Walls</t></si></sst>");
  return write_zip(file, m);
}

// One bill of `rows` rows whose description is the same shared string:
// `text` repeated `times` times, as the XML writes it. A text cell holds it
// once per row; the answer writes it again for each row, escaped.
std::string write_shared_text_xlsx(const fs::path& file, const std::string& text, int times, int rows) {
  std::string xml = "<worksheet xmlns=\"" + kNs +
                    "\"><sheetData><row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t>Item</t></is></c>"
                    "<c r=\"B1\" t=\"inlineStr\"><is><t>Description</t></is></c><c r=\"C1\" t=\"inlineStr\"><is>"
                    "<t>Qty</t></is></c><c r=\"D1\" t=\"inlineStr\"><is><t>Rate</t></is></c></row>";
  for (int r = 2; r <= rows + 1; ++r) {
    const std::string k = std::to_string(r);
    xml += "<row r=\"" + k + "\"><c r=\"A" + k + "\"><v>" + k + "</v></c><c r=\"B" + k +
           "\" t=\"s\"><v>0</v></c><c r=\"C" + k + "\"><v>1</v></c><c r=\"D" + k + "\"><v>2</v></c></row>";
  }
  std::string strings = "<sst xmlns=\"" + kNs + "\"><si><t>";
  for (int i = 0; i < times; ++i) strings += text;
  return write_zip(
      file,
      {{"_rels/.rels",
        "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
        "<Relationship Id=\"rId1\" Type=\"" +
            kRel + "/officeDocument\" Target=\"xl/workbook.xml\"/></Relationships>"},
       {"xl/workbook.xml", "<workbook xmlns=\"" + kNs + "\" xmlns:r=\"" + kRel +
                               "\"><sheets><sheet name=\"Bill 1\" sheetId=\"1\" r:id=\"rId1\"/></sheets></workbook>"},
       {"xl/_rels/workbook.xml.rels",
        "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\"><Relationship "
        "Id=\"rId1\" Type=\"" +
            kRel + "/worksheet\" Target=\"worksheets/sheet1.xml\"/><Relationship Id=\"rIdS\" Type=\"" + kRel +
            "/sharedStrings\" Target=\"sharedStrings.xml\"/></Relationships>"},
       {"xl/worksheets/sheet1.xml", xml + "</sheetData></worksheet>"},
       {"xl/sharedStrings.xml", strings + "</t></si></sst>"}});
}

// 31 sheets whose names are "Bill {n}" and `long_tail` letters: each sheet
// a bill, its number and name from the sheet's name. All but the first
// hold a header alone, so the names make the answer, not the rows.
std::string write_long_names_xlsx(const fs::path& file, size_t long_tail) {
  const std::string tail(long_tail, 'a');
  std::string book = "<workbook xmlns=\"" + kNs + "\" xmlns:r=\"" + kRel + "\"><sheets>";
  std::string rels = "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">";
  for (int s = 0; s < 31; ++s) {
    const std::string n = std::to_string(s + 1);
    book += "<sheet name=\"Bill " + std::to_string(s) + tail + "\" sheetId=\"" + n + "\" r:id=\"rId" + n + "\"/>";
    rels += "<Relationship Id=\"rId" + n + "\" Type=\"" + kRel + "/worksheet\" Target=\"worksheets/sheet" +
            (s == 0 ? "1" : "2") + ".xml\"/>";
  }
  const std::string head =
      "<row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t>Item</t></is></c><c r=\"B1\" t=\"inlineStr\"><is>"
      "<t>Description</t></is></c><c r=\"C1\" t=\"inlineStr\"><is><t>Qty</t></is></c></row>";
  return write_zip(file,
                   {{"_rels/.rels",
                     "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
                     "<Relationship Id=\"rId1\" Type=\"" +
                         kRel + "/officeDocument\" Target=\"xl/workbook.xml\"/></Relationships>"},
                    {"xl/workbook.xml", book + "</sheets></workbook>"},
                    {"xl/_rels/workbook.xml.rels", rels + "</Relationships>"},
                    {"xl/worksheets/sheet1.xml",
                     "<worksheet xmlns=\"" + kNs + "\"><sheetData>" + head +
                         "<row r=\"2\"><c r=\"A2\"><v>1</v></c><c r=\"B2\" t=\"inlineStr\"><is><t>Walls</t></is></c>"
                         "<c r=\"C2\"><v>2</v></c></row></sheetData></worksheet>"},
                    {"xl/worksheets/sheet2.xml",
                     "<worksheet xmlns=\"" + kNs + "\"><sheetData>" + head + "</sheetData></worksheet>"}});
}

// The same in OpenDocument, whose sheet names have no bound of their own.
std::string write_long_names_ods(const fs::path& file, size_t long_tail) {
  const std::string tail(long_tail, 'a');
  std::string content = kOdsHead;
  for (int s = 0; s < 31; ++s) {
    content += "<table:table table:name=\"Bill " + std::to_string(s) + tail + "\"><table:table-row>" +
               ods_text("Item") + ods_text("Description") + ods_text("Qty") + "</table:table-row>";
    if (s == 0)
      content += "<table:table-row>" + ods_text("1") + ods_text("Walls") + ods_text("2") + "</table:table-row>";
    content += "</table:table>";
  }
  return write_zip(
      file, {{"mimetype", "application/vnd.oasis.opendocument.spreadsheet"}, {"content.xml", content + kOdsTail}});
}

struct Book {
  fs::path path;
  std::string error;
  ~Book() {
    std::error_code ec;
    fs::remove(path, ec);
  }
};

// One preview an iteration: its time, the peak memory, the size of the file
// and whether it was refused.
void preview(benchmark::State& bench, const Book& book, bool refusal_expected,
             const std::string& refusal_words = kWorkbookTooLarge) {
  if (!book.error.empty()) return bench.SkipWithError(book.error.c_str());
  double peak = 0, seconds = 0;
  std::string message;
  for (auto _ : bench) {
    reset_peak_memory();
    const auto start = std::chrono::steady_clock::now();
    auto result = read_boq_workbook(book.path);
    seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    peak = std::max(peak, peak_mib());
    if (result.ok() == refusal_expected) {
      return bench.SkipWithError(result.ok() ? "the workbook was read in full" : result.error().message.c_str());
    }
    if (!result.ok() && result.error().message.rfind(refusal_words, 0) != 0)
      return bench.SkipWithError(result.error().message.substr(0, 300).c_str());
    if (!result.ok()) message = result.error().message.substr(refusal_words.size(), 200);
  }
  if (refusal_expected) bench.SetLabel(message);
  bench.counters["peak_mib"] = peak;
  bench.counters["seconds"] = seconds;
  bench.counters["file_kib"] = static_cast<double>(fs::file_size(book.path)) / 1024;
}

void BM_OdsOfEightMillionRowSheets(benchmark::State& bench) {
  static const Book book = [] {
    Book b{scratch("bomb.ods"), {}};
    b.error = write_ods(b.path, 8, 1'040'000);
    return b;
  }();
  preview(bench, book, true);
}
BENCHMARK(BM_OdsOfEightMillionRowSheets)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_XlsxOfEightLargeSheets(benchmark::State& bench) {
  static const Book book = [] {
    Book b{scratch("bomb.xlsx"), {}};
    b.error = write_xlsx(b.path, 8, 1'040'000, true);
    return b;
  }();
  preview(bench, book, true);
}
BENCHMARK(BM_XlsxOfEightLargeSheets)->Iterations(1)->Unit(benchmark::kMillisecond);

// Texts the answer writes six times over: 40,000 control characters in one
// shared string that 3,150 rows use (a file of about 100 KB), refused in
// words, within 10 s and 1 GB; its quotes twin (two bytes each) likewise.
void BM_EscapedTextsXlsx(benchmark::State& bench) {
  static const Book controls = [] {
    Book b{scratch("controls.xlsx"), {}};
    b.error = write_shared_text_xlsx(b.path, "_x0001_", 40'000, 3'150);
    return b;
  }();
  static const Book quotes = [] {
    Book b{scratch("quotes.xlsx"), {}};
    b.error = write_shared_text_xlsx(b.path, "&quot;", 40'000, 3'150);
    return b;
  }();
  preview(bench, bench.range(0) == 0 ? controls : quotes, true);
}
BENCHMARK(BM_EscapedTextsXlsx)->Arg(0)->Arg(1)->Iterations(1)->Unit(benchmark::kMillisecond);

// 31 sheets named with 8,000,000 letters each (a file of about 240 KB), in
// .xlsx and .ods: refused by their bills in the answer.
void BM_LongSheetNames(benchmark::State& bench) {
  static const Book xlsx = [] {
    Book b{scratch("names.xlsx"), {}};
    b.error = write_long_names_xlsx(b.path, 8'000'000);
    return b;
  }();
  static const Book ods = [] {
    Book b{scratch("names.ods"), {}};
    b.error = write_long_names_ods(b.path, 8'000'000);
    return b;
  }();
  preview(bench, bench.range(0) == 0 ? xlsx : ods, true);
}
BENCHMARK(BM_LongSheetNames)->Arg(0)->Arg(1)->Iterations(1)->Unit(benchmark::kMillisecond);

// The largest preview within the bounds, and its answer as the command
// writes it: rows, findings and answer text together stay within 1 GB.
void BM_LargestPreviewAndItsAnswer(benchmark::State& bench) {
  static const Book book = [] {
    Book b{scratch("largest.ods"), {}};
    b.error = write_ods(b.path, 1, 700'000);
    return b;
  }();
  if (!book.error.empty()) return bench.SkipWithError(book.error.c_str());
  double peak = 0;
  size_t answer = 0;
  for (auto _ : bench) {
    reset_peak_memory();
    auto result = read_boq_workbook(book.path);
    if (!result) return bench.SkipWithError(result.error().message.c_str());
    answer = to_json_text(*result).size();  // as the command answers it
    peak = std::max(peak, peak_mib());
  }
  bench.counters["peak_mib"] = peak;
  bench.counters["answer_mib"] = static_cast<double>(answer) / (1 << 20);
}
BENCHMARK(BM_LargestPreviewAndItsAnswer)->Iterations(1)->Unit(benchmark::kMillisecond);

// Sheets of five items each; the argument is their number.
void BM_ManySmallSheetsXlsx(benchmark::State& bench) {
  const int sheets = static_cast<int>(bench.range(0));
  Book book{scratch("sheets-" + std::to_string(sheets) + ".xlsx"), {}};
  book.error = write_xlsx(book.path, sheets, 5);
  preview(bench, book, false);
  bench.counters["us_per_sheet"] = bench.counters["seconds"] * 1e6 / sheets;
}
BENCHMARK(BM_ManySmallSheetsXlsx)->Arg(750)->Arg(3000)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_ManySmallSheetsOds(benchmark::State& bench) {
  const int sheets = static_cast<int>(bench.range(0));
  Book book{scratch("sheets-" + std::to_string(sheets) + ".ods"), {}};
  book.error = write_ods(book.path, sheets, 5);
  preview(bench, book, false);
  bench.counters["us_per_sheet"] = bench.counters["seconds"] * 1e6 / sheets;
}
BENCHMARK(BM_ManySmallSheetsOds)->Arg(750)->Arg(3000)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
