// Inside the workbook reader: one backend per file format and the limits and
// conversions they share. Not for use outside src/import.
#pragma once

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "import/workbook_reader.h"
#include "import/xml_stream.h"
#include "import/zip_members.h"
#include "util/sandbox.h"
#include "util/text.h"

namespace corvane {

// The sheet limits of the formats; a cell beyond them is a damaged file.
inline constexpr uint32_t kMaxSheetRow = 1048575;
inline constexpr uint32_t kMaxSheetCol = 16383;
// Cells held for one sheet, so a small file cannot expand into gigabytes
// through repeat counts or far-flung references.
inline constexpr size_t kMaxCellsPerSheet = 5'000'000;
// Files larger than this are not read at all.
inline constexpr uint64_t kMaxWorkbookFileBytes = 512ull << 20;
// What the cells of one sheet and the workbook's shared strings may hold in
// memory, counted as allocated, so that with the reading buffers no workbook
// takes more than about 512 MiB.
inline constexpr uint64_t kMaxHeldBytes = 320ull << 20;
// No sheet takes longer than this to read, and no sheet is begun after this
// time from opening the workbook.
inline constexpr std::chrono::seconds kMaxSheetReadTime{60};
inline constexpr std::chrono::seconds kMaxWorkbookReadTime{60};
inline constexpr char kTooLarge[] = "the workbook holds more cells and text than can be read (over 320 MiB)";

// Which of the bounds above a reading passed. Past one the file is not
// damaged but too large, and the whole import is refused, not the sheet
// skipped.
enum class ReadBound : uint8_t { None, Held, Cells, Time };

// Counts what a sheet being read holds, against kMaxHeldBytes and the
// reading time, and remembers the first of them passed.
class HeldBytes {
 public:
  static constexpr uint64_t kAllocationOverhead = 16;
  explicit HeldBytes(uint64_t already = 0)
      : used_(already), deadline_(std::chrono::steady_clock::now() + kMaxSheetReadTime) {}
  uint64_t used() const { return used_; }
  ReadBound passed() const { return passed_; }
  // A text's bytes beyond what its string holds inline.
  bool add_text(const std::string& s) { return add(s.size() >= 16 ? s.capacity() + 1 + kAllocationOverhead : 0); }
  bool add(uint64_t n) {
    used_ += n;
    return used_ <= kMaxHeldBytes || pass(ReadBound::Held);
  }
  // Whether `cells` held for the sheet stay within kMaxCellsPerSheet.
  bool cells_within(uint64_t cells) { return cells <= kMaxCellsPerSheet || pass(ReadBound::Cells); }
  // Before a push that makes the vector grow: its new block is counted, and
  // while the elements move the old block is held too.
  template <class V>
  bool room_for_one_more(const V& v) {
    if (v.size() < v.capacity()) return true;
    const uint64_t old_block = v.capacity() * sizeof(typename V::value_type);
    const uint64_t grown = std::max<uint64_t>(v.capacity() * 2, 16) * sizeof(typename V::value_type);
    if (used_ + grown > kMaxHeldBytes) return pass(ReadBound::Held);
    add(grown - old_block);
    // Checking the clock on growth only keeps it off the per-cell path.
    return in_time();
  }
  // Room made at once for about as many elements as a part of `part_bytes`
  // holds, at `bytes_per_element` bytes of XML each, within the budget.
  template <class V>
  void reserve_for(V& v, uint64_t part_bytes, uint64_t bytes_per_element) {
    const uint64_t left = used_ < kMaxHeldBytes ? kMaxHeldBytes - used_ : 0;
    const uint64_t n = std::min(
        {part_bytes / bytes_per_element, uint64_t{kMaxCellsPerSheet}, left / 2 / sizeof(typename V::value_type)});
    v.reserve(n);
    add(v.capacity() * sizeof(typename V::value_type));
  }
  bool in_time() { return std::chrono::steady_clock::now() < deadline_ || pass(ReadBound::Time); }

