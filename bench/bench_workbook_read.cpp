// Reading a large BoQ workbook: 50,000 item rows of 7 columns written once
// through the workbook helpers (which ask for every formula to be calculated
// on opening, so the reader computes each amount again), then opened and
// read as cells, as row texts and as an import preview; the same book as a
// binary workbook (.xlsb), as .xls and as .ods, each previewed within 1.5
// times the .xlsx preview's time; the book as a calculating program saves
// it, whose results are read as stored; and, when python3 with openpyxl is installed
// (bench/setup.sh), read by openpyxl in read-only mode for comparison: the
// last benchmark prints how many times faster the preview is. Also a sheet
// as wide as a sheet can be, read as the header-finding imports read it, and
// an .xls shared-string table of two million strings.
#include <benchmark/benchmark.h>

#include <sys/resource.h>
#include <unistd.h>
#include <zip.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "../tests/support/compound_file_writer.h"
#include "export/workbook_rows.h"
#include "export/xlsx.h"
#include "import/boq_excel.h"
#include "import/workbook_reader.h"

namespace fs = std::filesystem;
using namespace corvane;

namespace {

constexpr uint32_t kRows = 50000;

// Written on first use and removed when the program ends.
struct LargeWorkbook {
  fs::path path = fs::temp_directory_path() / ("corvane-bench-boq-" + std::to_string(getpid()) + ".xlsx");
  std::string error;

  LargeWorkbook() {
    XlsxWorkbook wb = new_workbook(path);
    WorkbookFormats f = build_workbook_formats(wb);
    std::set<std::string> used;
    lxw_error e = LXW_NO_ERROR;
    lxw_worksheet* ws = add_worksheet(wb, unique_sheet_name("Bill 1", used), e);
    SheetWriter sheet;
    if (ws)
      e = begin_sheet(ws, f, "Bill of quantities", {"Item", "Description", "Unit", "Qty", "Rate", "Amount", "Remarks"},
                      sheet);
    for (uint32_t r = 0; r < kRows && e == LXW_NO_ERROR; ++r) {
      const uint32_t row = r + 2;
      const Decimal qty = Decimal::from_scaled(1000 + r, 2);
      const Decimal rate = Decimal::from_scaled(250 + r % 97, 1);
      if ((e = write_text_cell(sheet, row, 0, "A." + std::to_string(r + 1))) ||
          (e = write_text_cell(sheet, row, 1, "Excavation in rock for foundations, item " + std::to_string(r))) ||
          (e = write_text_cell(sheet, row, 2, "m3")) || (e = write_number_cell(sheet, row, 3, qty, f.number_format)) ||
          (e = write_number_cell(sheet, row, 4, rate, f.money_format)) ||
          (e = write_formula_cell(sheet, row, 5, "ROUND(" + cell_ref(row, 3) + "*" + cell_ref(row, 4) + ",2)",
                                  (qty * rate).round_half_away(2), f.money_format)) ||
          (e = write_text_cell(sheet, row, 6, r % 10 == 0 ? "See drawing" : ""))) {
        break;
      }
    }
    if (e == LXW_NO_ERROR) e = apply_column_widths(std::move(sheet));
    if (e == LXW_NO_ERROR) e = wb.save();
    if (e != LXW_NO_ERROR) error = lxw_strerror(e);
  }
  ~LargeWorkbook() {
    std::error_code ec;
    fs::remove(path, ec);
  }
};

const LargeWorkbook& large_workbook() {
  static LargeWorkbook wb;
  return wb;
}

void BM_ReadSheetCells(benchmark::State& bench) {
  const LargeWorkbook& wb = large_workbook();
  if (!wb.error.empty()) return bench.SkipWithError(wb.error.c_str());
  for (auto _ : bench) {
    auto reader = WorkbookReader::open(wb.path);
    if (!reader) return bench.SkipWithError(reader.error().message.c_str());
    auto sheet = reader->read_sheet(0);
    if (!sheet) return bench.SkipWithError(sheet.error().message.c_str());
    benchmark::DoNotOptimize(sheet->values.cell_count());
  }
  bench.SetItemsProcessed(bench.iterations() * kRows);
}
BENCHMARK(BM_ReadSheetCells)->Unit(benchmark::kMillisecond);

void BM_ReadRowTexts(benchmark::State& bench) {
  const LargeWorkbook& wb = large_workbook();
  if (!wb.error.empty()) return bench.SkipWithError(wb.error.c_str());
  auto reader = WorkbookReader::open(wb.path);
  if (!reader) return bench.SkipWithError(reader.error().message.c_str());
  auto sheet = reader->read_sheet(0);
  if (!sheet) return bench.SkipWithError(sheet.error().message.c_str());
  for (auto _ : bench) {
    RowCursor rows{&sheet->values, 0};
    size_t n = 0;
    while (auto texts = next_row_texts(rows)) n += texts->size();
    benchmark::DoNotOptimize(n);
  }
  bench.SetItemsProcessed(bench.iterations() * kRows);
}
BENCHMARK(BM_ReadRowTexts)->Unit(benchmark::kMillisecond);

// 20,000 rows that each hold a cell in column A and one in column XFD: a
// small file whose used range is the sheet's whole width. The imports that
// look for a header read it as rows holding only their cells; the aim is
// well under 10 s (and 200 MB) a read.
constexpr uint32_t kFarRows = 20000;

struct FarColumnWorkbook {
  fs::path path = fs::temp_directory_path() / ("corvane-bench-far-" + std::to_string(getpid()) + ".xlsx");
  std::string error;

