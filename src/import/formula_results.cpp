// Whose results a sheet's formula cells hold. Every formula is computed
// again from the workbook's cells, and the stored result is judged cell by
// cell: one that agrees is the author's; one that differs is a stand-in where
// the workbook asks to be calculated (or the cell stores an empty text for a
// number), and the computed figure stands; else it is the author's figure
// in a book left uncalculated on purpose, kept and listed among
// `kept_results`. A formula that cannot be computed keeps its stored result
// unless the workbook says it is a stand-in; then it keeps no value and is
// listed among those without a result. A result computed again that equals
// the stored one keeps the stored cell, so the files that carry real results
// read exactly as before.
#include <algorithm>
#include <cmath>
#include <deque>

#include "import/formula_eval.h"
#include "import/workbook_backends.h"

namespace corvane {
namespace {

using Kind = FormulaValue::Kind;

// Cells read and formulas computed for one sheet; past it the rest of the
// formulas are not computed.
constexpr uint64_t kMaxSettleWork = 20'000'000;
// Formulas waiting for the formula they read, one inside another.
constexpr int kMaxSettleDepth = 32;

// A stored value as a formula reads it; false for a value it cannot read
// (an ISO date text of an OpenDocument cell).
bool formula_value_of(const CellValue* v, FormulaValue& out) {
  out = FormulaValue{};
  if (!v) return true;
  switch (v->kind) {
    case CellKind::Empty: return true;
    case CellKind::Int: out.kind = Kind::Number, out.number = static_cast<double>(v->integer); return true;
    case CellKind::Float:
    case CellKind::DateTime:
    case CellKind::Duration: out.kind = Kind::Number, out.number = v->number; return true;
    case CellKind::Text: out.kind = Kind::Text, out.text = v->text; return true;
    case CellKind::Bool: out.kind = Kind::Bool, out.boolean = v->boolean; return true;
    case CellKind::Error: out.kind = Kind::Error, out.error = v->error; return true;
    case CellKind::DateTimeIso:
    case CellKind::DurationIso: return false;
  }
  return false;
}

}  // namespace

bool stored_result_is_stand_in(const ResultTrust& trust, const CellValue* stored, bool computes_number) {
  if (!stored || stored->kind == CellKind::Empty) return true;
  if (trust.recalc == ResultTrust::Recalc::StandIns) return true;
  const bool empty_text = stored->kind == CellKind::Text && stored->text.empty();
  if (empty_text && (computes_number || trust.empty_text_stand_in)) return true;
  if (trust.recalc == ResultTrust::Recalc::Asked) {
    // What writers that do not calculate store where a result belongs.
    if (empty_text) return true;
    if (stored->kind == CellKind::Int && stored->integer == 0) return true;
    if ((stored->kind == CellKind::Float || stored->kind == CellKind::DateTime || stored->kind == CellKind::Duration) &&
        stored->number == 0) {
      return true;
    }
  }
  return false;
}

namespace {

bool holds_number_kind(CellKind k) {
  return k == CellKind::Int || k == CellKind::Float || k == CellKind::DateTime || k == CellKind::Duration;
}

// The computed value as a cell, in the stored cell's kind of number where
// it held one (a date stays a date); the stored cell itself when the two
// agree.
CellValue cell_of(const FormulaValue& v, const CellValue* stored) {
  switch (v.kind) {
    case Kind::Number: {
      if (stored && holds_number_kind(stored->kind)) {
        const double was = stored->kind == CellKind::Int ? static_cast<double>(stored->integer) : stored->number;
        if (std::fabs(was - v.number) <= 1e-9 * std::max(1.0, std::fabs(v.number))) return *stored;
        return number_cell(v.number, stored->kind == CellKind::Int ? CellKind::Float : stored->kind);
      }
      return number_cell(v.number);
    }
    case Kind::Text:
      if (stored && stored->kind == CellKind::Text && stored->text == v.text) return *stored;
      return CellValue::of_text(v.text);
    case Kind::Bool: {
      if (stored && stored->kind == CellKind::Bool && stored->boolean == v.boolean) return *stored;
      CellValue c;
      c.kind = CellKind::Bool;
      c.boolean = v.boolean;
      return c;
    }
    case Kind::Error: {
      CellValue c;
      c.kind = CellKind::Error;
      c.error = v.error;
      return c;
    }
    case Kind::Empty: return number_cell(0);
  }
  return number_cell(0);
}

bool same_sheet_name(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    const auto x = static_cast<unsigned char>(a[i]), y = static_cast<unsigned char>(b[i]);
    if ((x >= 'A' && x <= 'Z' ? x + 32 : x) != (y >= 'A' && y <= 'Z' ? y + 32 : y)) return false;
  }
  return true;
}

class SheetSettler final : public FormulaCells {
 public:
  SheetSettler(SheetData& data, std::string_view own, const ResultTrust& trust, bool date1904,
               const SettledSheets& others)
      : data_(data), own_(own), trust_(trust), date1904_(date1904), others_(others) {}

