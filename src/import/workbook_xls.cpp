// Legacy binary workbooks (.xls, .xla) through FreeXL. FreeXL parses the
// whole file when it is opened and gives dates as ISO texts; it reads no
// formulas, so these sheets come without a formula rectangle.
#include <freexl.h>

#include "import/workbook_backends.h"
#include "util/text.h"

namespace corvane {
namespace {

std::string freexl_error_text(int code) {
  switch (code) {
    case FREEXL_FILE_NOT_FOUND: return "cannot open the file: it does not exist or cannot be read";
    case FREEXL_INSUFFICIENT_MEMORY: return "not enough memory to read the workbook";
    case FREEXL_INVALID_CFBF_HEADER:
    case FREEXL_CFBF_INVALID_SIGNATURE: return "the file is not an Excel 97-2003 workbook";
    case FREEXL_BIFF_WORKBOOK_NOT_FOUND: return "the file holds no workbook stream";
    case FREEXL_UNSUPPORTED_CHARSET:
    case FREEXL_INVALID_CHARACTER: return "the workbook's character set cannot be read";
    case FREEXL_CRAFTED_FILE: return "the file is damaged beyond reading";
    default: return "the file is damaged or not a readable workbook (FreeXL error " + std::to_string(code) + ")";
  }
}

std::string valid_utf8(const char* s) {
  std::string v = s ? s : "";
  return is_valid_utf8(v) ? v : repair_utf8(v);
}

struct XlsBackend final : WorkbookReader::Backend {
  const void* handle = nullptr;
  ~XlsBackend() override {
    if (handle) freexl_close(handle);
  }

  Result<SheetData> read_sheet(size_t index) override {
    if (index > 0xFFFF) return CommandError::invalid("no such sheet");
    int rc = freexl_select_active_worksheet(handle, static_cast<unsigned short>(index));
    if (rc != FREEXL_OK) return CommandError::invalid(freexl_error_text(rc));
    unsigned int rows = 0;
    unsigned short cols = 0;
    rc = freexl_worksheet_dimensions(handle, &rows, &cols);
    if (rc != FREEXL_OK) return CommandError::invalid(freexl_error_text(rc));
    // The dimensions are counts taken from the file's DIMENSIONS record.
    std::vector<CellRange::Placed> cells;
    const uint64_t row_count = std::min<uint64_t>(rows, uint64_t{kMaxSheetRow} + 1);
    const uint64_t col_count = std::min<uint64_t>(cols, uint64_t{kMaxSheetCol} + 1);
    for (uint64_t r = 0; r < row_count; ++r) {
      for (uint64_t c = 0; c < col_count; ++c) {
        FreeXL_CellValue v;
        if (freexl_get_cell_value(handle, static_cast<unsigned int>(r), static_cast<unsigned short>(c), &v) !=
            FREEXL_OK) {
          continue;
        }
        CellValue value;
        switch (v.type) {
          case FREEXL_CELL_INT:
            value.kind = CellKind::Int;
            value.integer = v.value.int_value;
            break;
          case FREEXL_CELL_DOUBLE: value = CellValue::of_number(v.value.double_value); break;
          case FREEXL_CELL_TEXT:
          case FREEXL_CELL_SST_TEXT: value = CellValue::of_text(valid_utf8(v.value.text_value)); break;
          case FREEXL_CELL_DATE:
          case FREEXL_CELL_DATETIME:
          case FREEXL_CELL_TIME:
            value.kind = CellKind::DateTimeIso;
            value.text = valid_utf8(v.value.text_value);
            break;
          default: continue;
        }
        cells.push_back({static_cast<uint32_t>(r), static_cast<uint32_t>(c), std::move(value)});
        if (cells.size() > kMaxCellsPerSheet) {
          return CommandError::invalid("the sheet holds more cells than can be read");
        }
      }
    }
    return SheetData{CellRange(std::move(cells)), FormulaRange()};
  }
};

}  // namespace

BackendResult open_xls_backend(const std::filesystem::path& path) {
  auto backend = std::make_unique<XlsBackend>();
  int rc = freexl_open(path.c_str(), &backend->handle);
  if (rc != FREEXL_OK) return CommandError::invalid(freexl_error_text(rc));
  unsigned int info = 0;
  if (freexl_get_info(backend->handle, FREEXL_BIFF_PASSWORD, &info) == FREEXL_OK && info == FREEXL_BIFF_OBFUSCATED) {
    return CommandError::invalid("the workbook is password-protected; remove the password first");
  }
  if (freexl_get_info(backend->handle, FREEXL_BIFF_DATEMODE, &info) == FREEXL_OK) {
    backend->date1904 = info == FREEXL_BIFF_DATEMODE_1904;
  }
  unsigned int count = 0;
  rc = freexl_get_info(backend->handle, FREEXL_BIFF_SHEET_COUNT, &count);
  if (rc != FREEXL_OK) return CommandError::invalid(freexl_error_text(rc));
  for (unsigned int i = 0; i < count && i <= 0xFFFF; ++i) {
    const char* name = nullptr;
    rc = freexl_get_worksheet_name(backend->handle, static_cast<unsigned short>(i), &name);
    if (rc != FREEXL_OK) return CommandError::invalid(freexl_error_text(rc));
    backend->names.push_back(valid_utf8(name));
  }
  return BackendResult(std::unique_ptr<WorkbookReader::Backend>(std::move(backend)));
}

}  // namespace corvane