  FarColumnWorkbook() {
    XlsxWorkbook wb = new_workbook(path);
    lxw_worksheet* ws = workbook_add_worksheet(wb.get(), "Sheet 1");
    lxw_error e = ws ? LXW_NO_ERROR : LXW_ERROR_MEMORY_MALLOC_FAILED;
    for (uint32_t r = 0; r < kFarRows && e == LXW_NO_ERROR; ++r) {
      e = worksheet_write_string(ws, r, 0, ("Item " + std::to_string(r)).c_str(), nullptr);
      if (e == LXW_NO_ERROR) e = worksheet_write_number(ws, r, 16383, r, nullptr);
    }
    if (e == LXW_NO_ERROR) e = wb.save();
    if (e != LXW_NO_ERROR) error = lxw_strerror(e);
  }
  ~FarColumnWorkbook() {
    std::error_code ec;
    fs::remove(path, ec);
  }
};

void BM_FarColumnRowTexts(benchmark::State& bench) {
  static const FarColumnWorkbook wb;
  if (!wb.error.empty()) return bench.SkipWithError(wb.error.c_str());
  for (auto _ : bench) {
    auto rows = read_first_sheet_rows(wb.path);
    if (!rows) return bench.SkipWithError(rows.error().message.c_str());
    benchmark::DoNotOptimize(rows->rows.size());
  }
  bench.SetItemsProcessed(bench.iterations() * kFarRows);
}
BENCHMARK(BM_FarColumnRowTexts)->Unit(benchmark::kMillisecond);

// CPU seconds per preview, measured by BM_BoqPreview for the comparison
// below: CPU time on both sides, so a busy machine does not tilt it.
double g_preview_cpu_seconds = 0;

double process_cpu_seconds() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// The mean CPU seconds, by `clock`, of previewing `path` once per iteration;
// nothing, with the benchmark skipped, when a preview fails or (`lost` set)
// does not give every row.
std::optional<double> mean_preview_seconds(benchmark::State& bench, const fs::path& path, double (*clock)(),
                                           const char* lost = nullptr) {
  double total = 0;
  for (auto _ : bench) {
    const double start = clock();
    auto preview = read_boq_workbook(path);
    total += clock() - start;
    if (!preview) {
      bench.SkipWithError(preview.error().message.c_str());
      return std::nullopt;
    }
    if (lost && preview->rows.size() != kRows) {
      bench.SkipWithError(lost);
      return std::nullopt;
    }
    benchmark::DoNotOptimize(preview->rows.size());
  }
  bench.SetItemsProcessed(bench.iterations() * kRows);
  return total / static_cast<double>(bench.iterations());
}

void BM_BoqPreview(benchmark::State& bench) {
  const LargeWorkbook& wb = large_workbook();
  if (!wb.error.empty()) return bench.SkipWithError(wb.error.c_str());
  if (auto mean = mean_preview_seconds(bench, wb.path, process_cpu_seconds)) g_preview_cpu_seconds = *mean;
}
// Several previews, so that the mean is not that of a process's first alone,
// which also pays for the memory it asks the system for.
BENCHMARK(BM_BoqPreview)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// ---- the same book saved as .xls ----
// LibreOffice saves the large workbook as .xls once (the case is skipped
// where it is not installed; bench/setup.sh installs it), then that copy is
// previewed. The .xls parse runs in a child process, so its CPU time counts
// with the reader's; the counter compares it with the .xlsx preview above,
// whose time it should stay within 1.5 times of.

double cpu_seconds_with_children() {
  rusage children{};
  getrusage(RUSAGE_CHILDREN, &children);
  auto seconds = [](const timeval& t) { return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) * 1e-6; };
  return process_cpu_seconds() + seconds(children.ru_utime) + seconds(children.ru_stime);
}

std::string write_own_xls_copy(const fs::path& xlsx, const fs::path& xls);

