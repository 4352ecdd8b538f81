// Legacy binary workbooks (.xls, .xla) through FreeXL. FreeXL parses the
// whole file when it is opened and gives dates as ISO texts; it reads no
// formulas, so these sheets come without a formula rectangle.
//
// FreeXL is not memory-safe against crafted files, so it runs in a child
// process (util/sandbox.h) that reads every sheet at once and sends back a
// compact encoding of what the reader needs; a crash, a runaway allocation or
// an endless loop in the child ends only the child.
#include <freexl.h>
#include <unistd.h>

#include <cstring>

#include "import/workbook_backends.h"
#include "util/text.h"
#include "util/user_file.h"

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
    default: return "the file is damaged or not a readable workbook";
  }
}

std::string valid_utf8(const char* s) {
  std::string v = s ? s : "";
  return is_valid_utf8(v) ? v : repair_utf8(v);
}

// The encoded workbook the child may answer: with the cells of one sheet
// built from it, the parent stays within the reader's memory cap.
constexpr size_t kMaxXlsAnswerBytes = 128u << 20;

// ---- the encoding between child and parent ----
// Varints for counts and coordinates, 8 raw bytes for a double, texts as a
// length and their bytes. Layout:
//   ok:u8 (0: error text follows and nothing else)
//   date1904:u8 sheets:var names:text…
//   per sheet: ok:u8 (0: error text) | cells:var (row:var col:var kind:u8 payload)…

void put_var(std::string& out, uint64_t v) {
  while (v >= 0x80) {
    out.push_back(static_cast<char>(v | 0x80));
    v >>= 7;
  }
  out.push_back(static_cast<char>(v));
}

void put_text(std::string& out, std::string_view s) {
  put_var(out, s.size());
  out.append(s);
}

struct Decoder {
  std::string_view in;
  bool failed = false;

  uint64_t var() {
    uint64_t v = 0;
    for (int shift = 0; shift < 64; shift += 7) {
      if (in.empty()) break;
      auto b = static_cast<uint8_t>(in.front());
      in.remove_prefix(1);
      v |= uint64_t{b & 0x7Fu} << shift;
      if (!(b & 0x80)) return v;
    }
    failed = true;
    return 0;
  }
  uint8_t byte() {
    if (in.empty()) {
      failed = true;
      return 0;
    }
    auto b = static_cast<uint8_t>(in.front());
    in.remove_prefix(1);
    return b;
  }
  std::string text() {
    uint64_t n = var();
    if (failed || n > in.size()) {
      failed = true;
      return {};
    }
    std::string s(in.substr(0, n));
    in.remove_prefix(n);
    return s;
  }
  double number() {
    double d = 0;
    if (in.size() < sizeof d) {
      failed = true;
      return 0;
    }
    std::memcpy(&d, in.data(), sizeof d);
    in.remove_prefix(sizeof d);
    return d;
  }
};

