// The one spreadsheet reader behind every import. The format is chosen by the
// file's extension: .xlsx/.xlsm/.xlam (OOXML), .xlsb (the same package with
// binary records) and .ods (OpenDocument) are read by our own code from the
// zip archive, .xls/.xla from the compound file. A sheet is given as the used rectangle of typed cells (the
// first to the last row and column holding a value) and a second rectangle of
// formula texts. Files come from users: only regular files are opened; sizes,
// cell counts, coordinates, the memory a sheet and the shared strings hold
// and the time a sheet takes are bounded (the XML parts are streamed, never
// held whole), and so are the cells and the time of all sheets together;
// .xls files are parsed in a child process with memory and time limits; a
// malformed file gives an error text, never a crash. A formula cell holds its
// author's result: every formula is computed again from the workbook's cells,
// and a stored result that agrees is taken; one that differs gives way to
// the computed figure where the workbook asks to be calculated (or the cell
// stores an empty text for a number), else it stands and the cell is noted;
// a formula that cannot be computed keeps its stored result unless the
// workbook says it is a stand-in, and then holds no value and a place among
// the formulas without a result. A merged range reads as the author sees it: its first column's
// cells each hold the range's value, its other cells are empty.
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "util/result.h"

namespace corvane {

enum class WorkbookFormat { Xls, Xlsx, Xlsb, Ods };

// Exact, case-sensitive comparison of the extension ("XLSX" is unknown).
std::optional<WorkbookFormat> workbook_format_for(const std::filesystem::path& path);

enum class CellKind : uint8_t {
  Empty,
  Int,    // integer
  Float,  // number
  Text,
  Bool,
  DateTime,     // serial number of a cell formatted as a date or time
  Duration,     // serial number of a cell formatted as elapsed time ([h]:mm)
  DateTimeIso,  // ISO 8601 date-time text as the file stores it
  DurationIso,  // ISO 8601 duration text as the file stores it
  Error,
};

enum class CellError : uint8_t { Div0, NA, Name, Null, Num, Ref, Value, GettingData };

struct CellValue {
  CellKind kind = CellKind::Empty;
  CellError error = CellError::Value;  // Error only
  bool boolean = false;                // Bool only
  int64_t integer = 0;                 // Int only
  double number = 0;                   // Float, DateTime, Duration
  std::string text;                    // Text, DateTimeIso, DurationIso

  static CellValue of_text(std::string t) {
    CellValue v;
    v.kind = CellKind::Text;
    v.text = std::move(t);
    return v;
  }
  static CellValue of_number(double d, CellKind kind = CellKind::Float) {
    CellValue v;
    v.kind = kind;
    v.number = d;
    return v;
  }
};

const char* cell_error_name(CellError e);  // "Div0", "NA", …
// The error as spreadsheet programs show it: "#DIV/0!", "#N/A", "#REF!", …
const char* cell_error_text(CellError e);
// What an import reads in a cell that holds an error or a flag: each as the
// spreadsheet shows it ("#DIV/0!", "TRUE", "FALSE"); empty for any other
// cell. Read as words, such cells fail an import's number and date checks
// and are named, instead of passing for blanks (0, or today), and a text
// column stores what its author saw.
std::string_view error_or_flag_text(const CellValue& v);

// A rectangle of cells stored sparsely: sheets may place one cell far away
// from the others, so only the cells present are held. Coordinates given to
// `at` are relative to the rectangle; `first_row`/`first_col` are its origin
// on the sheet (zero-based).
template <class T>
class SheetGrid {
 public:
  struct Placed {
    uint32_t row;  // sheet coordinates
    uint32_t col;
    T value;
  };

  SheetGrid() = default;
  // Takes cells in any order; a later cell at the same position wins.
  explicit SheetGrid(std::vector<Placed> cells);

  bool empty() const { return cells_.empty(); }
  uint32_t first_row() const { return first_row_; }
  uint32_t first_col() const { return first_col_; }
  uint32_t height() const { return height_; }
  uint32_t width() const { return width_; }
  size_t cell_count() const { return cells_.size(); }