struct LegacyCopy {
  fs::path dir = fs::temp_directory_path() / ("corvane-bench-xls-" + std::to_string(getpid()));
  fs::path path;
  std::string error;
  bool own = false;  // written here, LibreOffice being absent

  explicit LegacyCopy(const fs::path& xlsx) {
    fs::create_directories(dir);
    path = dir / (xlsx.stem().string() + ".xls");
    if (std::system("command -v soffice >/dev/null 2>&1") != 0) {
      own = true;
      error = write_own_xls_copy(xlsx, path);
      return;
    }
    const std::string cmd = "soffice -env:UserInstallation=file://" + dir.string() + "/profile --headless " +
                            "--convert-to xls --outdir '" + dir.string() + "' '" + xlsx.string() + "' >/dev/null 2>&1";
    if (std::system(cmd.c_str()) != 0 || !fs::exists(path)) error = "LibreOffice did not save the workbook as .xls";
  }
  ~LegacyCopy() {
    std::error_code ec;
    fs::remove_all(dir, ec);
  }
};

void BM_BoqPreviewXls(benchmark::State& bench) {
  const LargeWorkbook& wb = large_workbook();
  if (!wb.error.empty()) return bench.SkipWithError(wb.error.c_str());
  static const LegacyCopy copy(wb.path);
  if (!copy.error.empty()) return bench.SkipWithError(copy.error.c_str());
  const auto mean = mean_preview_seconds(bench, copy.path, cpu_seconds_with_children, "the .xls preview lost rows");
  if (!mean) return;
  bench.counters["cpu_ms"] = *mean * 1000;
  bench.counters["own_copy"] = copy.own;
  if (g_preview_cpu_seconds > 0) bench.counters["times_xlsx_preview"] = *mean / g_preview_cpu_seconds;
}
BENCHMARK(BM_BoqPreviewXls)->Unit(benchmark::kMillisecond);

// ---- the same book as a binary workbook ----

// BIFF12 records: type and length as little-endian base-128 numbers.
void put_varint(std::string& out, uint32_t v) {
  do {
    uint8_t b = v & 0x7F;
    v >>= 7;
    if (v) b |= 0x80;
    out.push_back(static_cast<char>(b));
  } while (v);
}
void put_u32(std::string& out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>(v >> (8 * i)));
}
void put_wide(std::string& out, std::string_view ascii) {
  put_u32(out, static_cast<uint32_t>(ascii.size()));
  for (char c : ascii) out.append({c, '\0'});
}
void put_record(std::string& out, uint32_t type, const std::string& body) {
  put_varint(out, type);
  put_varint(out, static_cast<uint32_t>(body.size()));
  out += body;
}

// The cells of the .xlsx, as read, written again as .xlsb: texts through
// shared strings, numbers as reals, formula cells with their results and
// tokens.
std::string write_xlsb_copy(const fs::path& xlsx, const fs::path& xlsb) {
  auto reader = WorkbookReader::open(xlsx);
  if (!reader) return reader.error().message;
  auto sheet = reader->read_sheet(0);
  if (!sheet) return sheet.error().message;
  std::map<std::string, uint32_t> index;
  std::vector<const std::string*> strings;
  std::string cells;
  put_record(cells, 129, "");
  put_record(cells, 145, "");
  const CellRange& v = sheet->values;
  for (uint32_t r = 0; r < v.height(); ++r) {
    std::string row;
    put_u32(row, v.first_row() + r);
    row.append(13, '\0');
    put_record(cells, 0, row);
    for (const auto* c = v.row_begin(r); c != v.row_end(r); ++c) {
      std::string body;
      put_u32(body, c->col);
      put_u32(body, 0);
      if (c->value.kind == CellKind::Text) {
        auto [it, added] = index.emplace(c->value.text, static_cast<uint32_t>(strings.size()));
        if (added) strings.push_back(&it->first);
        put_u32(body, it->second);
        put_record(cells, 7, body);
      } else {
        uint64_t bits;
        std::memcpy(&bits, &c->value.number, sizeof bits);
        put_u32(body, static_cast<uint32_t>(bits));
        put_u32(body, static_cast<uint32_t>(bits >> 32));
        const bool formula = sheet->formulas.at_sheet(c->row, c->col) != nullptr;
        if (formula) {
          // The book's one formula, ROUND(Dn*En,2), as parsed tokens.
          std::string tokens;
          for (uint16_t col : {3, 4}) {
            tokens.push_back('\x24');
            put_u32(tokens, c->row);
            tokens.append({static_cast<char>(col), static_cast<char>(0xC0)});
          }
          tokens += std::string("\x05\x1e\x02\x00\x21\x1b\x00", 7);
          body.append(2, '\0');
          put_u32(body, static_cast<uint32_t>(tokens.size()));
          body += tokens;
          put_u32(body, 0);
        }
        put_record(cells, formula ? 9 : 5, body);
      }
    }
  }
  put_record(cells, 146, "");
  put_record(cells, 130, "");
  std::string sst;
  for (const std::string* s : strings) {
    std::string item(1, '\0');
    put_wide(item, *s);
    put_record(sst, 19, item);
  }
  std::string book;
  std::string sheet_entry(8, '\0');
  put_wide(sheet_entry, "rId1");
  put_wide(sheet_entry, "Bill 1");
  put_record(book, 156, sheet_entry);
  const std::string rel = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";
  const std::string pkg = "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">";
  const std::vector<std::pair<const char*, std::string>> members = {
      {"_rels/.rels", pkg + "<Relationship Id=\"rId1\" Type=\"" + rel +
                          "/officeDocument\" Target=\"xl/workbook.bin\"/></Relationships>"},
      {"xl/_rels/workbook.bin.rels", pkg + "<Relationship Id=\"rId1\" Type=\"" + rel +
                                         "/worksheet\" Target=\"worksheets/sheet1.bin\"/><Relationship Id=\"rId2\" "
                                         "Type=\"" +
                                         rel + "/sharedStrings\" Target=\"sharedStrings.bin\"/></Relationships>"},
      {"xl/workbook.bin", book},
      {"xl/sharedStrings.bin", sst},
      {"xl/worksheets/sheet1.bin", cells}};
  int err = 0;
  zip_t* z = zip_open(xlsb.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &err);
  if (!z) return "cannot create the .xlsb copy";
  for (const auto& [name, text] : members) {
    zip_source_t* src = zip_source_buffer(z, text.data(), text.size(), 0);
    if (!src || zip_file_add(z, name, src, ZIP_FL_OVERWRITE) < 0) {
      zip_discard(z);
      return "cannot write the .xlsb copy";
    }
  }
  return zip_close(z) == 0 ? "" : "cannot write the .xlsb copy";
}

