/*
 * Opens a workbook through the backend for its format and hands out its sheets one at a time, with
 * formula results settled and merged ranges filled in. A sheet read goes from the backend to the
 * budget's cell count, then through settling, which may read other sheets ahead and keep them, and
 * last through the spreading of merged cells. Passed limits and lack of memory are recorded in the
 * ImportBudget, whose refusal becomes the error, while other faults get the format's prefix or the
 * damaged-file message. The rest is shared conversion: the sparse cell grid, cell references,
 * number formats, stored numbers, escaped text and the shifting of formulas.
 */
#include "import/workbook_reader.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <system_error>

#include "import/workbook_backends.h"
#include "import/zip_members.h"
#include "util/file_errors.h"
#include "util/text.h"

namespace corvane {

// Goes by the extension alone, exactly as spelled, and never looks at the content. The path's
// extension includes its dot, which is cut off first; a name ending in a bare dot gets past the
// empty test with "." but is left with "" and matches nothing.
std::optional<WorkbookFormat> workbook_format_for(const std::filesystem::path& path) {
  std::string ext = path.extension().string();
  if (ext.empty()) return std::nullopt;
  ext.erase(0, 1);
  if (ext == "xls" || ext == "xla") return WorkbookFormat::Xls;
  if (ext == "xlsx" || ext == "xlsm" || ext == "xlam") return WorkbookFormat::Xlsx;
  if (ext == "xlsb") return WorkbookFormat::Xlsb;
  if (ext == "ods") return WorkbookFormat::Ods;
  return std::nullopt;
}

const char* cell_error_name(CellError e) {
  switch (e) {
    case CellError::Div0: return "Div0";
    case CellError::NA: return "NA";
    case CellError::Name: return "Name";
    case CellError::Null: return "Null";
    case CellError::Num: return "Num";
    case CellError::Ref: return "Ref";
    case CellError::Value: return "Value";
    case CellError::GettingData: return "GettingData";
  }
  return "Value";
}

namespace {
// The codes as files write them, which is also how spreadsheet programs show them.
constexpr std::pair<std::string_view, CellError> kErrorCodes[] = {
    {"#DIV/0!", CellError::Div0},  {"#N/A", CellError::NA},
    {"#NAME?", CellError::Name},   {"#NULL!", CellError::Null},
    {"#NUM!", CellError::Num},     {"#REF!", CellError::Ref},
    {"#VALUE!", CellError::Value}, {"#GETTING_DATA", CellError::GettingData}};
}  // namespace

const char* cell_error_text(CellError e) {
  for (const auto& [text, kind] : kErrorCodes) {
    // Handing out data() as a C string works only because the table's views span whole string
    // literals, so a terminator follows each. An entry built from part of a longer string would
    // break this.
    if (kind == e) return text.data();
  }
  return "#VALUE!";
}

// Views of string literals, so the result outlives `v`. Empty means the cell is neither an error
// nor a flag, not that the cell itself is empty.
std::string_view error_or_flag_text(const CellValue& v) {
  if (v.kind == CellKind::Error) return cell_error_text(v.error);
  if (v.kind == CellKind::Bool) return v.boolean ? "TRUE" : "FALSE";
  return {};
}

// ---- SheetGrid ----

template <class T>
SheetGrid<T>::SheetGrid(std::vector<Placed> cells) {
  // Everything below reads front() and back(), so an empty list has to leave here, with the
  // members as their initialisers set them.
  if (cells.empty()) return;
  auto before = [](const Placed& a, const Placed& b) { return a.row != b.row ? a.row < b.row : a.col < b.col; };
  // Files list their cells in order, each once, almost always: one pass
  // tells so while it finds the columns spanned and counts each row's cells.
  if (cells.front().row <= cells.back().row) {
    const uint32_t first = cells.front().row;
    row_start_.assign(static_cast<size_t>(cells.back().row - first) + 2, 0);
    uint32_t min_col = cells.front().col, max_col = cells.front().col;
    bool plain = true;
    for (size_t i = 0; i < cells.size() && plain; ++i) {
      const Placed& p = cells[i];
      if (i > 0 && !before(cells[i - 1], p)) {
        plain = false;
        break;
      }
      min_col = std::min(min_col, p.col);
      max_col = std::max(max_col, p.col);
      ++row_start_[p.row - first + 1];
    }
    if (plain) {
      cells_ = std::move(cells);
      first_row_ = first;
      first_col_ = min_col;
      height_ = cells_.back().row - first_row_ + 1;
      width_ = max_col - min_col + 1;
      for (size_t r = 1; r < row_start_.size(); ++r) row_start_[r] += row_start_[r - 1];
      return;
    }
  }
  // Files list their cells in order almost always; sorting is the exception.
  if (!std::is_sorted(cells.begin(), cells.end(), before)) {
    std::stable_sort(cells.begin(), cells.end(), before);
  }
  // Equal positions: the one given last wins (stable sort kept their order).
  size_t out = 0;
  // Compacts in place: `out` counts the cells kept, and a cell at the position of the last one
  // kept replaces it. Values x, y, z at A1, A1, B1 end as y at A1 and z at B1. The `out != i` test
  // avoids moving a cell onto itself, which could lose its text.
  for (size_t i = 0; i < cells.size(); ++i) {
    if (out > 0 && cells[out - 1].row == cells[i].row && cells[out - 1].col == cells[i].col) {
      cells[out - 1] = std::move(cells[i]);
    } else {
      if (out != i) cells[out] = std::move(cells[i]);
      ++out;
    }
  }
  cells.resize(out);
  cells_ = std::move(cells);

  uint32_t min_col = cells_.front().col, max_col = cells_.front().col;
  for (const Placed& p : cells_) {
    min_col = std::min(min_col, p.col);
    max_col = std::max(max_col, p.col);
  }
  first_row_ = cells_.front().row;
  first_col_ = min_col;
  height_ = cells_.back().row - first_row_ + 1;
  width_ = max_col - min_col + 1;
  // Counts go in one slot late, so that the running sum turns them into start offsets. Cells in
  // rows 5, 5 and 7 give a height of 3 and counts 0, 2, 0, 1, which sum to 0, 2, 2, 3: the cells
  // of row r run from entry r up to entry r + 1, and the empty row 6 has equal ends.
  row_start_.assign(static_cast<size_t>(height_) + 1, 0);
  for (const Placed& p : cells_) ++row_start_[p.row - first_row_ + 1];
  for (size_t r = 1; r < row_start_.size(); ++r) row_start_[r] += row_start_[r - 1];
}

template <class T>
std::vector<typename SheetGrid<T>::Placed> SheetGrid<T>::release() {
  // The grid is reset after the move so that its extents and row offsets do not go on describing
  // cells it no longer holds. The list comes out sorted by row and column without duplicates,
  // which spread_merged_cells relies on when it merges into it.
  std::vector<Placed> out = std::move(cells_);
  *this = SheetGrid();
  return out;
}

// Takes positions relative to the grid's first row and column, unlike at_sheet, which takes
// positions on the sheet. A position that is outside or holds nothing gives a reference to one
// shared empty value, so a caller cannot tell a missing cell from a stored empty one here.
template <class T>
const T& SheetGrid<T>::at(uint32_t row, uint32_t col) const {
  static const T kEmpty{};
  if (row >= height_ || col >= width_) return kEmpty;
  const uint32_t sheet_col = first_col_ + col;
  const Placed* b = row_begin(row);
  const Placed* e = row_end(row);
  const Placed* it = std::lower_bound(b, e, sheet_col, [](const Placed& p, uint32_t c) { return p.col < c; });
  if (it == e || it->col != sheet_col) return kEmpty;
  return it->value;
}

// Takes positions on the sheet and answers null for a cell that is not stored. The pointer leads
// into the grid's own cells, so it must not be used after release() or after the grid is replaced.
template <class T>
const T* SheetGrid<T>::at_sheet(uint32_t row, uint32_t col) const {
  if (!contains_sheet(row, col)) return nullptr;
  const uint32_t r = row - first_row_;
  const Placed* b = row_begin(r);
  const Placed* e = row_end(r);
  const Placed* it = std::lower_bound(b, e, col, [](const Placed& p, uint32_t c) { return p.col < c; });
  if (it == e || it->col != col) return nullptr;
  return &it->value;
}

template class SheetGrid<CellValue>;
template class SheetGrid<std::string>;

// Both parts of the position count from 0. Column letters have no zero digit, hence the c - 1 at
// each step: column 27 starts as c = 28, gives 'B' and leaves c = 1, which gives 'A', so row 0
// reads "AB1". The 64-bit arithmetic keeps the + 1 from wrapping at the largest 32-bit value.
std::string cell_reference(CellPosition pos) {
  std::string letters;
  for (uint64_t c = uint64_t{pos.second} + 1; c > 0; c = (c - 1) / 26) {
    letters.insert(letters.begin(), static_cast<char>('A' + (c - 1) % 26));
  }
  return letters + std::to_string(uint64_t{pos.first} + 1);
}

std::string sheet_cell_place(std::string_view sheet, CellPosition pos) {
  return std::string(sheet) + " cell " + cell_reference(pos);
}

// ---- the reader ----

namespace {

const char* format_prefix(WorkbookFormat f) {
  switch (f) {
    case WorkbookFormat::Xls: return "Xls error: ";
    case WorkbookFormat::Xlsx: return "Xlsx error: ";
    case WorkbookFormat::Xlsb: return "Xlsb error: ";
    case WorkbookFormat::Ods: return "Ods error: ";
  }
  return "";
}

// The zip library's words for data that does not inflate or check out: all
// they can tell a user is that the file is damaged.
bool names_damaged_data(std::string_view message) {
  for (std::string_view words : {"Zlib error", "CRC error", "Compressed data invalid"}) {
    if (message.find(words) != std::string_view::npos) return true;
  }
  return false;
}

// The order of the tests matters: damage is recognised first and its message replaced whole, so
// the zip library's wording does not reach the user. Only what is left after both tests names the
// format.
CommandError prefixed(WorkbookFormat f, const CommandError& e) {
  if (e.message == kDamagedWorkbook || names_damaged_data(e.message)) return CommandError::invalid(kDamagedWorkbook);
  // Words about the whole file, which a format prefix would only blur.
  if (std::string_view(e.message).starts_with(kSavedUnderOtherNamePrefix)) return CommandError::invalid(e.message);
  return CommandError::invalid(format_prefix(f) + e.message);
}

// A part that unpacks past the archive's bounds is too large, not damaged.
bool passed_part_bound(const CommandError& e) { return e.message.find(kZipMemberTooLarge) != std::string::npos; }

// A bound of the reader passed, as the import's budget counts it.
void charge(ImportBudget& budget, ReadBound bound) {
  switch (bound) {
    case ReadBound::None: break;
    case ReadBound::Held: budget.sheet_bytes_passed(); break;
    case ReadBound::Cells: budget.sheet_cells_passed(); break;
    case ReadBound::Time: budget.out_of_time(); break;
  }
}

// 16000000 as "16,000,000".
std::string with_thousands(uint64_t n) {
  // Commas go in from the right, so the positions still to be visited do not move. For 16000000, i
  // = 8 inserts at 5, i = 5 inserts at 2, and i = 2 ends the loop, so no comma lands in front of
  // the first digit.
  std::string digits = std::to_string(n);
  for (size_t i = digits.size(); i > 3; i -= 3) digits.insert(i - 3, 1, ',');
  return digits;
}

}  // namespace

// ---- the budget of an import ----

bool ImportBudget::add_cells(uint64_t n) {
  // The limit itself is still allowed; one cell more fails. When this count fits, the answer is
  // still false if the budget was exceeded earlier for another reason, so callers need to test
  // only this result. The cells stay counted even when refused.
  cells_ += n;
  return cells_ <= limits_.cells ? !exceeded() : fail(Cause::Cells);
}

bool ImportBudget::add_row(uint64_t bytes) {
  // A row is charged twice over, once as a row and once by its bytes, and the bytes are not added
  // when the row count has already failed.
  ++rows_;
  if (rows_ > limits_.rows) return fail(Cause::Rows);
  return add_bytes(bytes);
}

bool ImportBudget::add_bytes(uint64_t bytes) {
  bytes_ += bytes;
  return bytes_ <= limits_.answer_bytes ? !exceeded() : fail(Cause::Bytes);
}

void ImportBudget::out_of_time() { fail(Cause::Time); }
void ImportBudget::out_of_memory() { fail(Cause::Memory); }
void ImportBudget::sheet_cells_passed() { fail(Cause::SheetCells); }
void ImportBudget::sheet_bytes_passed() { fail(Cause::SheetBytes); }
void ImportBudget::part_passed() { fail(Cause::Part); }

// Words the cause as one message about the whole workbook. With no cause recorded it gives the
// memory message, so call it only once something has failed.
CommandError ImportBudget::refusal() const {
  std::string why;
  switch (cause_) {
    case Cause::None:
    case Cause::Memory: why = "there is not enough memory to read it."; break;
    case Cause::Cells: why = "its sheets hold more than " + with_thousands(limits_.cells) + " cells together."; break;
    case Cause::Rows: why = "it holds more than " + with_thousands(limits_.rows) + " rows to import."; break;
    case Cause::Bytes: {
      // The limit is shown in MiB only when it is a whole number of them: 268435456 shifts down to
      // 256 and back to itself, giving "256 MiB", while 1000000 shifts down to 0 and is shown as
      // "1,000,000 bytes".
      const uint64_t mib = limits_.answer_bytes >> 20;
      why = "its rows and findings would take more than " + (mib << 20 == limits_.answer_bytes
                                                                 ? with_thousands(mib) + " MiB."
                                                                 : with_thousands(limits_.answer_bytes) + " bytes.");
      break;
    }
    case Cause::Time:
      why = "reading its sheets takes longer than " + std::to_string(kMaxWorkbookReadTime.count()) + " seconds.";
      break;
    case Cause::SheetCells: why = "a sheet holds more than " + with_thousands(kMaxCellsPerSheet) + " cells."; break;
    case Cause::SheetBytes:
      why = "it holds more cells and text than can be read (over " + std::to_string(kMaxHeldBytes >> 20) + " MiB).";
      break;
    case Cause::Part: {
      const ZipLimits zip;
      why = "its parts unpack to more than can be read (" + std::to_string(zip.max_member_bytes >> 20) +
            " MiB a part, " + std::to_string(zip.max_total_bytes >> 20) + " MiB in all).";
      break;
    }
  }
  return CommandError::invalid(kWorkbookTooLarge + why);
}

// ---- the reader ----

WorkbookReader::WorkbookReader(std::unique_ptr<Backend> backend, ImportBudget* budget)
    : backend_(std::move(backend)),
      own_budget_(budget ? nullptr : std::make_unique<ImportBudget>()),
      budget_(budget ? budget : own_budget_.get()),
      deadline_(std::chrono::steady_clock::now() + kMaxWorkbookReadTime) {}
// The defaulted moves keep budget_ valid: a budget of the reader's own lives on the heap behind
// own_budget_, so its address stays the same when the reader moves. Held by value, it would leave
// budget_ pointing into the old reader.
WorkbookReader::WorkbookReader(WorkbookReader&&) noexcept = default;
WorkbookReader& WorkbookReader::operator=(WorkbookReader&&) noexcept = default;
WorkbookReader::~WorkbookReader() = default;

// Without a budget from the caller the reader makes its own, and a failure here is worded by a
// temporary one. A budget that is passed in is kept by pointer and must outlive the reader. The
// time allowed for reading starts when the reader is constructed, so the work of opening the
// backend is not counted in it.
Result<WorkbookReader> WorkbookReader::open(const std::filesystem::path& path, ImportBudget* budget) {
  // A missing file is named as missing, whatever its extension.
  CVZ_TRY_STATUS(check_file_to_read(path));
  auto format = workbook_format_for(path);
  if (!format) return CommandError::invalid("Cannot detect file format");
  std::error_code ec;
  // If the size cannot be had, the check is passed over rather than failing, and the backend's own
  // attempt to open the file decides.
  auto size = std::filesystem::file_size(path, ec);
  if (!ec && size > kMaxWorkbookFileBytes) {
    return CommandError::invalid(std::string(format_prefix(*format)) + "the file is larger than 512 MiB");
  }
  ReadBound bound = ReadBound::None;
  try {
    BackendResult backend = *format == WorkbookFormat::Xls    ? open_xls_backend(path, bound)
                            : *format == WorkbookFormat::Ods  ? open_ods_backend(path, bound)
                            : *format == WorkbookFormat::Xlsb ? open_xlsb_backend(path, bound)
                                                              : open_xlsx_backend(path, bound);
    // A passed limit has to be told apart before prefixed() is reached, or it would be reported as
    // a fault of the format. It shows either in `bound` or, for a part that unpacks too far, only
    // in the words of the error. Charging the caller's budget makes the refusal count for the
    // whole import.
    if (!backend && (bound != ReadBound::None || passed_part_bound(backend.error()))) {
      ImportBudget own;
      ImportBudget& spent = budget ? *budget : own;
      if (bound != ReadBound::None)
        charge(spent, bound);
      else
        spent.part_passed();
      return spent.refusal();
    }
    if (!backend) return prefixed(*format, backend.error());
    (*backend)->format = *format;
    (*backend)->visibility.resize((*backend)->names.size(), SheetVisibility::Visible);
    return WorkbookReader(std::move(*backend), budget);
  } catch (const std::bad_alloc&) {
    ImportBudget own;
    ImportBudget& spent = budget ? *budget : own;
    spent.out_of_memory();
    return spent.refusal();
  }
}

WorkbookFormat WorkbookReader::format() const { return backend_->format; }
const std::vector<std::string>& WorkbookReader::sheet_names() const { return backend_->names; }
// An index past the list counts as visible instead of failing, unlike read_sheet, which refuses
// it.
SheetVisibility WorkbookReader::sheet_visibility(size_t index) const {
  return index < backend_->visibility.size() ? backend_->visibility[index] : SheetVisibility::Visible;
}
bool WorkbookReader::date1904() const { return backend_->date1904; }
ImportBudget& WorkbookReader::budget() { return *budget_; }

namespace {

// Read ahead for formulas at most this many cells, and this many sheets one
// inside another.
constexpr uint64_t kMaxReadAheadCells = 4'000'000;
// The sheet asked for is settled at depth 0 and each sheet read ahead for it one deeper. At depth
// 8 nothing more is read, so at most eight sheets are being read ahead one inside another.
constexpr int kMaxReadAheadDepth = 8;

// The sheet a formula names: sheet names compare without regard to case.
std::optional<size_t> sheet_named(const std::vector<std::string>& names, std::string_view name) {
  // Compares byte by byte, so names of different byte length never match, and the first of several
  // matching names wins. The casts keep bytes above 0x7F in the range tolower accepts.
  for (size_t i = 0; i < names.size(); ++i) {
    const std::string& n = names[i];
    if (n.size() != name.size()) continue;
    bool same = true;
    for (size_t k = 0; k < n.size() && same; ++k) {
      same = std::tolower(static_cast<unsigned char>(n[k])) == std::tolower(static_cast<unsigned char>(name[k]));
    }
    if (same) return i;
  }
  return std::nullopt;
}

// Settles the results of a sheet just read. A formula that reads another
// sheet has it read ahead and settled in turn, and kept for when it is asked
// for; one that cannot be (it is being settled itself, or past the bounds)
// leaves the formula without a result.
void settle_sheet(WorkbookReader::Backend& b, ImportBudget& budget, size_t index, SheetData& data, int depth) {
  b.settling.resize(b.names.size());
  // Marks the sheet as in progress for as long as its formulas are worked out. If Sheet1 reads
  // Sheet2 and Sheet2 reads Sheet1, the second lookup finds the mark and gets null, which ends the
  // recursion.
  b.settling[index] = true;
  const SettledSheets others = [&](std::string_view name) -> const SheetData* {
    const auto j = sheet_named(b.names, name);
    if (!j || b.settling[*j]) return nullptr;
    if (auto it = b.read_ahead.find(*j); it != b.read_ahead.end()) return &it->second;
    if (depth >= kMaxReadAheadDepth || b.read_ahead_cells > kMaxReadAheadCells || budget.exceeded()) return nullptr;
    // The backend records a passed limit in `bound`. That of a read ahead must not be taken for
    // the limit of the sheet really asked for, so the old value is put back. A failed read ahead
    // is not stored either: the sheet is read again when asked for, and reports its error then.
    const ReadBound kept = b.bound;
    b.bound = ReadBound::None;
    // This can leave the backend standing elsewhere in the file. With an .ods, reading sheet 3
    // ahead for sheet 0 takes the walk past sheets 1 and 2, so asking for sheet 1 next starts
    // content.xml again.
    auto sheet = b.read_sheet(*j);
    b.bound = kept;
    if (!sheet) return nullptr;
    const uint64_t cells = sheet->values.cell_count() + sheet->formulas.cell_count();
    // The cells are charged here, at the time of reading, which is why WorkbookReader::read_sheet
    // does not charge a sheet it finds in read_ahead.
    if (!budget.add_cells(cells)) return nullptr;
    // Settled before it is stored, so a sheet found in read_ahead already has its results and
    // needs no second settling.
    settle_sheet(b, budget, *j, *sheet, depth + 1);
    b.read_ahead_cells += cells;
    return &b.read_ahead.emplace(*j, std::move(*sheet)).first->second;
  };
  settle_formula_results(data, b.names[index], b.trust, b.date1904, others);
  b.settling[index] = false;
}

}  // namespace

Result<SheetData> WorkbookReader::read_sheet(size_t index) {
  if (index >= backend_->names.size()) {
    return CommandError::invalid(std::string(format_prefix(backend_->format)) + "no sheet at position " +
                                 std::to_string(index + 1));
  }
  // A limit passed on one sheet refuses all later ones as well, even small ones, since the budget
  // belongs to the whole import. The deadline is looked at only here, between sheets.
  if (budget_->exceeded()) return budget_->refusal();
  if (std::chrono::steady_clock::now() >= deadline_) {
    budget_->out_of_time();
    return budget_->refusal();
  }
  try {
    SheetData data;
    if (auto ahead = backend_->read_ahead.find(index); ahead != backend_->read_ahead.end()) {
      // Read, charged and settled already, for another sheet's formulas.
      data = std::move(ahead->second);
      // The data is handed over rather than copied, so the emptied entry has to go: left in place,
      // it would pass for a sheet without cells at the next request. Asking for the sheet again
      // reads it from the backend.
      backend_->read_ahead.erase(ahead);
    } else {
      // Cleared before each read, because the value left from an earlier failure would otherwise
      // turn an ordinary fault of this sheet into a refusal of the whole import.
      backend_->bound = ReadBound::None;
      auto sheet = backend_->read_sheet(index);
      if (!sheet) {
        // A bound of the reader is one of the whole import: the sheet is not
        // damaged, and the others must not go in without it.
        if (backend_->bound != ReadBound::None) {
          charge(*budget_, backend_->bound);
        } else if (passed_part_bound(sheet.error())) {
          budget_->part_passed();
        } else {
          return prefixed(backend_->format, sheet.error());
        }
        return budget_->refusal();
      }
      if (!budget_->add_cells(sheet->values.cell_count() + sheet->formulas.cell_count())) return budget_->refusal();
      data = std::move(*sheet);
      settle_sheet(*backend_, *budget_, index, data, 0);
    }
    ReadBound bound = ReadBound::None;
    // Spreading comes after settling, so formulas are worked out on the cells as stored, without
    // the copies made here. Sheets in read_ahead are likewise kept unspread and pass through this
    // step only when they are asked for.
    if (!spread_merged_cells(data, bound)) {
      charge(*budget_, bound);
      return budget_->refusal();
    }
    return data;
  } catch (const std::bad_alloc&) {
    budget_->out_of_memory();
    return budget_->refusal();
  }
}

// Gives the covered cells below a merged range's first cell that cell's value, and empties the
// other covered cells. With "Door" in A1 and A1:B3 merged, A2 and A3 become "Door" while B1, B2
// and B3 end empty, whatever they held. When a limit is passed it sets `bound` and returns false,
// and `data` may by then have lost its values, so the caller has to discard it.
bool spread_merged_cells(SheetData& data, ReadBound& bound) {
  if (data.merged.empty() || (data.values.empty() && data.uncached_formulas.empty())) return true;
  // The rectangle the cells span: a range reaching past it covers nothing
  // the sheet holds.
  uint32_t top = UINT32_MAX, left = UINT32_MAX, bottom = 0, right = 0;
  if (!data.values.empty()) {
    top = data.values.first_row(), left = data.values.first_col();
    bottom = top + data.values.height() - 1, right = left + data.values.width() - 1;
  }
  // Uncalculated formulas without a value are not in the grid, so they have to widen the rectangle
  // themselves; otherwise a range lying over them alone would be clipped away.
  for (const CellPosition& p : data.uncached_formulas) {
    top = std::min(top, p.first), bottom = std::max(bottom, p.first);
    left = std::min(left, p.second), right = std::max(right, p.second);
  }
  struct Source {
    std::optional<CellValue> value;
    bool unknown;
  };
  // A covered cell of the range's first column takes its value; one of
  // another column stays empty: a heading merged across the description,
  // unit and figures is one text the author reads once, not a unit and a
  // quantity.
  struct Covered {
    uint32_t row, col, source;
    bool spread;
  };
  std::vector<Source> sources;
  std::vector<Covered> covered;
  for (const CellSpan& m : data.merged) {
    // Clipping keeps the work in proportion to the cells in use: a merge over A1:A1000000 on a
    // sheet that ends at row 50 covers 50 cells. A range that is empty after clipping, or that is
    // a single cell, is skipped.
    const uint32_t r0 = std::max(m.first_row, top), r1 = std::min(m.last_row, bottom);
    const uint32_t c0 = std::max(m.first_col, left), c1 = std::min(m.last_col, right);
    if (r0 > r1 || c0 > c1 || (m.first_row == m.last_row && m.first_col == m.last_col)) continue;
    // Tested on the area before any cell is listed, in 64 bits so that large sides cannot wrap,
    // and across all ranges together: many overlapping ranges add up even where they cover the
    // same cells.
    if (covered.size() + (uint64_t{r1} - r0 + 1) * (uint64_t{c1} - c0 + 1) > kMaxCellsPerSheet) {
      bound = ReadBound::Cells;
      return false;
    }
    // The value is copied into `sources` because the grid's cells are moved out further down,
    // which would leave this pointer dangling. The search beside it needs uncached_formulas sorted
    // by row and then column.
    const CellValue* first = data.values.at_sheet(m.first_row, m.first_col);
    const bool unknown = std::binary_search(data.uncached_formulas.begin(), data.uncached_formulas.end(),
                                            CellPosition{m.first_row, m.first_col});
    sources.push_back({first ? std::optional<CellValue>(*first) : std::nullopt, unknown});
    const auto source = static_cast<uint32_t>(sources.size() - 1);
    for (uint32_t r = r0; r <= r1; ++r) {
      for (uint32_t c = c0; c <= c1; ++c) {
        if (r != m.first_row || c != m.first_col) covered.push_back({r, c, source, c == m.first_col});
      }
    }
  }
  if (covered.empty()) return true;
  // Ranges that overlap (a damaged file): the one listed last wins.
  std::stable_sort(covered.begin(), covered.end(),
                   [](const Covered& a, const Covered& b) { return a.row != b.row ? a.row < b.row : a.col < b.col; });
  // The stable sort kept ranges that share a cell in the order they were listed, so overwriting
  // the previous entry leaves the last one. The merges below need each position once and in order.
  std::vector<Covered> unique;
  unique.reserve(covered.size());
  for (const Covered& c : covered) {
    if (!unique.empty() && unique.back().row == c.row && unique.back().col == c.col)
      unique.back() = c;
    else
      unique.push_back(c);
  }
  std::vector<CellRange::Placed> cells = data.values.release();
  std::vector<CellRange::Placed> out;
  out.reserve(cells.size() + unique.size());
  uint64_t held = 0;
  size_t k = 0;
  // Emits the copies that belong strictly before the given position, and goes on from where the
  // previous call stopped, since `k` lives outside the lambda. Entries that are not spread, or
  // whose range has no value in its first cell, are passed over without output. `held` counts only
  // the copies made, and the result is false once they exceed the limit.
  auto spread_until = [&](uint32_t row, uint32_t col) {
    for (; k < unique.size() && (unique[k].row < row || (unique[k].row == row && unique[k].col < col)); ++k) {
      const Source& s = sources[unique[k].source];
      if (!unique[k].spread || !s.value) continue;
      out.push_back({unique[k].row, unique[k].col, *s.value});
      held += sizeof(CellRange::Placed) + held_text_bytes(out.back().value.text);
    }
    return held <= kMaxHeldBytes;
  };
  for (CellRange::Placed& c : cells) {
    if (!spread_until(c.row, c.col)) break;
    // The cell's own value is dropped without moving `k` on: the next call of spread_until passes
    // this entry and writes the range's value in its place, if it has one. That keeps `out` in
    // order with one cell per position.
    if (k < unique.size() && unique[k].row == c.row && unique[k].col == c.col) continue;  // covered: spread below
    out.push_back(std::move(c));
  }
  // The loop may have stopped early because of the limit, so `held` is tested again first.
  // Otherwise the call with the largest position writes the copies that come after the last stored
  // cell.
  if (held > kMaxHeldBytes || !spread_until(UINT32_MAX, UINT32_MAX)) {
    bound = ReadBound::Held;
    return false;
  }
  data.values = CellRange(std::move(out));
  // A covered cell is as unknown as the range's first, and no more.
  std::vector<CellPosition> uncached;
  uncached.reserve(data.uncached_formulas.size());
  size_t u = 0;
  // Both lists are sorted, so one pass with `u` moving forward finds the positions that are
  // covered. Those are dropped here, and the loop after this one adds back the ones that take over
  // an uncalculated first cell.
  for (const CellPosition& p : data.uncached_formulas) {
    while (u < unique.size() && CellPosition{unique[u].row, unique[u].col} < p) ++u;
    if (u < unique.size() && CellPosition{unique[u].row, unique[u].col} == p) continue;
    uncached.push_back(p);
  }
  for (const Covered& c : unique) {
    if (c.spread && sources[c.source].unknown) uncached.emplace_back(c.row, c.col);
  }
  // The covered positions were appended after the others, so the order has to be restored for
  // later binary searches over the list.
  std::sort(uncached.begin(), uncached.end());
  data.uncached_formulas = std::move(uncached);
  return true;
}

// ---- shared conversions ----

std::optional<XmlStream> open_xml_part(ZipArchive& zip, const std::string& member, std::string& error,
                                       uint64_t* declared_size) {
  // The size is taken before the member is moved away, and only for callers that pass a place for
  // it. The member then sits behind a shared pointer captured by the reading function, so it lives
  // as long as the stream can call that function, and copies of the function read on from the same
  // place.
  auto opened = zip.open_member(member, &error);
  if (!opened) return std::nullopt;
  if (declared_size) *declared_size = opened->declared_size();
  auto held = std::make_shared<ZipArchive::Member>(std::move(*opened));
  return XmlStream([held](char* buf, size_t n, std::string& why) { return held->read(buf, n, why); }, member);
}

NumberFormatKind builtin_number_format_kind(uint32_t id) {
  if ((id >= 14 && id <= 22) || (id >= 27 && id <= 36) || (id >= 50 && id <= 58) || id == 45 || id == 47) {
    return NumberFormatKind::Date;
  }
  if (id == 46) return NumberFormatKind::Duration;
  return NumberFormatKind::Number;
}

// Scans for date and time letters outside quoted text, escapes and brackets. "yyyy-mm-dd" is a
// date, while 0.00" days" is a number because the quoted part is skipped. In "[Red]0" the bracket
// is skipped whole, so the d in it does not count. An elapsed part wins over date letters:
// "[h]:mm" is a duration. An unclosed quote or bracket ends the scan with what was found so far.
NumberFormatKind number_format_code_kind(std::string_view code) {
  bool date = false;
  bool elapsed = false;
  for (size_t i = 0; i < code.size(); ++i) {
    char c = code[i];
    if (c == '"') {
      size_t end = code.find('"', i + 1);
      if (end == std::string_view::npos) break;
      i = end;
    } else if (c == '\\' || c == '_' || c == '*') {
      ++i;  // the next character is literal or a padding mark
    } else if (c == '[') {
      size_t end = code.find(']', i + 1);
      if (end == std::string_view::npos) break;
      std::string_view inner = code.substr(i + 1, end - i - 1);
      // [h], [mm], [ss]: elapsed time; anything else is a colour, a
      // condition or a locale.
      if (!inner.empty()) {
        char first = static_cast<char>(std::tolower(static_cast<unsigned char>(inner[0])));
        bool same = (first == 'h' || first == 'm' || first == 's');
        for (char x : inner) same = same && std::tolower(static_cast<unsigned char>(x)) == first;
        if (same) elapsed = true;
      }
      i = end;
    } else {
      char l = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
      if (l == 'd' || l == 'm' || l == 'y' || l == 'h' || l == 's') date = true;
    }
  }
  if (elapsed) return NumberFormatKind::Duration;
  return date ? NumberFormatKind::Date : NumberFormatKind::Number;
}

namespace {
// Whether a number text that a double cannot hold is too large for it rather
// than too small: its first significant digit stands at the units or above.
bool too_large_for_double(std::string_view s) {
  // `place` ends as the power of ten of the first significant digit, to which the exponent is
  // added. "1e400" gives 0 + 400, too large; "0.001e-400" goes from -1 down to -3 over the two
  // zeros after the point, and -3 - 400 is too small. The exponent is capped so that a long run of
  // digits cannot overflow.
  int64_t place = -1;  // power of ten of the first significant digit
  bool significant = false, point = false;
  size_t i = !s.empty() && s[0] == '-' ? 1 : 0;
  for (; i < s.size() && s[i] != 'e' && s[i] != 'E'; ++i) {
    if (s[i] == '.') {
      point = true;
    } else {
      if (s[i] != '0') significant = true;
      if (!point && significant) ++place;
      if (point && !significant) --place;
    }
  }
  int64_t exponent = 0;
  bool negative = false;
  if (i < s.size()) ++i;
  if (i < s.size() && (s[i] == '-' || s[i] == '+')) negative = s[i++] == '-';
  for (; i < s.size(); ++i) exponent = std::min<int64_t>(exponent * 10 + (s[i] - '0'), 1'000'000'000);
  return place + (negative ? -exponent : exponent) >= 0;
}
}  // namespace

bool parse_stored_number(std::string_view s, double& out) {
  s = trim_stored(s);
  if (!s.empty() && s.front() == '+') s.remove_prefix(1);
  if (s.empty()) return false;
  const char* end = s.data() + s.size();
  // The whole text must be used up, so "12abc" is refused. A number out of a double's range is
  // still accepted: from_chars leaves `out` untouched then, so it is set to infinity or zero here
  // and given the sign of the text, "-1e400" becoming minus infinity.
  const auto r = std::from_chars(s.data(), end, out);
  if (r.ptr != end) return false;
  if (r.ec == std::errc::result_out_of_range) {
    out = too_large_for_double(s) ? HUGE_VAL : 0.0;
    if (s.front() == '-') out = -out;
    return true;
  }
  return r.ec == std::errc();
}

bool parse_cell_error(std::string_view code, CellError& out) {
  for (const auto& [text, kind] : kErrorCodes) {
    if (code == text) {
      out = kind;
      return true;
    }
  }
  return false;
}

// Turns escapes of the form _xHHHH_ into the character they name. The result of an escape is not
// scanned again, which lets a literal one be written: "_x005F_x000D_" yields "_" and then the
// plain text "x000D_", together "_x000D_". Malformed escapes and surrogate values stay as they are
// written, and the result is repaired if it is not valid UTF-8.
std::string unescape_ooxml_text(std::string_view s) {
  if (s.find("_x") == std::string_view::npos) {
    return is_valid_utf8(s) ? std::string(s) : repair_utf8(s);
  }
  std::string out;
  out.reserve(s.size());
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '_' && i + 6 < s.size() && s[i + 1] == 'x' && s[i + 6] == '_') {
      uint32_t cp = 0;
      bool hex = true;
      for (size_t k = i + 2; k < i + 6; ++k) {
        char c = s[k];
        int d = (c >= '0' && c <= '9')   ? c - '0'
                : (c >= 'a' && c <= 'f') ? c - 'a' + 10
                : (c >= 'A' && c <= 'F') ? c - 'A' + 10
                                         : -1;
        if (d < 0) {
          hex = false;
          break;
        }
        cp = cp * 16 + static_cast<uint32_t>(d);
      }
      if (hex && !(cp >= 0xD800 && cp <= 0xDFFF)) {
        append_utf8(out, static_cast<char32_t>(cp));
        i += 6;
        continue;
      }
    }
    out.push_back(s[i]);
  }
  return is_valid_utf8(out) ? out : repair_utf8(out);
}