void encode_sheet(const void* handle, unsigned short index, std::string& out) {
  auto fail = [&](std::string_view why) {
    out.push_back(0);
    put_text(out, why);
  };
  int rc = freexl_select_active_worksheet(handle, index);
  if (rc != FREEXL_OK) return fail(freexl_error_text(rc));
  unsigned int rows = 0;
  unsigned short cols = 0;
  rc = freexl_worksheet_dimensions(handle, &rows, &cols);
  if (rc != FREEXL_OK) return fail(freexl_error_text(rc));
  // The dimensions are counts taken from the file's DIMENSIONS record.
  const uint64_t row_count = std::min<uint64_t>(rows, uint64_t{kMaxSheetRow} + 1);
  const uint64_t col_count = std::min<uint64_t>(cols, uint64_t{kMaxSheetCol} + 1);
  std::string cells;
  uint64_t count = 0;
  for (uint64_t r = 0; r < row_count; ++r) {
    for (uint64_t c = 0; c < col_count; ++c) {
      FreeXL_CellValue v;
      if (freexl_get_cell_value(handle, static_cast<unsigned int>(r), static_cast<unsigned short>(c), &v) !=
          FREEXL_OK) {
        continue;
      }
      CellKind kind;
      switch (v.type) {
        case FREEXL_CELL_INT: kind = CellKind::Int; break;
        case FREEXL_CELL_DOUBLE: kind = CellKind::Float; break;
        case FREEXL_CELL_TEXT:
        case FREEXL_CELL_SST_TEXT: kind = CellKind::Text; break;
        case FREEXL_CELL_DATE:
        case FREEXL_CELL_DATETIME:
        case FREEXL_CELL_TIME: kind = CellKind::DateTimeIso; break;
        default: continue;
      }
      if (++count > kMaxCellsPerSheet) return fail("the sheet holds more cells than can be read");
      put_var(cells, r);
      put_var(cells, c);
      cells.push_back(static_cast<char>(kind));
      if (kind == CellKind::Int) {
        put_var(cells, static_cast<uint64_t>(static_cast<int64_t>(v.value.int_value)));
      } else if (kind == CellKind::Float) {
        char raw[sizeof(double)];
        std::memcpy(raw, &v.value.double_value, sizeof raw);
        cells.append(raw, sizeof raw);
      } else {
        put_text(cells, valid_utf8(v.value.text_value));
      }
    }
  }
  out.push_back(1);
  put_var(out, count);
  out += cells;
}

// Runs in the child: the whole workbook, encoded.
std::string read_in_child(const std::string& file) {
  std::string out;
  auto fail = [&](const std::string& why) {
    out.assign(1, '\0');
    put_text(out, why);
    return out;
  };
  const void* handle = nullptr;
  int rc = freexl_open(file.c_str(), &handle);
  if (rc != FREEXL_OK) return fail(freexl_error_text(rc));
  unsigned int info = 0;
  if (freexl_get_info(handle, FREEXL_BIFF_PASSWORD, &info) == FREEXL_OK && info == FREEXL_BIFF_OBFUSCATED) {
    return fail("the workbook is password-protected; remove the password first");
  }
  bool date1904 = false;
  if (freexl_get_info(handle, FREEXL_BIFF_DATEMODE, &info) == FREEXL_OK) date1904 = info == FREEXL_BIFF_DATEMODE_1904;
  unsigned int count = 0;
  rc = freexl_get_info(handle, FREEXL_BIFF_SHEET_COUNT, &count);
  if (rc != FREEXL_OK) return fail(freexl_error_text(rc));
  count = std::min(count, 0x10000u);
  std::string names;
  for (unsigned int i = 0; i < count; ++i) {
    const char* name = nullptr;
    rc = freexl_get_worksheet_name(handle, static_cast<unsigned short>(i), &name);
    if (rc != FREEXL_OK) return fail(freexl_error_text(rc));
    put_text(names, valid_utf8(name));
  }
  out.push_back(1);
  out.push_back(date1904 ? 1 : 0);
  put_var(out, count);
  out += names;
  for (unsigned int i = 0; i < count; ++i) {
    encode_sheet(handle, static_cast<unsigned short>(i), out);
    // The parent holds the answer while it builds each sheet's cells.
    if (out.size() > kMaxXlsAnswerBytes) return fail(kTooLarge);
  }
  // The process ends right after; FreeXL's memory goes with it.
  return out;
}

struct XlsBackend final : WorkbookReader::Backend {
  std::string bytes;                     // the child's answer
  std::vector<std::string_view> sheets;  // each sheet's part of it