struct LargeBinaryWorkbook {
  fs::path path = fs::temp_directory_path() / ("corvane-bench-boq-" + std::to_string(getpid()) + ".xlsb");
  std::string error;
  LargeBinaryWorkbook() {
    error = large_workbook().error.empty() ? write_xlsb_copy(large_workbook().path, path) : large_workbook().error;
  }
  ~LargeBinaryWorkbook() {
    std::error_code ec;
    fs::remove(path, ec);
  }
};

// The preview of the .xlsb copy; `times_xlsx` is its CPU time over the
// .xlsx preview's, to stay within 1.5.
void BM_BoqPreviewXlsb(benchmark::State& bench) {
  static const LargeBinaryWorkbook wb;
  if (!wb.error.empty()) return bench.SkipWithError(wb.error.c_str());
  const auto mean = mean_preview_seconds(bench, wb.path, process_cpu_seconds, "the .xlsb copy previews other rows");
  if (mean && g_preview_cpu_seconds > 0) bench.counters["times_xlsx"] = *mean / g_preview_cpu_seconds;
}
BENCHMARK(BM_BoqPreviewXlsb)->Unit(benchmark::kMillisecond);

// ---- an .xls shared-string table of 2,000,000 strings ----
// The table is one SST record and the CONTINUE records after it, some
// strings split across two of them as spreadsheet programs split them. Its
// reading should grow with its size alone: the aim is well under a second
// for the open and the sheet's read, the parse in the child included.

constexpr uint32_t kSharedStrings = 2'000'000;

void put_u16(std::string& out, uint16_t v) { out.append({static_cast<char>(v), static_cast<char>(v >> 8)}); }
void put_biff(std::string& out, uint16_t type, const std::string& body) {
  put_u16(out, type);
  put_u16(out, static_cast<uint16_t>(body.size()));
  out += body;
}