 private:
  bool pass(ReadBound bound) {
    if (passed_ == ReadBound::None) passed_ = bound;
    return false;
  }
  uint64_t used_;
  std::chrono::steady_clock::time_point deadline_;
  ReadBound passed_ = ReadBound::None;
};

// The reader's whole text when a parsing library crashed or ran over its
// limits: nothing more can be said about such a file, and no format prefix.
inline constexpr char kDamagedWorkbook[] = "The file is damaged.";

// How the .xls parser's child process runs. `in_child` runs in the child
// before the file is parsed; tests use it to stand for a fault inside the
// library, which a crafted file cannot be relied on to reproduce.
struct XlsSandboxSettings {
  SandboxLimits limits;
  std::function<void()> in_child;
};
XlsSandboxSettings& xls_sandbox_settings();

// What a workbook says of the results its formulas store. `Asked`: the file
// asks for its formulas to be calculated when it is opened (a full
// calculation on load, a formula's calculate-on-load bit without a
// calculation engine's mark): a result that differs from the formula
// computed again is a stand-in, as is a 0 or an empty text where the formula
// cannot be computed. `StandIns`: the file says no calculation ran (an .xls
// RECALCID whose engine is 0): every stored result is a stand-in.
// `empty_text_stand_in`: the file bears no calculating program's mark, and an
// empty text stored for a formula is one too.
struct ResultTrust {
  enum class Recalc : uint8_t { None, Asked, StandIns };
  Recalc recalc = Recalc::None;
  bool empty_text_stand_in = false;
};
// Whether a stored result of a formula that cannot be computed again is a
// stand-in (or none at all): then the cell has no known value.
bool stored_result_is_stand_in(const ResultTrust& trust, const CellValue* stored, bool computes_number);

struct WorkbookReader::Backend {
  virtual ~Backend() = default;
  WorkbookFormat format = WorkbookFormat::Xlsx;
  std::vector<std::string> names;
  std::vector<SheetVisibility> visibility;  // by sheet; missing ones are visible
  bool date1904 = false;
  // What the workbook says of its formulas' stored results.
  ResultTrust trust;
  // Errors are texts without the format prefix; the reader adds it. A sheet
  // that failed at one of the bounds above sets `bound`, which the reader
  // clears before each sheet.
  virtual Result<SheetData> read_sheet(size_t index) = 0;
  ReadBound bound = ReadBound::None;
  // Sheets read ahead for the formulas of another, their results settled;
  // and the sheets being settled, which no formula may wait for.
  std::map<size_t, SheetData> read_ahead;
  uint64_t read_ahead_cells = 0;
  std::vector<bool> settling;
};

using BackendResult = Result<std::unique_ptr<WorkbookReader::Backend>>;
// A workbook that cannot be opened because it passed a bound (its shared
// strings, say) sets `bound`.
BackendResult open_xlsx_backend(const std::filesystem::path& path, ReadBound& bound);
BackendResult open_ods_backend(const std::filesystem::path& path, ReadBound& bound);
BackendResult open_xls_backend(const std::filesystem::path& path, ReadBound& bound);
BackendResult open_xlsb_backend(const std::filesystem::path& path, ReadBound& bound);

// The OOXML package both zip formats share (.xlsx and .xlsb): relationships
// lead from one part to the next.
struct PartRelationship {
  std::string type, target;
  bool external = false;
};
// The relationships of a part by id; a part that is missing or broken has
// none.
std::map<std::string, PartRelationship> read_typed_relationships(ZipArchive& zip, const std::string& member);
bool type_ends_with(const std::string& type, std::string_view tail);
// A binary package saved under an XML workbook's name, or the reverse, told
// by the workbook part its package names: the words that say so, which begin
// with kSavedUnderOtherNamePrefix and go without a format prefix.
inline constexpr char kSavedUnderOtherNamePrefix[] = "This is an .";
std::string saved_under_other_name(bool binary, const std::filesystem::path& path);
// Whether a member name ends with `ext` (".bin"), letters in any case.
bool member_ends_with(std::string_view member, std::string_view ext);
// A relationship target relative to the folder of the part that names it, as
// an archive member name; names only ever look members up.
std::string resolve_target(std::string_view base_dir, std::string_view target);
// "xl/" for "xl/workbook.xml".
std::string folder_of(const std::string& member);
// An encrypted OOXML package is a compound file, not a zip archive.
bool starts_with_cfb_signature(const std::filesystem::path& path);
// What a password-protected package (or a legacy compound file under an OOXML
// name) is refused with.
inline constexpr char kProtectedPackage[] =
    "the workbook is password-protected or not in the OOXML format; remove the password or save it as .xlsx";

// A number format code's kind: plain number, date/time, or elapsed time.
enum class NumberFormatKind : uint8_t { Number, Date, Duration };
NumberFormatKind builtin_number_format_kind(uint32_t id);
NumberFormatKind number_format_code_kind(std::string_view code);

// A part of the archive read as it inflates; nothing with `error` set when it
// cannot be opened.
// `declared_size`, when given, receives the size the archive declares.
std::optional<XmlStream> open_xml_part(ZipArchive& zip, const std::string& member, std::string& error,
                                       uint64_t* declared_size = nullptr);

// A number as a cell holds it. An infinity or NaN is no number a cell can
// show (spreadsheet programs show #NUM!), so it becomes that error: every
// import then names the cell instead of reading it as 0 or blank.
inline CellValue number_cell(double d, CellKind kind = CellKind::Float) {
  if (std::isfinite(d)) return CellValue::of_number(d, kind);
  CellValue v;
  v.kind = CellKind::Error;
  v.error = CellError::Num;
  return v;
}
// trim_ws, quicker for the many stored values that begin and end with an
// ASCII character other than white space: those it leaves as they are.
inline std::string_view trim_stored(std::string_view s) {
  auto plain = [](char ch) {
    const auto c = static_cast<unsigned char>(ch);
    return c < 0x80 && c != ' ' && (c < '\t' || c > '\r');
  };
  if (!s.empty() && plain(s.front()) && plain(s.back())) return s;
  return trim_ws(s);
}

// A number as the XML formats store it: optional white space and sign, then
// decimal or scientific notation, or the words scripts write for infinity and
// NaN ("inf", "nan"). One beyond a double's range reads as infinite (and so
// as #NUM! through number_cell), one too small for it as zero.
bool parse_stored_number(std::string_view s, double& out);

// "#DIV/0!" and the other error codes as written in a file.
bool parse_cell_error(std::string_view code, CellError& out);
// OOXML escapes characters XML cannot hold as _xHHHH_.
std::string unescape_ooxml_text(std::string_view s);
// A shared formula's text as seen from a cell `rows`/`cols` away from the
// cell that defines it: relative references move, absolute ones stay.
std::string shift_formula(std::string_view formula, int64_t rows, int64_t cols);

// Another sheet of the workbook by the name a formula gives, its formulas
// settled; nullptr when it cannot be given.
using SettledSheets = std::function<const SheetData*(std::string_view name)>;
// Makes every formula cell of a sheet just read hold its author's result,
// or no value and a place among `uncached_formulas` (formula_results.cpp).
// Every formula is computed again from the cells: a stored result that
// agrees is the author's; one that differs gives way to the computed figure
// where the file asks to be calculated, else stands and is listed among
// `kept_results`; where the formula cannot be computed the stored result
// stands unless `trust` makes it a stand-in.
void settle_formula_results(SheetData& data, std::string_view sheet, const ResultTrust& trust, bool date1904,
                            const SettledSheets& others);
// Gives every cell of each merged range's first column the value of the
// range's first cell (and lists it without a result when that is), and
// empties its other cells, within the rectangle the sheet's cells
// span; false, with `bound` set, when the cells would pass the sheet's bounds.
bool spread_merged_cells(SheetData& data, ReadBound& bound);

}  // namespace corvane
