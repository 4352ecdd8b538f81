/*
 * Collects formula cells without a stored result while an import reads its sheets, then words one
 * refusal for all of them. Both check overloads hand an unread cell to add, which keeps the first
 * ten by sheet and counts the rest; the words are built from that state. They cover only the cells
 * noted so far, so an import asks for the refusal after its last check.
 */
#include "import/unread_cells.h"

#include <algorithm>

namespace corvane {
namespace {

// Enough to find them in the file; a sheet of thousands is named by its first.
constexpr uint64_t kNamedCells = 10;

// "A", "A and B", "A, B and C".
std::string listed(const std::vector<std::string>& items) {
  std::string out;
  for (size_t i = 0; i < items.size(); ++i) {
    if (i > 0) out += i + 1 == items.size() ? " and " : ", ";
    out += items[i];
  }
  return out;
}

}  // namespace

bool UnreadCells::check(std::string_view sheet, const SheetData& data, CellPosition cell) {
  const auto& unread = data.uncached_formulas;  // by row, then column
  if (!std::binary_search(unread.begin(), unread.end(), cell)) return false;
  add(sheet, cell);
  return true;
}

bool UnreadCells::check(std::string_view sheet, const SheetRow& row, size_t col) {
  // Row numbers count from 1 and positions from 0, so a row numbered 0 has no position and the
  // subtraction below would wrap.
  if (!row.unread_at(col) || row.number == 0) return false;
  add(sheet, {row.number - 1, static_cast<uint32_t>(row.first_col + col)});
  return true;
}

void UnreadCells::add(std::string_view sheet, CellPosition cell) {
  if (count_++ >= kNamedCells) return;
  if (sheets_.empty() || sheets_.back().name != sheet) sheets_.push_back({std::string(sheet), {}});
  std::vector<CellPosition>& cells = sheets_.back().cells;
  // A cell an import looks at twice is named once.
  if (std::find(cells.begin(), cells.end(), cell) != cells.end()) {
    // Takes back the count made on entry, so the repeat does not use up one of the ten names.
    --count_;
    return;
  }
  cells.push_back(cell);
}

std::string UnreadCells::places() const {
  std::string out;
  const uint64_t more = count_ > kNamedCells ? count_ - kNamedCells : 0;
  for (size_t s = 0; s < sheets_.size(); ++s) {
    const bool last = s + 1 == sheets_.size();
    std::vector<CellPosition> cells = sheets_[s].cells;
    std::sort(cells.begin(), cells.end());
    std::vector<std::string> refs;
    for (const CellPosition& c : cells) refs.push_back(cell_reference(c));
    // The remainder joins the list as its last item: 50 cells met give "and 40 more".
    if (last && more > 0) refs.push_back(std::to_string(more) + " more");
    if (s > 0) out += "; ";
    out += sheets_[s].name + (refs.size() == 1 ? " cell " : " cells ") + listed(refs);
  }
  return out;
}

std::string UnreadCells::what() const {
  return count_ == 1 ? "Formula without a stored result, so its value cannot be read."
                     : "Formulas without stored results, so their values cannot be read.";
}

std::string UnreadCells::text() const { return places() + ": " + what() + " " + kStoreResultsFix; }

std::optional<CommandError> UnreadCells::refusal() const {
  if (empty()) return std::nullopt;
  return CommandError::invalid(text());
}

uint32_t rows_to_read(const SheetData& data) {
  const CellRange& range = data.values;
  if (range.empty()) return 0;
  uint32_t rows = range.height();
  if (!data.uncached_formulas.empty()) {
    const uint32_t last = data.uncached_formulas.back().first;
    // A formula above the values would make this unsigned difference wrap. With values in rows 2
    // to 6 and the last formula in row 9, the count grows from 5 to 9 - 2 + 1 = 8.
    if (last >= range.first_row()) rows = std::max(rows, last - range.first_row() + 1);
  }
  return rows;
}

}  // namespace corvane