  // Relative to the rectangle; an absent cell gives the empty value.
  const T& at(uint32_t row, uint32_t col) const;
  // Sheet coordinates; nullptr when outside the rectangle or absent.
  const T* at_sheet(uint32_t row, uint32_t col) const;
  // The same, to change the cell in place.
  T* at_sheet(uint32_t row, uint32_t col) {
    return const_cast<T*>(static_cast<const SheetGrid&>(*this).at_sheet(row, col));
  }
  bool contains_sheet(uint32_t row, uint32_t col) const {
    return !empty() && row >= first_row_ && col >= first_col_ && row - first_row_ < height_ &&
           col - first_col_ < width_;
  }
  // The cells present in one row of the rectangle, by column.
  const Placed* row_begin(uint32_t row) const { return cells_.data() + row_start_[row]; }
  const Placed* row_end(uint32_t row) const { return cells_.data() + row_start_[row + 1]; }
  // Every cell, by row then column, leaving the grid empty.
  std::vector<Placed> release();

 private:
  std::vector<Placed> cells_;        // sorted by row, then column
  std::vector<uint32_t> row_start_;  // height + 1 offsets into cells_
  uint32_t first_row_ = 0, first_col_ = 0, height_ = 0, width_ = 0;
};

using CellRange = SheetGrid<CellValue>;
using FormulaRange = SheetGrid<std::string>;  // formula text without "="

// Zero-based sheet coordinates: row, column.
using CellPosition = std::pair<uint32_t, uint32_t>;
// A cell's link target (a web address, a file or a place in the workbook).
using SheetLinks = std::map<CellPosition, std::string>;
// A rectangle of cells in sheet coordinates, both corners included.
struct CellSpan {
  uint32_t first_row = 0, first_col = 0, last_row = 0, last_col = 0;
  bool operator==(const CellSpan&) const = default;
};

struct SheetData {
  CellRange values;
  FormulaRange formulas;  // empty when the format gives none
  // The cells' links, read with the cells (OOXML, .xlsb and .xls; else empty). Links
  // that cannot be resolved are left out, never an error.
  SheetLinks links = {};
  // Formula cells without their author's result, in sheet coordinates, by
  // row then column: saved without one, or with a stand-in (a workbook
  // whose program asks for every formula to be calculated on opening, an
  // empty text for a formula that computes a number) that could not be
  // computed again from the workbook's cells. They hold no value: an import
  // names them rather than reading them as empty or as the stand-in
  // (import/unread_cells.h).
  std::vector<CellPosition> uncached_formulas = {};
  // The merged ranges of the sheet. Every cell of one's first column holds
  // the value of its first cell (and is unknown when that is), its other
  // cells nothing, as the author sees it: a unit merged down over three
  // items is each item's, a heading merged across the columns is one text.
  std::vector<CellSpan> merged = {};
  // Formula cells whose text the reader cannot give (a shared formula
  // without its master, tokens not rendered): whether their stored result
  // is taken is decided with the rest, and the list is then emptied.
  std::vector<CellPosition> textless_formulas = {};
  // Formula cells whose stored result differs from the formula computed
  // again, in a workbook that does not ask to be calculated: a book left
  // uncalculated on purpose, whose stored figures are the author's. By row
  // then column; an import notes them.
  std::vector<CellPosition> kept_results = {};
};

// What the BoQ preview and the takeover say of a formula cell saved without
// its result whose text they may take as it stands (a text column, a heading).
inline constexpr char kFormulaWithoutResult[] =
    "Formula without a stored result: open and save the workbook in a spreadsheet program";
// "C5" for row 4, column 2.
std::string cell_reference(CellPosition pos);
// Where a finding names a cell: "Bill 1 cell C5".
std::string sheet_cell_place(std::string_view sheet, CellPosition pos);

// The words an import is refused with past a bound of ImportBudget.
inline constexpr char kWorkbookTooLarge[] = "This workbook is too large to import: ";

// What one import may read from a workbook and build of it, across all its
// sheets: the limits of each sheet alone let a small file of many sheets
// take gigabytes and minutes. Counted are the cells read and, as the import
// charges them, the rows, texts and findings of its answer. Past a bound the
// import is refused in words (`refusal`), not carried on in part.
class ImportBudget {
 public:
  struct Limits {
    uint64_t cells = 16'000'000;           // read, all sheets together
    uint64_t rows = 1'000'000;             // taken into the answer
    uint64_t answer_bytes = 256ull << 20;  // its rows, texts and findings
  };
  ImportBudget() = default;
  explicit ImportBudget(Limits limits) : limits_(limits) {}