  void run();

  bool cell(std::string_view sheet, uint32_t row, uint32_t col, FormulaValue& out) override;
  bool cells(std::string_view sheet, uint32_t first_row, uint32_t first_col, uint32_t last_row, uint32_t last_col,
             const std::function<bool(uint32_t, uint32_t, const FormulaValue&)>& each) override;

 private:
  enum class State : uint8_t { Pending, Busy, Done, Failed };
  struct Entry {
    uint32_t row, col;
    const std::string* text;
    State state;
    bool recomputed;  // computed again rather than its stored result taken
    bool kept;        // its stored result kept against the figure computed
    FormulaValue value;
  };

  Entry* find(uint32_t row, uint32_t col);
  bool keeps_stored(const FormulaValue& computed, const CellValue* stored) const;
  bool settle(Entry& e);
  bool spend(uint64_t n) { return (work_ += n) <= kMaxSettleWork; }
  const SheetData* other(std::string_view sheet);
  bool other_cells(const SheetData& s, uint32_t r0, uint32_t c0, uint32_t r1, uint32_t c1,
                   const std::function<bool(uint32_t, uint32_t, const FormulaValue&)>& each);
  bool unknown_in(const std::vector<CellPosition>& sorted, uint32_t r0, uint32_t c0, uint32_t r1, uint32_t c1);
  void apply();