std::string shared_strings_stream() {
  std::string bof;
  for (uint16_t w : {0x0600, 0x0005, 0x0DBB, 0x07CC, 0, 0, 6, 0}) put_u16(bof, w);
  std::string sheet_bof = bof;
  sheet_bof[2] = 0x10;
  // The SST record and its CONTINUE records, each at most 8,224 bytes.
  std::vector<std::string> parts(1);
  put_u32(parts[0], kSharedStrings);
  put_u32(parts[0], kSharedStrings);
  constexpr size_t kMaxBody = 8224;
  for (uint32_t i = 0; i < kSharedStrings; ++i) {
    const std::string text = "Item " + std::to_string(1000000 + i);
    if (parts.back().size() + 4 > kMaxBody) parts.emplace_back();
    put_u16(parts.back(), static_cast<uint16_t>(text.size()));
    parts.back().push_back('\0');
    for (size_t done = 0; done < text.size();) {
      if (parts.back().size() == kMaxBody) parts.emplace_back(1, '\0');  // the characters' flags again
      const size_t here = std::min(text.size() - done, kMaxBody - parts.back().size());
      parts.back().append(text, done, here);
      done += here;
    }
  }
  std::string globals;
  put_biff(globals, 0x0809, bof);
  std::string sheet_entry(4, '\0');
  sheet_entry += std::string("\0\0\x06\0Bill 1", 10);
  const size_t sheet_entry_at = globals.size() + 4;
  put_biff(globals, 0x0085, sheet_entry);
  for (size_t i = 0; i < parts.size(); ++i) put_biff(globals, i == 0 ? 0x00FC : 0x003C, parts[i]);
  put_biff(globals, 0x000A, "");
  const auto sheet_at = static_cast<uint32_t>(globals.size());
  for (int k = 0; k < 4; ++k) globals[sheet_entry_at + k] = static_cast<char>(sheet_at >> (8 * k));
  put_biff(globals, 0x0809, sheet_bof);
  // The first and the last string, so a short table shows.
  for (uint32_t index : {0u, kSharedStrings - 1}) {
    std::string cell;
    put_u16(cell, index == 0 ? 0 : 1), put_u16(cell, 0), put_u16(cell, 15);
    put_u32(cell, index);
    put_biff(globals, 0x00FD, cell);
  }
  put_biff(globals, 0x000A, "");
  return globals;
}

struct SharedStringsWorkbook {
  fs::path path = fs::temp_directory_path() / ("corvane-bench-sst-" + std::to_string(getpid()) + ".xls");
  SharedStringsWorkbook() {
    corvane::testing::CompoundFileWriter w;
    w.add_stream(corvane::testing::CompoundFileWriter::kRoot, "Workbook", shared_strings_stream());
    const std::string bytes = w.bytes();
    if (FILE* f = std::fopen(path.c_str(), "wb")) {
      std::fwrite(bytes.data(), 1, bytes.size(), f);
      std::fclose(f);
    }
  }
  ~SharedStringsWorkbook() {
    std::error_code ec;
    fs::remove(path, ec);
  }
};

void BM_XlsSharedStrings(benchmark::State& bench) {
  static const SharedStringsWorkbook wb;
  for (auto _ : bench) {
    auto reader = WorkbookReader::open(wb.path);
    if (!reader) return bench.SkipWithError(reader.error().message.c_str());
    auto sheet = reader->read_sheet(0);
    if (!sheet) return bench.SkipWithError(sheet.error().message.c_str());
    const CellValue* last = sheet->values.at_sheet(1, 0);
    if (!last || last->text != "Item " + std::to_string(1000000 + kSharedStrings - 1)) {
      return bench.SkipWithError("the last shared string was not read");
    }
  }
  bench.SetItemsProcessed(bench.iterations() * kSharedStrings);
}
BENCHMARK(BM_XlsSharedStrings)->UseRealTime()->Unit(benchmark::kMillisecond);

// ---- the same book as .xls and .ods, written here ----
// Where LibreOffice is not installed, the .xls copy is written from the
// cells as read: shared strings split over CONTINUE records, numbers, and
// the formulas with their results and tokens, marked with the RECALCID of a
// program that calculates. The .ods copy names a calculating program too.
// Both previews should stay within 1.5 times the .xlsx preview.

void put_biff_u16(std::string& out, uint16_t v) { out.append({static_cast<char>(v), static_cast<char>(v >> 8)}); }
void put_biff_record(std::string& out, uint16_t type, const std::string& body) {
  put_biff_u16(out, type);
  put_biff_u16(out, static_cast<uint16_t>(body.size()));
  out += body;
}
void put_f64(std::string& out, double d) {
  uint64_t bits;
  std::memcpy(&bits, &d, sizeof bits);
  put_u32(out, static_cast<uint32_t>(bits));
  put_u32(out, static_cast<uint32_t>(bits >> 32));
}

