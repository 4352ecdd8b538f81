// Reading a large BoQ workbook: 50,000 item rows written once through the
// workbook helpers, then opened and read as cells, as row texts and as an
// import preview.
#include <benchmark/benchmark.h>

#include <unistd.h>
#include <filesystem>
#include <set>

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

void BM_BoqPreview(benchmark::State& bench) {
  const LargeWorkbook& wb = large_workbook();
  if (!wb.error.empty()) return bench.SkipWithError(wb.error.c_str());
  for (auto _ : bench) {
    auto preview = read_boq_workbook(wb.path);
    if (!preview) return bench.SkipWithError(preview.error().message.c_str());
    benchmark::DoNotOptimize(preview->rows.size());
  }
  bench.SetItemsProcessed(bench.iterations() * kRows);
}
BENCHMARK(BM_BoqPreview)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