namespace {

bool is_ident_char(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '$' || c == '.'; }

std::string column_letters(uint32_t col) {
  std::string letters;
  for (uint64_t c = static_cast<uint64_t>(col) + 1; c > 0; c = (c - 1) / 26) {
    letters.insert(letters.begin(), static_cast<char>('A' + (c - 1) % 26));
  }
  return letters;
}

// A token such as "$B$7" moved by the offset; any other token is returned
// unchanged with `is_ref` false. A reference moved off the sheet is #REF!.
std::string shift_reference(std::string_view token, int64_t rows, int64_t cols, bool& is_ref) {
  is_ref = false;
  size_t i = 0;
  bool col_abs = false, row_abs = false;
  if (i < token.size() && token[i] == '$') col_abs = true, ++i;
  size_t letters_start = i;
  // Letters are read in base 26 with A as 1, so "AB" is 1 * 26 + 2 = 28, or column 27 counted from
  // 0. A long name may run `col` over, which does no harm: more than three letters are turned away
  // before the value is used.
  uint64_t col = 0;
  while (i < token.size() && std::isalpha(static_cast<unsigned char>(token[i]))) {
    col = col * 26 + static_cast<uint64_t>(std::toupper(static_cast<unsigned char>(token[i])) - 'A' + 1);
    ++i;
  }
  size_t letters = i - letters_start;
  if (letters == 0 || letters > 3) return std::string(token);
  if (i < token.size() && token[i] == '$') row_abs = true, ++i;
  size_t digits_start = i;
  uint64_t row = 0;
  while (i < token.size() && std::isdigit(static_cast<unsigned char>(token[i])) && i - digits_start < 8) {
    row = row * 10 + static_cast<uint64_t>(token[i] - '0');
    ++i;
  }
  // The digits must reach the end of the token, so "A1_x" or a row of more than eight digits is
  // taken for a name and left alone, as is "A0", since rows start at 1.
  if (i == digits_start || i != token.size() || row == 0) return std::string(token);
  is_ref = true;
  // Only parts without "$" move: "B$7" shifted by 2 rows and 1 column becomes "C$7". The
  // arithmetic is signed so that a move past the top or left edge shows as negative: "A1" moved up
  // one row gives "#REF!", still with `is_ref` true.
  int64_t new_col = static_cast<int64_t>(col) - 1 + (col_abs ? 0 : cols);
  int64_t new_row = static_cast<int64_t>(row) - 1 + (row_abs ? 0 : rows);
  if (new_col < 0 || new_col > kMaxSheetCol || new_row < 0 || new_row > kMaxSheetRow) return "#REF!";
  return std::string(col_abs ? "$" : "") + column_letters(static_cast<uint32_t>(new_col)) + (row_abs ? "$" : "") +
         std::to_string(new_row + 1);
}

}  // namespace