std::string write_own_xls_copy(const fs::path& xlsx, const fs::path& xls) {
  auto reader = WorkbookReader::open(xlsx);
  if (!reader) return reader.error().message;
  auto sheet = reader->read_sheet(0);
  if (!sheet) return sheet.error().message;
  const CellRange& v = sheet->values;
  std::map<std::string, uint32_t> index;
  std::vector<const std::string*> strings;
  std::string cells;
  for (uint32_t r = 0; r < v.height(); ++r) {
    for (const auto* c = v.row_begin(r); c != v.row_end(r); ++c) {
      std::string body;
      put_biff_u16(body, static_cast<uint16_t>(c->row)), put_biff_u16(body, static_cast<uint16_t>(c->col));
      put_biff_u16(body, 15);
      if (c->value.kind == CellKind::Text) {
        auto [it, added] = index.emplace(c->value.text, static_cast<uint32_t>(strings.size()));
        if (added) strings.push_back(&it->first);
        put_u32(body, it->second);
        put_biff_record(cells, 0x00FD, body);
        continue;
      }
      put_f64(body, c->value.kind == CellKind::Int ? static_cast<double>(c->value.integer) : c->value.number);
      if (!sheet->formulas.at_sheet(c->row, c->col)) {
        put_biff_record(cells, 0x0203, body);
        continue;
      }
      // ROUND(Dn*En,2): two relative references, a product, 2, the call.
      std::string tokens;
      for (uint16_t col : {3, 4}) {
        tokens.push_back('\x24');
        put_biff_u16(tokens, static_cast<uint16_t>(c->row));
        put_biff_u16(tokens, static_cast<uint16_t>(col | 0xC000));
      }
      tokens += std::string("\x05\x1e\x02\x00\x21\x1b\x00", 7);
      put_biff_u16(body, 0), put_u32(body, 0), put_biff_u16(body, static_cast<uint16_t>(tokens.size()));
      put_biff_record(cells, 0x0006, body + tokens);
    }
  }
  // The shared strings, in records of at most 8,224 bytes; a text split
  // between two goes on after its flags.
  std::vector<std::string> parts(1);
  put_u32(parts[0], static_cast<uint32_t>(strings.size()));
  put_u32(parts[0], static_cast<uint32_t>(strings.size()));
  constexpr size_t kMaxBody = 8224;
  for (const std::string* text : strings) {
    if (parts.back().size() + 4 > kMaxBody) parts.emplace_back();
    put_biff_u16(parts.back(), static_cast<uint16_t>(text->size()));
    parts.back().push_back('\0');
    for (size_t done = 0; done < text->size();) {
      if (parts.back().size() == kMaxBody) parts.emplace_back(1, '\0');
      const size_t here = std::min(text->size() - done, kMaxBody - parts.back().size());
      parts.back().append(*text, done, here);
      done += here;
    }
  }
  std::string bof;
  for (uint16_t w : {0x0600, 0x0005, 0x0DBB, 0x07CC, 0, 0, 6, 0}) put_biff_u16(bof, w);
  std::string sheet_bof = bof;
  sheet_bof[2] = 0x10;
  std::string stream;
  put_biff_record(stream, 0x0809, bof);
  put_biff_record(stream, 0x01C1, std::string("\xC1\x01\x00\x00\x35\xEA\x02\x00", 8));  // RECALCID
  std::string sheet_entry(4, '\0');
  sheet_entry += std::string("\0\0\x06\0Bill 1", 10);
  const size_t sheet_entry_at = stream.size() + 4;
  put_biff_record(stream, 0x0085, sheet_entry);
  for (size_t i = 0; i < parts.size(); ++i) put_biff_record(stream, i == 0 ? 0x00FC : 0x003C, parts[i]);
  put_biff_record(stream, 0x000A, "");
  const auto sheet_at = static_cast<uint32_t>(stream.size());
  for (int k = 0; k < 4; ++k) stream[sheet_entry_at + k] = static_cast<char>(sheet_at >> (8 * k));
  put_biff_record(stream, 0x0809, sheet_bof);
  stream += cells;
  put_biff_record(stream, 0x000A, "");
  corvane::testing::CompoundFileWriter w;
  w.add_stream(corvane::testing::CompoundFileWriter::kRoot, "Workbook", stream);
  const std::string bytes = w.bytes();
  FILE* f = std::fopen(xls.c_str(), "wb");
  if (!f) return "cannot write the .xls copy";
  std::fwrite(bytes.data(), 1, bytes.size(), f);
  std::fclose(f);
  return "";
}

std::string xml_escaped(std::string_view s) {
  std::string out;
  for (char c : s) {
    if (c == '&')
      out += "&amp;";
    else if (c == '<')
      out += "&lt;";
    else if (c == '"')
      out += "&quot;";
    else
      out.push_back(c);
  }
  return out;
}