  // Each false once a bound is passed, and ever after.
  bool add_cells(uint64_t n);
  bool add_row(uint64_t bytes);
  bool add_bytes(uint64_t bytes);
  // Reading ran out of time or of memory.
  void out_of_time();
  void out_of_memory();
  // A sheet passed the reader's own bound of cells, or of what its cells
  // and texts may hold: the file is too large, not damaged.
  void sheet_cells_passed();
  void sheet_bytes_passed();
  // A part of the archive (a sheet, the shared strings) unpacks to more
  // than the reader takes from one archive.
  void part_passed();

  bool exceeded() const { return cause_ != Cause::None; }
  // The invalid error "This workbook is too large to import: …" saying which
  // bound was passed.
  CommandError refusal() const;

 private:
  enum class Cause : uint8_t { None, Cells, Rows, Bytes, Time, Memory, SheetCells, SheetBytes, Part };
  bool fail(Cause c) {
    if (cause_ == Cause::None) cause_ = c;
    return false;
  }
  Limits limits_;
  uint64_t cells_ = 0, rows_ = 0, bytes_ = 0;
  Cause cause_ = Cause::None;
};

// What a string takes beyond its inline buffer, as the budgets count it.
inline uint64_t held_text_bytes(const std::string& s) { return s.capacity() >= 16 ? s.capacity() + 1 + 16 : 0; }

// Whether a sheet is shown: a hidden sheet can be shown again from the
// spreadsheet program's menu, a very hidden one only by a macro.
enum class SheetVisibility : uint8_t { Visible, Hidden, VeryHidden };

class WorkbookReader {
 public:
  WorkbookReader(WorkbookReader&&) noexcept;
  WorkbookReader& operator=(WorkbookReader&&) noexcept;
  ~WorkbookReader();

  // Errors are the reader's texts: the words of check_file_to_read
  // (util/file_errors.h) for a file that is not there or a folder, "Cannot
  // detect file format" for an unknown extension, "The file is damaged."
  // alone when the parser crashed or ran over its memory or time limit, the
  // words for a binary workbook saved under an XML workbook's name or the
  // reverse, else "Xls error: ", "Xlsx error: ", "Xlsb error: " or "Ods
  // error: " followed by the cause (kind `invalid`). The sheets read are charged to `budget`, which must
  // outlive the reader, or to a budget of the reader's own.
  static Result<WorkbookReader> open(const std::filesystem::path& path, ImportBudget* budget = nullptr);

  WorkbookFormat format() const;
  // Workbook order, hidden sheets included; chart sheets, which hold no
  // cells, are left out.
  const std::vector<std::string>& sheet_names() const;
  SheetVisibility sheet_visibility(size_t index) const;
  bool sheet_hidden(size_t index) const { return sheet_visibility(index) != SheetVisibility::Visible; }
  // Serial numbers count from 1904-01-01 instead of 1899-12-30.
  bool date1904() const;
  // Values and formulas of one sheet; the error carries the format prefix.
  // Past the budget, past the reading time of the whole workbook, or past a
  // bound of the reader's own on one sheet (its cells, what they hold, its
  // reading time), the error is the budget's refusal and
  // `budget().exceeded()` holds.
  Result<SheetData> read_sheet(size_t index);
  ImportBudget& budget();

  struct Backend;

 private:
  WorkbookReader(std::unique_ptr<Backend> backend, ImportBudget* budget);
  std::unique_ptr<Backend> backend_;
  std::unique_ptr<ImportBudget> own_budget_;
  ImportBudget* budget_;
  std::chrono::steady_clock::time_point deadline_;
};

// Walks a range row by row, every row as wide as the range.
struct RowCursor {
  const CellRange* range = nullptr;
  uint32_t next = 0;
};

}  // namespace corvane