// Rewrites the cell references of a formula as if it were copied `rows` down and `cols` to the
// right, and copies everything else unchanged. It splits the text only as far as needed to tell
// references from strings, quoted sheet names, brackets, numbers and function names.
std::string shift_formula(std::string_view f, int64_t rows, int64_t cols) {
  std::string out;
  out.reserve(f.size() + 8);
  size_t i = 0;
  auto copy_quoted = [&](char quote) {
    out.push_back(f[i++]);
    while (i < f.size()) {
      char c = f[i++];
      out.push_back(c);
      if (c == quote) {
        // A doubled quote stands for one quote inside the text and does not end it: in 'It''s'!A1
        // the name runs to the quote before "!", and only A1 is shifted.
        if (i < f.size() && f[i] == quote) {
          out.push_back(f[i++]);
          continue;
        }
        break;
      }
    }
  };
  while (i < f.size()) {
    char c = f[i];
    if (c == '"' || c == '\'') {
      copy_quoted(c);
    } else if (c == '[') {
      // Bracketed text is copied whole, counting nested brackets, so that something like a table
      // column named "Q1" is not shifted as a cell.
      int depth = 0;
      while (i < f.size()) {
        char x = f[i++];
        out.push_back(x);
        if (x == '[')
          ++depth;
        else if (x == ']' && --depth == 0)
          break;
      }
    } else if (std::isdigit(static_cast<unsigned char>(c))) {
      // A number (1E5, 2.5): never a reference.
      while (i < f.size() &&
             (is_ident_char(f[i]) || ((f[i] == '+' || f[i] == '-') && (f[i - 1] == 'E' || f[i - 1] == 'e')))) {
        out.push_back(f[i++]);
      }
    } else if (is_ident_char(c)) {
      size_t start = i;
      while (i < f.size() && is_ident_char(f[i])) ++i;
      std::string_view token = f.substr(start, i - start);
      // Without this test the function name in LOG10( would pass for column LOG, row 10, and the
      // sheet name in Q1!A1 for a cell; both have to stay as they are.
      bool followed_by_call = i < f.size() && (f[i] == '(' || f[i] == '!');
      bool is_ref = false;
      std::string shifted = followed_by_call ? std::string(token) : shift_reference(token, rows, cols, is_ref);
      out += shifted;
    } else {
      out.push_back(c);
      ++i;
    }
  }
  return out;
}

}  // namespace corvane