std::string write_ods_copy(const fs::path& xlsx, const fs::path& ods) {
  auto reader = WorkbookReader::open(xlsx);
  if (!reader) return reader.error().message;
  auto sheet = reader->read_sheet(0);
  if (!sheet) return sheet.error().message;
  const CellRange& v = sheet->values;
  std::string content =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?><office:document-content "
      "xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\" "
      "xmlns:table=\"urn:oasis:names:tc:opendocument:xmlns:table:1.0\" "
      "xmlns:text=\"urn:oasis:names:tc:opendocument:xmlns:text:1.0\" "
      "xmlns:calcext=\"urn:org:documentfoundation:names:experimental:calc:xmlns:calcext:1.0\" "
      "xmlns:of=\"urn:oasis:names:tc:opendocument:xmlns:of:1.2\" office:version=\"1.3\">"
      "<office:body><office:spreadsheet><table:table table:name=\"Bill 1\">";
  uint32_t next_row = 0;
  char number[40];
  for (uint32_t r = 0; r < v.height(); ++r) {
    const uint32_t row = v.first_row() + r;
    if (row > next_row) {
      content += "<table:table-row table:number-rows-repeated=\"" + std::to_string(row - next_row) +
                 "\"><table:table-cell/></table:table-row>";
    }
    next_row = row + 1;
    content += "<table:table-row>";
    uint32_t next_col = 0;
    for (const auto* c = v.row_begin(r); c != v.row_end(r); ++c) {
      if (c->col > next_col) {
        content += "<table:table-cell table:number-columns-repeated=\"" + std::to_string(c->col - next_col) + "\"/>";
      }
      next_col = c->col + 1;
      if (c->value.kind == CellKind::Text) {
        content += "<table:table-cell office:value-type=\"string\" calcext:value-type=\"string\"><text:p>" +
                   xml_escaped(c->value.text) + "</text:p></table:table-cell>";
        continue;
      }
      std::snprintf(number, sizeof number, "%.17g",
                    c->value.kind == CellKind::Int ? static_cast<double>(c->value.integer) : c->value.number);
      const std::string n = std::to_string(c->row + 1);
      const std::string formula =
          sheet->formulas.at_sheet(c->row, c->col) ? " table:formula=\"of:=ROUND([.D" + n + "]*[.E" + n + "];2)\"" : "";
      content += "<table:table-cell" + formula + " office:value-type=\"float\" office:value=\"" + number +
                 "\" calcext:value-type=\"float\"><text:p>" + number + "</text:p></table:table-cell>";
    }
    content += "</table:table-row>";
  }
  content += "</table:table></office:spreadsheet></office:body></office:document-content>";
  const std::vector<std::pair<const char*, std::string>> members = {
      {"mimetype", "application/vnd.oasis.opendocument.spreadsheet"},
      {"meta.xml",
       "<?xml version=\"1.0\" encoding=\"UTF-8\"?><office:document-meta "
       "xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\" "
       "xmlns:meta=\"urn:oasis:names:tc:opendocument:xmlns:meta:1.0\"><office:meta>"
       "<meta:generator>LibreOffice/7.4.7.2$Linux_X86_64</meta:generator></office:meta></office:document-meta>"},
      {"content.xml", content}};
  int err = 0;
  zip_t* z = zip_open(ods.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &err);
  if (!z) return "cannot create the .ods copy";
  for (const auto& [name, text] : members) {
    zip_source_t* src = zip_source_buffer(z, text.data(), text.size(), 0);
    if (!src || zip_file_add(z, name, src, ZIP_FL_OVERWRITE) < 0) {
      zip_discard(z);
      return "cannot write the .ods copy";
    }
  }
  return zip_close(z) == 0 ? "" : "cannot write the .ods copy";
}

struct OdsCopy {
  fs::path path = fs::temp_directory_path() / ("corvane-bench-boq-" + std::to_string(getpid()) + ".ods");
  std::string error;
  OdsCopy() {
    error = large_workbook().error.empty() ? write_ods_copy(large_workbook().path, path) : large_workbook().error;
  }
  ~OdsCopy() {
    std::error_code ec;
    fs::remove(path, ec);
  }
};

// The preview of the .ods copy; `times_xlsx` is its CPU time over the
// .xlsx preview's, to stay within 1.5.
void BM_BoqPreviewOds(benchmark::State& bench) {
  static const OdsCopy wb;
  if (!wb.error.empty()) return bench.SkipWithError(wb.error.c_str());
  const auto mean = mean_preview_seconds(bench, wb.path, process_cpu_seconds, "the .ods copy previews other rows");
  if (mean && g_preview_cpu_seconds > 0) bench.counters["times_xlsx"] = *mean / g_preview_cpu_seconds;
}
BENCHMARK(BM_BoqPreviewOds)->Unit(benchmark::kMillisecond);