  Result<SheetData> read_sheet(size_t index) override {
    Decoder d{sheets[index]};
    if (d.byte() == 0) {
      std::string why = d.text();
      return CommandError::invalid(d.failed ? std::string(kDamagedWorkbook) : why);
    }
    uint64_t count = d.var();
    if (d.failed || count > kMaxCellsPerSheet) return CommandError::invalid(kDamagedWorkbook);
    std::vector<CellRange::Placed> cells;
    HeldBytes held(bytes.size());
    for (uint64_t i = 0; i < count && !d.failed; ++i) {
      uint64_t row = d.var(), col = d.var();
      auto kind = static_cast<CellKind>(d.byte());
      CellValue value;
      value.kind = kind;
      if (kind == CellKind::Int) {
        value.integer = static_cast<int64_t>(d.var());
      } else if (kind == CellKind::Float) {
        value.number = d.number();
      } else if (kind == CellKind::Text || kind == CellKind::DateTimeIso) {
        value.text = d.text();
      } else {
        d.failed = true;
      }
      if (row > kMaxSheetRow || col > kMaxSheetCol) d.failed = true;
      if (!held.room_for_one_more(cells) || !held.add_text(value.text)) return CommandError::invalid(kTooLarge);
      cells.push_back({static_cast<uint32_t>(row), static_cast<uint32_t>(col), std::move(value)});
    }
    if (d.failed) return CommandError::invalid(kDamagedWorkbook);
    return SheetData{CellRange(std::move(cells)), FormulaRange()};
  }
};

// Where each sheet's part of the answer begins, walked without decoding cells.
bool index_sheets(XlsBackend& b, Decoder& d, uint64_t count) {
  for (uint64_t i = 0; i < count; ++i) {
    const char* start = d.in.data();
    if (d.byte() == 0) {
      d.text();
    } else {
      uint64_t cells = d.var();
      for (uint64_t k = 0; k < cells && !d.failed; ++k) {
        d.var(), d.var();
        auto kind = static_cast<CellKind>(d.byte());
        if (kind == CellKind::Int)
          d.var();
        else if (kind == CellKind::Float)
          d.number();
        else
          d.text();
      }
    }
    if (d.failed) return false;
    b.sheets.emplace_back(start, static_cast<size_t>(d.in.data() - start));
  }
  return true;
}

}  // namespace

XlsSandboxSettings& xls_sandbox_settings() {
  static XlsSandboxSettings settings;
  return settings;
}

BackendResult open_xls_backend(const std::filesystem::path& path) {
  // Opened and checked here, so the child reads exactly this regular file.
  std::string why;
  int fd = open_user_file(path, why);
  if (fd < 0) {
    return CommandError::invalid(why == kNotRegularFile ? "cannot open the file: " + why
                                                        : freexl_error_text(FREEXL_FILE_NOT_FOUND));
  }
  const std::string file = "/proc/self/fd/" + std::to_string(fd);
  const XlsSandboxSettings& settings = xls_sandbox_settings();
  SandboxOutcome outcome = run_sandboxed(
      [&] {
        if (settings.in_child) settings.in_child();
        return read_in_child(file);
      },
      settings.limits);
  ::close(fd);
  if (outcome.end == SandboxEnd::CouldNotStart) {
    return CommandError::invalid("the workbook could not be read (" + outcome.bytes + ")");
  }
  if (outcome.end != SandboxEnd::Finished) return CommandError::invalid(kDamagedWorkbook);

  auto backend = std::make_unique<XlsBackend>();
  backend->bytes = std::move(outcome.bytes);
  Decoder d{backend->bytes};
  if (d.byte() == 0) {
    std::string text = d.text();
    return CommandError::invalid(d.failed ? std::string(kDamagedWorkbook) : text);
  }
  backend->date1904 = d.byte() != 0;
  uint64_t count = d.var();
  if (d.failed || count > 0x10000) return CommandError::invalid(kDamagedWorkbook);
  for (uint64_t i = 0; i < count && !d.failed; ++i) backend->names.push_back(d.text());
  if (d.failed || !index_sheets(*backend, d, count)) return CommandError::invalid(kDamagedWorkbook);
  return BackendResult(std::unique_ptr<WorkbookReader::Backend>(std::move(backend)));
}

}  // namespace corvane
