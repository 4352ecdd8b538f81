#include "import/boq_excel.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <charconv>
#include <functional>

#include "import/unread_cells.h"
#include "util/numbers.h"
#include "util/text.h"

namespace corvane {
namespace {

const char kNoRowsFound[] = "No BOQ rows were found.";
const char kNoRowsFix[] =
    "The workbook needs a header row with at least Description and two of Item, Unit, Qty, Rate, Amount.";
const char kSaveAgainFix[] = "Open the workbook in a spreadsheet program, save it again and import it again.";

size_t find_ascii_nocase(std::string_view haystack, std::string_view needle) {
  for (size_t i = 0; i + needle.size() <= haystack.size(); ++i) {
    bool same = true;
    for (size_t k = 0; k < needle.size() && same; ++k) {
      same = std::tolower(static_cast<unsigned char>(haystack[i + k])) ==
             std::tolower(static_cast<unsigned char>(needle[k]));
    }
    if (same) return i;
  }
  return std::string_view::npos;
}

// The first white-space-separated word.
std::string first_word(std::string_view s) {
  s = trim_ws(s);
  size_t end = 0;
  for (char32_t c : decode_utf8(s)) {
    if (is_white_space(c)) break;
    std::string one;
    append_utf8(one, c);
    end += one.size();
  }
  return std::string(s.substr(0, std::min(end, s.size())));
}

// Whether the full lower-case form of `s` begins with "total". No character
// outside ASCII lower-cases to these ASCII letters, so comparing the first
// five bytes without case gives the same answer without converting the text.
bool starts_with_total(std::string_view s) {
  static constexpr std::string_view kTotal = "total";
  if (s.size() < kTotal.size()) return false;
  for (size_t i = 0; i < kTotal.size(); ++i) {
    const auto c = static_cast<unsigned char>(s[i]);
    const auto lower = static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
    if (lower != kTotal[i]) return false;
  }
  return true;
}

struct SheetBill {
  std::string no, name;
};

// 'Bill 3' is bill 3; a sheet named only "Bill…" words keeps its whole name.
SheetBill bill_of_sheet(const std::string& sheet) {
  std::string_view trimmed = trim_ws(sheet);
  std::string_view rest = trimmed;
  while (rest.starts_with("Bill")) rest.remove_prefix(4);
  SheetBill bill;
  bill.name = std::string(trimmed);
  bill.no = trim_ws(rest).empty() ? sheet : first_word(rest);
  return bill;
}

// The link of a HYPERLINK formula, with the text it shows when one is given.
struct FormulaLink {
  std::string link;
  std::optional<std::string> text;
};

std::optional<FormulaLink> hyperlink_in_formula(std::string_view formula) {
  std::string_view f = trim_ws(formula);
  while (!f.empty() && f.front() == '=') f.remove_prefix(1);
  size_t at = find_ascii_nocase(f, "HYPERLINK(");
  if (at == std::string_view::npos) return std::nullopt;
  std::string_view rest = f.substr(at + 10);
  std::vector<std::string> args;
  std::string current;
  bool quoted = false;
  bool closed = false;
  for (char c : rest) {
    if (c == '"') {
      quoted = !quoted;
    } else if (!quoted && (c == ',' || c == ';')) {
      args.push_back(trim_ws_copy(current));
      current.clear();
    } else if (!quoted && c == ')') {
      args.push_back(trim_ws_copy(current));
      closed = true;
      break;
    } else {
      current.push_back(c);
    }
  }
  (void)closed;  // an unfinished last argument is simply not appended
  if (args.empty() || args[0].empty()) return std::nullopt;
  FormulaLink out{args[0], std::nullopt};
  if (args.size() >= 2) out.text = args[1];
  return out;
}

// A row's texts by role, as views that stay valid until the next row: the
// texts of most cells are read in place and copied once, into the row.
struct RoleTexts {
  const CellRange& values;
  const BoqHeader& header;
  std::array<std::string, kBoqRoleCount> held = {};  // the texts of cells that hold no text
  std::string_view operator()(uint32_t row, BoqRole role) {
    auto col = header.column(role);
    if (!col) return {};
    return cell_text_view(values.at(row, *col), held[static_cast<size_t>(role)]);
  }
};

// Adds without stopping the reading: a sum beyond the decimal's range keeps
// the total it had.
void add_to(Decimal& total, const Decimal& value) {
  if (auto sum = total.checked_add(value)) total = *sum;
}

// Marks summary rows and their sub-items; answers, for each summary row, the
// index one past its last sub-item (0 for any other row).
std::vector<size_t> mark_summaries(std::vector<ImportRow>& rows) {
  auto continues = [](std::string_view b, std::string_view a) {
    if (b.size() <= a.size() || !b.starts_with(a)) return false;
    char next = b[a.size()];
    return next == ' ' || next == '-' || next == '.' || next == '/';
  };
  std::vector<size_t> group_end(rows.size(), 0);
  for (size_t i = 0; i + 1 < rows.size(); ++i) {
    std::string_view a = trim_cell_text(rows[i].reference);
    if (a.empty() || !rows[i].qty.empty() || !rows[i].rate.empty()) continue;
    if (!continues(trim_cell_text(rows[i + 1].reference), a)) continue;
    rows[i].is_summary = true;
    size_t j = i + 1;
    for (; j < rows.size() && continues(trim_cell_text(rows[j].reference), a); ++j) rows[j].is_sub_item = true;
    group_end[i] = j;
  }
  return group_end;
}

// A figure's text as a decimal, thousands commas and white space left out;
// 0 for one that is none.
Decimal parse_figure(std::string_view text) {
  const std::string_view trimmed = trim_cell_text(text);
  if (trimmed.find(',') == std::string_view::npos) return parse_decimal_or_zero(trimmed);
  return parse_decimal_or_zero(without_commas(trimmed));
}

// Quantity × rate to cents; a summary row adds nothing, nor does a product
// beyond the decimal's range.
Decimal row_amount(const ImportRow& r) {
  if (r.is_summary) return Decimal();
  auto product = parse_decimal_or_zero(r.qty).checked_mul(parse_decimal_or_zero(r.rate));
  return product ? product->round_half_away(2) : Decimal();
}

// Appended, never reserved to the exact size: that would copy every row
// read so far again for each sheet. Into an empty list, the list itself.
template <class T>
void append_moved(std::vector<T>& to, std::vector<T>& from) {
  if (to.empty()) {
    to.swap(from);
    return;
  }
  to.insert(to.end(), std::make_move_iterator(from.begin()), std::make_move_iterator(from.end()));
}

struct SheetResult {
  std::vector<ImportRow> rows;
  ImportBill bill;
  std::vector<ImportFinding> findings;
  // The quantities, rates and amounts of the rows taken that are formulas
  // saved without their results, by row.
  std::vector<CellPosition> unread_figures;
  // One per row: where it was read, with the indexes of its findings in
  // `findings`; and the row's place on the sheet (0-based), rising.
  std::vector<ImportRowRead> read;
  std::vector<uint32_t> sheet_rows;
};

// Where a row was read: "Bill 1 row 7" for the sheet's row 6 (0-based).
std::string row_place(const std::string& sheet, uint32_t sheet_row) {
  char digits[16];
  const auto end = std::to_chars(digits, digits + sizeof digits, uint64_t{sheet_row} + 1).ptr;
  std::string place;
  place.reserve(sheet.size() + 5 + static_cast<size_t>(end - digits));
  place.append(sheet).append(" row ").append(digits, end);
  return place;
}

// Whether the cell (sheet coordinates) is a formula saved without its result.
bool is_unread(const SheetData& data, CellPosition cell) {
  return std::binary_search(data.uncached_formulas.begin(), data.uncached_formulas.end(), cell);
}

// Each row and finding is charged to `budget`; past it the sheet is left
// part-read, for the caller to refuse the workbook.
SheetResult read_bill_sheet(const std::string& sheet, const SheetData& data, const BoqHeader& header,
                            ImportBudget& budget) {
  const CellRange& values = data.values;
  RoleTexts text{values, header};
  const SheetBill bill = bill_of_sheet(sheet);
  SheetResult out;
  struct RowAmount {
    bool read = false;
    Decimal value;
  };
  std::vector<RowAmount> amounts;  // one per row taken
  bool amount_unread = false;      // an amount cell held a formula without a stored result

  const size_t most = values.height() - header.row;
  out.rows.reserve(most);
  out.read.reserve(most);
  out.sheet_rows.reserve(most);
  amounts.reserve(most);
  for (uint32_t r = header.row + 1; r < values.height(); ++r) {
    const std::string_view ref = text(r, BoqRole::Ref);
    const std::string_view description = text(r, BoqRole::Description);
    const std::string_view qty = text(r, BoqRole::Qty);
    const std::string_view rate = text(r, BoqRole::Rate);
    const std::string_view amount = text(r, BoqRole::Amount);
    if (starts_with_total(description) || starts_with_total(ref) || (ref.empty() && description.empty())) {
      continue;
    }
    const uint32_t sheet_row = values.first_row() + r;

    std::string remarks;
    if (auto col = header.column(BoqRole::Remarks)) {
      const std::string_view cell = text(r, BoqRole::Remarks);
      const uint32_t sheet_col = values.first_col() + *col;
      if (auto link = data.links.find({sheet_row, sheet_col}); link != data.links.end()) {
        remarks = merge_cell_link_text(cell, link->second);
      } else if (const std::string* formula = data.formulas.at_sheet(sheet_row, sheet_col)) {
        auto fl = hyperlink_in_formula(*formula);
        remarks =
            fl ? merge_cell_link_text(fl->text ? std::string_view(*fl->text) : cell, fl->link) : std::string(cell);
      } else {
        remarks = cell;
      }
    }

    // Told by the cell's missing result, not by what it reads as: a writer
    // that does not calculate may store 0 or an empty text there.
    auto unread_figure = [&](BoqRole role) {
      const auto col = header.column(role);
      if (!col || !is_unread(data, {sheet_row, values.first_col() + *col})) return false;
      out.unread_figures.push_back({sheet_row, values.first_col() + *col});
      return true;
    };
    const bool qty_unread = unread_figure(BoqRole::Qty);
    const bool rate_unread = unread_figure(BoqRole::Rate);
    RowAmount row_amount_cell;
    if (unread_figure(BoqRole::Amount)) {
      amount_unread = true;
    } else if (is_number_text(amount)) {
      row_amount_cell.read = true;
      row_amount_cell.value = parse_figure(amount);
    }
    amounts.push_back(std::move(row_amount_cell));

    const bool qty_ok = qty_unread || qty.empty() || is_number_text(qty);
    const bool rate_ok = rate_unread || rate.empty() || is_number_text(rate);
    ImportRowRead read{row_place(sheet, sheet_row), std::string(trim_cell_text(amount)), {}};
    if (!qty_ok || !rate_ok) {
      read.findings.push_back(static_cast<int32_t>(std::min<size_t>(out.findings.size(), INT32_MAX)));
      out.findings.push_back({FindingSeverity::Warning, read.area,
                              "Quantity or rate is not a number (\"" + std::string(qty) + "\", \"" + std::string(rate) +
                                  "\"); imported as 0.",
                              "Correct the value in the BOQ after import."});
      if (!budget.add_bytes(preview_bytes(out.findings.back()))) return out;
    }

    ImportRow row;
    const std::string_view bill_cell = text(r, BoqRole::Bill);
    row.bill_no = bill_cell.empty() ? bill.no : std::string(bill_cell);
    row.reference = ref;
    row.description = description;
    row.unit = text(r, BoqRole::Unit);
    row.qty = qty_ok ? without_commas(trim_cell_text(qty)) : "";
    row.rate = rate_ok ? without_commas(trim_cell_text(rate)) : "";
    row.remarks = std::move(remarks);
    out.rows.push_back(std::move(row));
    if (!budget.add_row(preview_bytes(out.rows.back()))) return out;
    out.read.push_back(std::move(read));
    out.sheet_rows.push_back(sheet_row);
    if (!budget.add_bytes(preview_bytes(out.read.back()))) return out;
  }

  const std::vector<size_t> group_end = mark_summaries(out.rows);
  Decimal computed;
  for (const ImportRow& row : out.rows) add_to(computed, row_amount(row));
  // A summary row's amount already holds its sub-items' amounts: counting
  // both would state the group twice. Without an amount of its own, the
  // sub-items' amounts count instead.
  Decimal stated;
  for (size_t i = 0; i < out.rows.size();) {
    add_to(stated, amounts[i].value);
    i = out.rows[i].is_summary && amounts[i].read ? group_end[i] : i + 1;
  }
  const std::string computed_text = format_money_rounded(computed);
  const std::string stated_text = format_money_rounded(stated);
  // An amount that cannot be read leaves the column's total unknown: it is
  // neither compared nor given as a total, and the sheet's finding names it.
  if (!amount_unread && !stated.is_zero()) {
    auto diff = stated.checked_sub(computed);
    if (!diff || diff->abs() > Decimal(1)) {
      out.findings.push_back(
          {FindingSeverity::Warning, sheet,
           "Qty \u00d7 rate gives " + computed_text + " but the amount column totals " + stated_text + ".",
           "Check rounding or lump-sum lines in the source BOQ."});
      if (!budget.add_bytes(preview_bytes(out.findings.back()))) return out;
    }
  }
  // One bill per sheet, whatever bill numbers its rows carry. Formulas saved
  // without their results leave the amount column unknown, which an empty
  // text says; 0.00 would read as a total.
  out.bill = {bill.no, bill.name, static_cast<int32_t>(std::min<size_t>(out.rows.size(), INT32_MAX)), computed_text,
              amount_unread ? "" : stated_text};
  // Its number and name come from the sheet's name, which can be long.
  budget.add_bytes(preview_bytes(out.bill));
  return out;
}

// A header with amounts but neither a quantity nor a rate column heads a
// summary of the bills, not items: each row that names a bill (in its bill
// column, else its reference) and holds a number in its amount column states
// that bill's total. Without amounts the sheet states nothing and is read as
// a bill of items without quantities.
bool is_summary_header(const BoqHeader& header) {
  return header.column(BoqRole::Amount) && !header.column(BoqRole::Qty) && !header.column(BoqRole::Rate);
}

// A bill's stated total saved without its result is put in `unread`, not
// stated: as 0.00 it would check nothing.
std::vector<StatedBillTotal> read_summary_sheet(const SheetData& data, const BoqHeader& header,
                                                std::vector<CellPosition>& unread) {
  const CellRange& values = data.values;
  RoleTexts text{values, header};
  const BoqRole names = header.column(BoqRole::Bill) ? BoqRole::Bill : BoqRole::Ref;
  std::vector<StatedBillTotal> out;
  for (uint32_t r = header.row + 1; r < values.height(); ++r) {
    const std::string no(text(r, names));
    if (no.empty() || starts_with_total(no) || starts_with_total(text(r, BoqRole::Description))) continue;
    const CellPosition amount_cell{values.first_row() + r, values.first_col() + *header.column(BoqRole::Amount)};
    if (is_unread(data, amount_cell)) {
      unread.push_back(amount_cell);
      continue;
    }
    const std::string_view amount = text(r, BoqRole::Amount);
    if (!is_number_text(amount)) continue;
    out.push_back({no, format_money_rounded(parse_decimal_or_zero(without_commas(trim_cell_text(amount))))});
  }
  return out;
}

// The findings of a sheet's formulas saved without their results: a
// warning for each cell of a text column or outside the rows taken, as such
// a cell's text may be what it shows, then one finding of severity "bad"
// that names the figures among them: they refuse the save.
// Where `placed` is given, it gets each cell's sheet row with the index of
// its finding among `findings_before` and those that follow, so the preview
// can show the finding beside its row.
bool unread_findings(const std::string& sheet, const SheetData& data, std::vector<CellPosition> figures,
                     const std::function<bool(ImportFinding)>& finding, size_t findings_before = 0,
                     std::vector<std::pair<uint32_t, int32_t>>* placed = nullptr) {
  std::sort(figures.begin(), figures.end());
  size_t next = findings_before;
  auto place = [&](uint32_t sheet_row) {
    if (placed) placed->emplace_back(sheet_row, static_cast<int32_t>(std::min<size_t>(next, INT32_MAX)));
  };
  for (const CellPosition& pos : data.uncached_formulas) {
    if (std::binary_search(figures.begin(), figures.end(), pos)) continue;
    place(pos.first);
    if (!finding({FindingSeverity::Warning, sheet_cell_place(sheet, pos), kFormulaWithoutResult,
                  std::string(kSaveAgainFix)}))
      return false;
    ++next;
  }
  if (!data.kept_results.empty()) {
    UnreadCells kept;
    for (const CellPosition& pos : data.kept_results) kept.add(sheet, pos);
    if (!finding({FindingSeverity::Warning, kept.places(), kKeptResultsNote, kKeptResultsFix})) return false;
    ++next;
  }
  if (figures.empty()) return true;
  UnreadCells unread;
  for (const CellPosition& pos : figures) {
    unread.add(sheet, pos);
    place(pos.first);
  }
  return finding({FindingSeverity::Bad, unread.places(), unread.what(), kStoreResultsFix});
}

}  // namespace

std::string quoted_sheet(const std::string& name) {
  constexpr size_t kShown = 40;
  if (name.size() <= kShown) return "\"" + name + "\"";
  size_t cut = kShown;
  while (cut > 0 && (static_cast<unsigned char>(name[cut]) & 0xC0) == 0x80) --cut;
  return "\"" + name.substr(0, cut) + "\u2026\"";
}

std::string hidden_sheets_left_out(const std::vector<std::string>& sheets) {
  if (sheets.empty()) return "";
  constexpr size_t kNamed = 3;
  std::string names;
  const size_t named = std::min(sheets.size(), kNamed);
  for (size_t i = 0; i < named; ++i) {
    if (i > 0) names += i + 1 == named && sheets.size() <= kNamed ? " and " : ", ";
    names += quoted_sheet(sheets[i]);
  }
  if (sheets.size() > kNamed) names += " and " + std::to_string(sheets.size() - kNamed) + " more";
  return sheets.size() == 1
             ? " The hidden sheet " + names + " was left out: show it in a spreadsheet program to import it."
             : " The hidden sheets " + names + " were left out: show them in a spreadsheet program to import them.";
}

namespace {

Result<BoqDocument> read_document(WorkbookReader& reader) {
  ImportBudget& budget = reader.budget();
  BoqDocument document;
  ImportPreview& preview = document.preview;
  // Findings are part of the answer like rows: a sheet of formulas saved
  // without results gives one for each cell.
  auto finding = [&](ImportFinding f) {
    preview.findings.push_back(std::move(f));
    return budget.add_bytes(preview_bytes(preview.findings.back()));
  };
  std::optional<CommandError> unreadable;  // the first sheet that cannot be read
  std::vector<ImportRowRead>& rows_read = preview.rows_read.emplace();
  std::vector<std::string> hidden;
  const std::vector<std::string>& names = reader.sheet_names();
  for (size_t i = 0; i < names.size(); ++i) {
    const std::string& sheet = names[i];
    if (reader.sheet_hidden(i)) {
      hidden.push_back(sheet);
      // A superseded revision or a sheet of workings, not a bill.
      if (!finding({FindingSeverity::Info, sheet, "The sheet is hidden; sheet skipped.",
                    "If it holds items, show it in a spreadsheet program and import the workbook again."}))
        return budget.refusal();
      continue;
    }
    auto data = reader.read_sheet(i);
    if (!data) {
      if (budget.exceeded()) return budget.refusal();
      // The other sheets still make a preview; the user learns which sheet
      // is missing from it and why.
      if (!finding({FindingSeverity::Warning, sheet,
                    "The sheet cannot be read (" + data.error().message + "); sheet skipped.",
                    std::string(kSaveAgainFix)}))
        return budget.refusal();
      if (!unreadable) {
        unreadable =
            CommandError::invalid("The sheet " + quoted_sheet(sheet) + " cannot be read (" + data.error().message +
                                  "); open the workbook in a spreadsheet program, save it again and "
                                  "import it again.");
      }
      continue;
    }
    auto header = find_boq_header_row(data->values);
    if (!header) {
      if (!finding({FindingSeverity::Info, sheet, "No BOQ header row found; sheet skipped.",
                    "Add a header row with Item / Description / Unit / Qty / Rate."}))
        return budget.refusal();
      continue;
    }
    // The value of such a cell is unknown: it never reads as empty or 0
    // without a word.
    if (is_summary_header(*header)) {
      std::vector<CellPosition> unread;
      for (StatedBillTotal& t : read_summary_sheet(*data, *header, unread)) {
        if (!budget.add_row(sizeof t + 2 * sizeof(std::string) + held_text_bytes(t.no) + held_text_bytes(t.amount)))
          return budget.refusal();
        document.summary.push_back(std::move(t));
      }
      if (!unread_findings(sheet, *data, std::move(unread), finding)) return budget.refusal();
      if (!finding({FindingSeverity::Info, sheet,
                    "No Qty or Rate column; read as a summary of the bills, not imported.",
                    "If the sheet holds items, add Qty and Rate columns and import it again."}))
        return budget.refusal();
      continue;
    }
    SheetResult result = read_bill_sheet(sheet, *data, *header, budget);
    if (budget.exceeded()) return budget.refusal();
    std::vector<std::pair<uint32_t, int32_t>> cell_findings;  // (sheet row, finding)
    if (!unread_findings(sheet, *data, std::move(result.unread_figures), finding, preview.findings.size(),
                         &cell_findings))
      return budget.refusal();
    // Each row's findings by their places in the whole preview: the sheet's
    // own come after those already there, a cell's stands beside its row.
    const auto offset = static_cast<int32_t>(std::min<size_t>(preview.findings.size(), INT32_MAX / 2));
    for (ImportRowRead& read : result.read) {
      for (int32_t& f : read.findings) f += offset;
    }
    for (auto [sheet_row, f] : cell_findings) {
      auto at = std::lower_bound(result.sheet_rows.begin(), result.sheet_rows.end(), sheet_row);
      if (at == result.sheet_rows.end() || *at != sheet_row) continue;
      auto& own = result.read[static_cast<size_t>(at - result.sheet_rows.begin())].findings;
      // A row with several such figures names their one finding once.
      if (std::find(own.begin(), own.end(), f) == own.end()) own.insert(own.begin(), f);
    }
    append_moved(rows_read, result.read);
    append_moved(preview.rows, result.rows);
    preview.bills.push_back(std::move(result.bill));
    append_moved(preview.findings, result.findings);
  }
  // A text the save would refuse is named at its row before the save is offered.
  if (!name_texts_breaking_rules(preview, &budget)) return budget.refusal();
  if (preview.rows.empty()) {
    // Nothing read is no preview to offer. "No rows" alone would send the
    // user looking for a missing header row when a sheet could not be read
    // at all: then the reading fails naming that sheet and why.
    if (unreadable) return *unreadable;
    return CommandError::invalid(std::string(kNoRowsFound) + " " + kNoRowsFix + hidden_sheets_left_out(hidden));
  }
  return document;
}

}  // namespace

Result<BoqDocument> read_boq_workbook_document(const std::filesystem::path& path, ImportBudget* budget) {
  auto reader = WorkbookReader::open(path, budget);
  if (!reader) return CommandError::invalid("Cannot read the workbook: " + reader.error().message);
  try {
    return read_document(*reader);
  } catch (const std::bad_alloc&) {
    reader->budget().out_of_memory();
    return reader->budget().refusal();
  }
}

Result<ImportPreview> read_boq_workbook(const std::filesystem::path& path) {
  CVZ_TRY_ASSIGN(BoqDocument document, read_boq_workbook_document(path));
  return std::move(document.preview);
}

}  // namespace corvane