// The .xlsx as a program that calculates saves it: the same parts without
// the request to calculate on opening, so its stored results are read as
// they stand. `times_xlsx` is its CPU time over the preview of the book as
// written, whose results are all computed again.
std::string write_calculated_copy(const fs::path& xlsx, const fs::path& out) {
  int err = 0;
  zip_t* in = zip_open(xlsx.c_str(), ZIP_RDONLY, &err);
  if (!in) return "cannot open the workbook";
  std::vector<std::pair<std::string, std::string>> members;
  for (zip_int64_t i = 0; i < zip_get_num_entries(in, 0); ++i) {
    zip_stat_t st;
    zip_stat_index(in, static_cast<zip_uint64_t>(i), 0, &st);
    std::string data(st.size, '\0');
    zip_file_t* f = zip_fopen_index(in, static_cast<zip_uint64_t>(i), 0);
    zip_fread(f, data.data(), st.size);
    zip_fclose(f);
    if (std::string_view(st.name) == "xl/workbook.xml") {
      for (const char* flag : {" fullCalcOnLoad=\"1\""}) {
        if (auto at = data.find(flag); at != std::string::npos) data.erase(at, std::strlen(flag));
      }
    }
    members.emplace_back(st.name, std::move(data));
  }
  zip_close(in);
  zip_t* z = zip_open(out.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &err);
  if (!z) return "cannot create the copy";
  for (const auto& [name, text] : members) {
    zip_source_t* src = zip_source_buffer(z, text.data(), text.size(), 0);
    if (!src || zip_file_add(z, name.c_str(), src, ZIP_FL_OVERWRITE) < 0) {
      zip_discard(z);
      return "cannot write the copy";
    }
  }
  return zip_close(z) == 0 ? "" : "cannot write the copy";
}

struct CalculatedCopy {
  fs::path path = fs::temp_directory_path() / ("corvane-bench-calculated-" + std::to_string(getpid()) + ".xlsx");
  std::string error;
  CalculatedCopy() {
    error =
        large_workbook().error.empty() ? write_calculated_copy(large_workbook().path, path) : large_workbook().error;
  }
  ~CalculatedCopy() {
    std::error_code ec;
    fs::remove(path, ec);
  }
};

void BM_BoqPreviewCalculated(benchmark::State& bench) {
  static const CalculatedCopy wb;
  if (!wb.error.empty()) return bench.SkipWithError(wb.error.c_str());
  const auto mean = mean_preview_seconds(bench, wb.path, process_cpu_seconds, "the copy previews other rows");
  if (mean && g_preview_cpu_seconds > 0) bench.counters["times_xlsx"] = *mean / g_preview_cpu_seconds;
}
BENCHMARK(BM_BoqPreviewCalculated)->Unit(benchmark::kMillisecond);

// openpyxl in read-only mode reading every value of every sheet, timed inside
// Python so the interpreter's start is not counted against it: wall time
// (the benchmark's time) and CPU time (for the comparison).
const char kOpenpyxlScript[] =
    "import sys, time\n"
    "import openpyxl\n"
    "t = time.perf_counter()\n"
    "c = time.process_time()\n"
    "wb = openpyxl.load_workbook(sys.argv[1], read_only=True)\n"
    "n = 0\n"
    "for ws in wb.worksheets:\n"
    "    for row in ws.iter_rows(values_only=True):\n"
    "        n += len(row)\n"
    "wb.close()\n"
    "print(time.perf_counter() - t, time.process_time() - c, n)\n";

void BM_OpenpyxlReadOnly(benchmark::State& bench) {
  const LargeWorkbook& wb = large_workbook();
  if (!wb.error.empty()) return bench.SkipWithError(wb.error.c_str());
  const char* python = "/usr/bin/python3";
  if (std::system((std::string(python) + " -c 'import openpyxl' >/dev/null 2>&1").c_str()) != 0) {
    return bench.SkipWithError("python3 with openpyxl is not installed (run bench/setup.sh)");
  }
  const fs::path script = fs::temp_directory_path() / ("corvane-bench-openpyxl-" + std::to_string(getpid()) + ".py");
  if (FILE* f = std::fopen(script.c_str(), "w")) {
    std::fputs(kOpenpyxlScript, f);
    std::fclose(f);
  }
  double total = 0;
  for (auto _ : bench) {
    FILE* p = ::popen((std::string(python) + " " + script.string() + " " + wb.path.string()).c_str(), "r");
    double seconds = 0, cpu = 0;
    long cells = 0;
    if (!p || std::fscanf(p, "%lf %lf %ld", &seconds, &cpu, &cells) != 3) {
      if (p) ::pclose(p);
      return bench.SkipWithError("openpyxl did not read the workbook");
    }
    ::pclose(p);
    bench.SetIterationTime(seconds);
    total += cpu;
  }
  std::error_code ec;
  fs::remove(script, ec);
  const double mean_cpu = total / static_cast<double>(bench.iterations());
  bench.counters["openpyxl_cpu_ms"] = mean_cpu * 1000;
  if (g_preview_cpu_seconds > 0) {
    bench.counters["preview_cpu_ms"] = g_preview_cpu_seconds * 1000;
    bench.counters["preview_times_faster"] = mean_cpu / g_preview_cpu_seconds;
  }
  bench.SetItemsProcessed(bench.iterations() * kRows);
}
BENCHMARK(BM_OpenpyxlReadOnly)->UseManualTime()->Iterations(2)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