  SheetData& data_;
  std::string_view own_;
  ResultTrust trust_;
  bool date1904_;
  const SettledSheets& others_;
  std::vector<Entry> entries_;          // the formula cells with a text, by row then column
  std::vector<CellPosition> unknown_;   // the cells listed without a result that have no text
  std::vector<CellPosition> uncached_;  // as read, sorted
  // Stable as it grows: a formula being evaluated holds its own.
  std::deque<Formula> parsed_;
  size_t hint_ = 0;  // where the last formula looked up stands
  uint64_t work_ = 0;
  int depth_ = 0;
  int frames_ = 0;
};

SheetSettler::Entry* SheetSettler::find(uint32_t row, uint32_t col) {
  // Formulas mostly read cells of their own row, next to the formula read
  // before: a look there first spares the search, and a cell that would
  // stand among those formulas is no formula at all.
  const size_t lo = hint_ > 2 ? hint_ - 2 : 0, hi = std::min(entries_.size(), hint_ + 3);
  if (lo < hi) {
    const CellPosition at{row, col};
    if (CellPosition{entries_[lo].row, entries_[lo].col} <= at &&
        at <= CellPosition{entries_[hi - 1].row, entries_[hi - 1].col}) {
      for (size_t i = lo; i < hi; ++i) {
        if (entries_[i].row == row && entries_[i].col == col) return &entries_[hint_ = i];
      }
      return nullptr;
    }
  }
  auto it = std::lower_bound(entries_.begin(), entries_.end(), CellPosition{row, col},
                             [](const Entry& e, const CellPosition& p) {
                               return CellPosition{e.row, e.col} < p;
                             });
  if (entries_.empty()) return nullptr;
  hint_ = std::min(static_cast<size_t>(it - entries_.begin()), entries_.size() - 1);
  if (it == entries_.end() || it->row != row || it->col != col) return nullptr;
  return &*it;
}

bool SheetSettler::settle(Entry& e) {
  switch (e.state) {
    case State::Done: return true;
    case State::Failed:
    case State::Busy: return false;  // a formula that reads itself, through others or not
    case State::Pending: break;
  }
  // Waiting too deep: left for the pass in sheet order, which comes to it
  // with less above it.
  if (depth_ >= kMaxSettleDepth) return false;
  std::optional<FormulaValue> v;
  bool computes_number = false;
  // Past the work a sheet may take, the rest are not computed.
  if (spend(1)) {
    // One parsed formula for each depth, its room used again.
    if (parsed_.size() <= static_cast<size_t>(depth_)) parsed_.resize(static_cast<size_t>(depth_) + 1);
    Formula& f = parsed_[static_cast<size_t>(depth_)];
    hint_ = static_cast<size_t>(&e - entries_.data());  // its cells are near it
    ++depth_;
    e.state = State::Busy;
    // A column of formulas is mostly one formula moved down a row at a
    // time: the one parsed last at this depth spares the parse.
    if (f.parse_like_last(*e.text)) {
      v = f.evaluate(*this, date1904_, frames_);
      computes_number = f.computes_number();
    }
    --depth_;
  }
  if (!v) {
    // Not computed: the stored result is taken, unless it is a stand-in.
    const CellValue* stored = data_.values.at_sheet(e.row, e.col);
    const bool listed = std::binary_search(uncached_.begin(), uncached_.end(), CellPosition{e.row, e.col});
    if (!listed && !stored_result_is_stand_in(trust_, stored, computes_number) && formula_value_of(stored, e.value)) {
      e.state = State::Done;
      return true;
    }
    e.state = State::Failed;
    return false;
  }
  const CellValue* stored = data_.values.at_sheet(e.row, e.col);
  if (keeps_stored(*v, stored) && formula_value_of(stored, e.value)) {
    // The author's figure, which the formulas over it read too.
    e.kept = true;
  } else {
    e.recomputed = true;
    e.value = std::move(*v);
  }
  e.state = State::Done;
  return true;
}

// Whether a stored result that differs from the figure computed is the
// author's: in a workbook that does not ask to be calculated, unless it is a
// stand-in by itself (none at all, an empty text for a number, a flag stored
// as its number).
bool SheetSettler::keeps_stored(const FormulaValue& computed, const CellValue* stored) const {
  if (!stored || stored->kind == CellKind::Empty || trust_.recalc != ResultTrust::Recalc::None) return false;
  const CellValue c = cell_of(computed, stored);
  if (c.kind == stored->kind && c.text == stored->text && c.number == stored->number && c.integer == stored->integer &&
      c.boolean == stored->boolean && c.error == stored->error) {
    return false;  // the same: the stored cell stands anyway
  }
  if (c.kind == CellKind::Bool && ((stored->kind == CellKind::Int && stored->integer == (c.boolean ? 1 : 0)) ||
                                   (stored->kind == CellKind::Float && stored->number == (c.boolean ? 1 : 0)))) {
    return false;
  }
  const bool empty_text = stored->kind == CellKind::Text && stored->text.empty();
  return !(empty_text && (computed.kind != Kind::Text || trust_.empty_text_stand_in));
}

const SheetData* SheetSettler::other(std::string_view sheet) { return others_ ? others_(sheet) : nullptr; }

bool SheetSettler::unknown_in(const std::vector<CellPosition>& sorted, uint32_t r0, uint32_t c0, uint32_t r1,
                              uint32_t c1) {
  for (auto it = std::lower_bound(sorted.begin(), sorted.end(), CellPosition{r0, c0});
       it != sorted.end() && it->first <= r1; ++it) {
    if (!spend(1)) return true;
    if (it->second >= c0 && it->second <= c1) return true;
  }
  return false;
}

bool SheetSettler::cell(std::string_view sheet, uint32_t row, uint32_t col, FormulaValue& out) {
  if (!spend(1)) return false;
  if (!sheet.empty() && !same_sheet_name(sheet, own_)) {
    const SheetData* s = other(sheet);
    if (!s || std::binary_search(s->uncached_formulas.begin(), s->uncached_formulas.end(), CellPosition{row, col})) {
      return false;
    }
    return formula_value_of(s->values.at_sheet(row, col), out);
  }
  if (Entry* e = find(row, col)) {
    if (!settle(*e)) return false;
    out = e->value;
    return true;
  }
  if (std::binary_search(unknown_.begin(), unknown_.end(), CellPosition{row, col})) return false;
  return formula_value_of(data_.values.at_sheet(row, col), out);
}

bool SheetSettler::other_cells(const SheetData& s, uint32_t r0, uint32_t c0, uint32_t r1, uint32_t c1,
                               const std::function<bool(uint32_t, uint32_t, const FormulaValue&)>& each) {
  if (unknown_in(s.uncached_formulas, r0, c0, r1, c1)) return false;
  const CellRange& v = s.values;
  if (v.empty()) return true;
  const uint32_t from = std::max(r0, v.first_row());
  const uint32_t to = std::min<uint64_t>(r1, uint64_t{v.first_row()} + v.height() - 1);
  FormulaValue value;
  for (uint32_t r = from; r <= to && from <= to; ++r) {
    const auto* b = v.row_begin(r - v.first_row());
    const auto* e = v.row_end(r - v.first_row());
    b = std::lower_bound(b, e, c0, [](const auto& p, uint32_t c) { return p.col < c; });
    if (!spend(1)) return false;
    for (; b != e && b->col <= c1; ++b) {
      if (!spend(1) || !formula_value_of(&b->value, value)) return false;
      if (!each(b->row, b->col, value)) return false;
    }
  }
  return true;
}

bool SheetSettler::cells(std::string_view sheet, uint32_t r0, uint32_t c0, uint32_t r1, uint32_t c1,
                         const std::function<bool(uint32_t, uint32_t, const FormulaValue&)>& each) {
  if (!sheet.empty() && !same_sheet_name(sheet, own_)) {
    const SheetData* s = other(sheet);
    return s && other_cells(*s, r0, c0, r1, c1, each);
  }
  if (unknown_in(unknown_, r0, c0, r1, c1)) return false;
  // The stored cells that are no formulas, then the formulas' values.
  const CellRange& v = data_.values;
  FormulaValue value;
  if (!v.empty()) {
    const uint32_t from = std::max(r0, v.first_row());
    const uint32_t to = std::min<uint64_t>(r1, uint64_t{v.first_row()} + v.height() - 1);
    for (uint32_t r = from; r <= to && from <= to; ++r) {
      const auto* b = v.row_begin(r - v.first_row());
      const auto* e = v.row_end(r - v.first_row());
      b = std::lower_bound(b, e, c0, [](const auto& p, uint32_t c) { return p.col < c; });
      if (!spend(1)) return false;
      for (; b != e && b->col <= c1; ++b) {
        if (!spend(1)) return false;
        if (find(b->row, b->col)) continue;
        if (!formula_value_of(&b->value, value) || !each(b->row, b->col, value)) return false;
      }
    }
  }
  auto it = std::lower_bound(entries_.begin(), entries_.end(), CellPosition{r0, c0},
                             [](const Entry& e, const CellPosition& p) {
                               return CellPosition{e.row, e.col} < p;
                             });
  for (; it != entries_.end() && it->row <= r1; ++it) {
    if (!spend(1)) return false;
    if (it->col < c0 || it->col > c1) continue;
    if (!settle(*it)) return false;
    if (it->value.kind != Kind::Empty && !each(it->row, it->col, it->value)) return false;
  }
  return true;
}

void SheetSettler::run() {
  uncached_ = data_.uncached_formulas;
  std::sort(uncached_.begin(), uncached_.end());
  const FormulaRange& f = data_.formulas;
  if (!f.empty()) {
    entries_.reserve(f.cell_count());
    for (const auto* p = f.row_begin(0); p != f.row_end(f.height() - 1); ++p) {
      entries_.push_back({p->row, p->col, &p->value, State::Pending, false, false, {}});
    }
  }
  for (const CellPosition& p : uncached_) {
    if (!find(p.first, p.second)) unknown_.push_back(p);
  }
  // A formula without a text keeps its stored result unless the workbook
  // says that is a stand-in.
  for (const CellPosition& p : data_.textless_formulas) {
    if (find(p.first, p.second)) continue;
    if (stored_result_is_stand_in(trust_, data_.values.at_sheet(p.first, p.second), false)) unknown_.push_back(p);
  }
  data_.textless_formulas = {};
  std::sort(unknown_.begin(), unknown_.end());
  unknown_.erase(std::unique(unknown_.begin(), unknown_.end()), unknown_.end());
  for (Entry& e : entries_) {
    if (e.state == State::Pending) settle(e);
  }
  apply();
}

// Writes the results back: a value computed again replaces the stored one
// (or stands where none was); a formula left without one keeps no value
// and is listed.
void SheetSettler::apply() {
  struct Change {
    CellPosition at;
    std::optional<CellValue> value;  // nothing: no value
  };
  std::vector<Change> changes;
  std::vector<CellPosition> uncached;
  std::vector<CellPosition> kept;
  for (const Entry& e : entries_) {
    const CellPosition at{e.row, e.col};
    if (e.state != State::Done) {
      uncached.push_back(at);
      continue;
    }
    if (e.kept) {
      kept.push_back(at);  // a book left uncalculated: the author's figure
      continue;
    }
    if (!e.recomputed) continue;  // its stored result taken
    const CellValue* stored = data_.values.at_sheet(e.row, e.col);
    CellValue v = cell_of(e.value, stored);
    if (stored && v.kind == stored->kind && v.text == stored->text && v.number == stored->number &&
        v.integer == stored->integer && v.boolean == stored->boolean && v.error == stored->error) {
      continue;  // the author's, as stored
    }
    changes.push_back({at, std::move(v)});
  }
  data_.kept_results = std::move(kept);
  uncached.insert(uncached.end(), unknown_.begin(), unknown_.end());
  std::sort(uncached.begin(), uncached.end());
  uncached.erase(std::unique(uncached.begin(), uncached.end()), uncached.end());
  // A cell listed without a result holds no value, whatever a stand-in said.
  for (const CellPosition& p : uncached) {
    if (data_.values.at_sheet(p.first, p.second)) changes.push_back({p, std::nullopt});
  }
  data_.uncached_formulas = std::move(uncached);
  if (changes.empty()) return;
  // Results that take the place of stored ones change their cells in place:
  // the common case (stand-ins computed again) spares building the grid anew.
  if (std::all_of(changes.begin(), changes.end(),
                  [&](const Change& c) { return c.value && data_.values.at_sheet(c.at.first, c.at.second); })) {
    for (Change& c : changes) *data_.values.at_sheet(c.at.first, c.at.second) = std::move(*c.value);
    return;
  }
  std::sort(changes.begin(), changes.end(), [](const Change& a, const Change& b) { return a.at < b.at; });
  std::vector<CellRange::Placed> cells = data_.values.release();
  std::vector<CellRange::Placed> out;
  out.reserve(cells.size() + changes.size());
  size_t k = 0;
  auto take_changes_before = [&](CellPosition limit, bool inclusive) {
    while (k < changes.size() && (changes[k].at < limit || (inclusive && changes[k].at == limit))) {
      if (changes[k].value) out.push_back({changes[k].at.first, changes[k].at.second, std::move(*changes[k].value)});
      ++k;
    }
  };
  for (CellRange::Placed& c : cells) {
    const CellPosition at{c.row, c.col};
    take_changes_before(at, false);
    if (k < changes.size() && changes[k].at == at) {
      take_changes_before(at, true);  // the change stands for the cell
      continue;
    }
    out.push_back(std::move(c));
  }
  take_changes_before({UINT32_MAX, UINT32_MAX}, true);
  data_.values = CellRange(std::move(out));
}

}  // namespace

void settle_formula_results(SheetData& data, std::string_view sheet, const ResultTrust& trust, bool date1904,
                            const SettledSheets& others) {
  SheetSettler settler(data, sheet, trust, date1904, others);
  settler.run();
}

}  // namespace corvane
