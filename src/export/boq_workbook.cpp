/*
 * Builds a workbook from a bill of quantities so that its amounts recalculate when a quantity or
 * rate is edited. BoqWorkbookWriter writes the bill sheets first; each one hands back a reference
 * to its total cell, and the summary sheet is then built from those references. Formulas chain
 * upwards: quantity times rate, summary items over their children, bill totals over the top-level
 * items, the grand total over the bills. The value stored with each amount formula comes from the
 * view, not from adding up cells here. remark_link_target stands apart and decides whether a
 * remark becomes a hyperlink.
 */
#include "export/boq_workbook.h"

#include <algorithm>
#include <filesystem>
#include <set>
#include <utility>
#include <vector>

#include "export/xlsx.h"
#include "util/numbers.h"
#include "util/text.h"

namespace corvane {
namespace {

// Bounds the walk up the parents, so a chain of parent ids that loops back on itself still ends,
// at level 31.
constexpr int kMaxLevel = 31;
// A spreadsheet function takes at most 255 arguments; longer lists are
// summed in nested groups.
constexpr size_t kMaxSumArgs = 255;

// Zero-based sheet columns, in the order of the headings in write_bill: kAmount is 5, column F,
// and kLevel is 7, column H. Formulas are built from these values, so the two lists must change
// together. kKey is used only when item keys are given.
enum Col : uint16_t { kRef, kDescription, kUnit, kQty, kRate, kAmount, kRemarks, kLevel, kKey };

struct OwnFormats {
  lxw_format* description = nullptr;
  lxw_format* indented = nullptr;
  lxw_format* bold_label = nullptr;
};

OwnFormats make_own_formats(XlsxWorkbook& wb) {
  OwnFormats f;
  f.description = new_base_format(wb);
  format_set_align(f.description, LXW_ALIGN_VERTICAL_TOP);
  format_set_text_wrap(f.description);
  f.indented = new_base_format(wb);
  format_set_align(f.indented, LXW_ALIGN_VERTICAL_TOP);
  format_set_text_wrap(f.indented);
  format_set_indent(f.indented, 1);
  f.bold_label = new_base_format(wb);
  format_set_bold(f.bold_label);
  return f;
}

// What the summary needs from a bill sheet: the address of its total cell and the amount to store
// as that formula's value.
struct BillTotalRef {
  std::string formula;  // "'{sheet}'!F{n}"
  Decimal amount;
};

// An apostrophe inside a quoted sheet name has to be doubled, or it would end the name early:
// "Bill 2 Owner's" gives 'Bill 2 Owner''s'!F8.
std::string quoted_sheet_ref(const std::string& sheet, uint32_t row, uint16_t col) {
  std::string quoted;
  for (char c : sheet) {
    quoted.push_back(c);
    if (c == '\'') quoted.push_back('\'');
  }
  return "'" + quoted + "'!" + cell_ref(row, col);
}

// Builds a SUM over any number of cell references. With 600 of them it makes groups of 255, 255
// and 90, then calls itself on the three group sums, giving SUM(SUM(…),SUM(…),SUM(…)). Grouping
// shortens the list each time, so the recursion ends. An empty list gives "0", because SUM needs
// an argument.
std::string sum_of(const std::vector<std::string>& refs) {
  auto join = [](auto first, auto last) {
    std::string s;
    for (auto it = first; it != last; ++it) {
      if (!s.empty()) s += ',';
      s += *it;
    }
    return s;
  };
  if (refs.empty()) return "0";
  if (refs.size() <= kMaxSumArgs) return "SUM(" + join(refs.begin(), refs.end()) + ")";
  std::vector<std::string> groups;
  for (size_t i = 0; i < refs.size(); i += kMaxSumArgs) {
    const size_t end = std::min(refs.size(), i + kMaxSumArgs);
    groups.push_back(
        "SUM(" + join(refs.begin() + static_cast<std::ptrdiff_t>(i), refs.begin() + static_cast<std::ptrdiff_t>(end)) +
        ")");
  }
  return sum_of(groups);
}

// Counts the steps up through parent_id: an item without a parent is level 0, its child 1, its
// grandchild 2.
int level_of(const ItemRow& item, const std::unordered_map<int32_t, const ItemRow*>& in_bill) {
  int level = 0;
  const ItemRow* current = &item;
  while (current->parent_id) {
    ++level;
    if (level >= kMaxLevel) break;
    auto parent = in_bill.find(*current->parent_id);
    if (parent == in_bill.end()) break;
    current = parent->second;
  }
  return level;
}

// Serves one write() call. It keeps references to the workbook and the view, a view of the title
// and a pointer to the keys, so all of them must outlive that call; a null `keys` leaves the key
// column out.
class BoqWorkbookWriter {
 public:
  BoqWorkbookWriter(XlsxWorkbook& wb, const BoqView& view, std::string_view title, const ItemKeys* keys)
      : wb_(wb), view_(view), title_(title), keys_(keys) {}

  lxw_error write() {
    formats_ = build_workbook_formats(wb_);
    own_ = make_own_formats(wb_);
    std::set<std::string> used;
    // "Summary" is asked for before the bill names and with the same `used` set, so a bill cannot
    // take that name from it.
    const std::string summary_name = unique_sheet_name("Summary", used);
    std::vector<std::string> bill_sheets;
    for (const BillRow& bill : view_.bills) {
      bill_sheets.push_back(unique_sheet_name("Bill " + bill.no + " " + bill.name, used));
    }

    // Groups the items by bill in the view's order, which becomes the row order. The pointers lead
    // into view_.items, which stays unchanged while writing.
    std::unordered_map<int32_t, std::vector<const ItemRow*>> items_of_bill;
    for (const ItemRow& item : view_.items) items_of_bill[item.bill_id].push_back(&item);

    std::vector<BillTotalRef> totals;
    for (size_t b = 0; b < view_.bills.size(); ++b) {
      const BillRow& bill = view_.bills[b];
      BillTotalRef ref;
      // The [] lookup gives a bill without items an empty list, and its sheet is still written.
      LXW_TRY(write_bill(bill, bill_sheets[b], items_of_bill[bill.id], ref));
      totals.push_back(std::move(ref));
    }
    // The summary must come after the loop, since its formulas need the total row of each bill.
    // That also puts its tab last, which is why it is activated below.
    LXW_TRY(write_summary(summary_name, totals));
    if (lxw_worksheet* summary = workbook_get_worksheet_by_name(wb_.get(), summary_name.c_str())) {
      worksheet_activate(summary);
    }
    return LXW_NO_ERROR;
  }

 private:
  // Writes one bill's sheet with item i at zero-based row i + 2, below the title and the headings,
  // and fills `total` for the summary.
  lxw_error write_bill(const BillRow& bill, const std::string& sheet_name, const std::vector<const ItemRow*>& items,
                       BillTotalRef& total) {
    lxw_error e = LXW_NO_ERROR;
    lxw_worksheet* ws = add_worksheet(wb_, sheet_name, e);
    if (!ws) return e;
    std::vector<std::string> headings = {"BOQ ID", "Description", "Unit", "Qty", "Rate", "Amount", "Remarks", "Level"};
    if (keys_) headings.emplace_back(kItemKeyHeading);
    SheetWriter sheet;
    LXW_TRY(begin_sheet(ws, formats_, std::string(title_) + " — Bill " + bill.no + " " + bill.name, headings, sheet));

    // These maps are complete before the first item is written, because a summary item may refer
    // to children in rows further down.
    std::unordered_map<int32_t, const ItemRow*> in_bill;
    std::unordered_map<int32_t, uint32_t> row_of;
    std::unordered_map<int32_t, std::vector<int32_t>> children;
    for (size_t i = 0; i < items.size(); ++i) {
      in_bill.emplace(items[i]->id, items[i]);
      row_of.emplace(items[i]->id, static_cast<uint32_t>(i + 2));
    }
    for (const ItemRow* item : items) {
      if (item->parent_id) children[*item->parent_id].push_back(item->id);
    }
    for (size_t i = 0; i < items.size(); ++i) {
      LXW_TRY(write_item(sheet, static_cast<uint32_t>(i + 2), *items[i], in_bill, row_of, children));
    }

    const auto n = static_cast<uint32_t>(items.size());
    // Four items fill rows 2 to 5, row 6 stays empty and the total goes to row 7, which the
    // spreadsheet shows as row 8.
    const uint32_t total_row = n + 3;  // zero-based: one empty row after the items
    const std::string label = clean_cell_text("Total Bill " + bill.no);
    LXW_TRY(worksheet_write_string(ws, total_row, kDescription, label.c_str(), own_.bold_label));
    // Only level 0 is added up, since a summary item already contains its children and adding both
    // would count them twice. Four items give SUMIF(H3:H6,0,F3:F6). With no items the range would
    // run backwards, so the formula is "0".
    const std::string total_formula = n == 0 ? std::string("0")
                                             : "SUMIF(" + cell_ref(2, kLevel) + ":" + cell_ref(n + 1, kLevel) + ",0," +
                                                   cell_ref(2, kAmount) + ":" + cell_ref(n + 1, kAmount) + ")";
    total.amount = parse_decimal_or_zero(bill.amount);
    LXW_TRY(write_formula_cell(sheet, total_row, kAmount, total_formula, total.amount, formats_.money_bold_format));
    total.formula = quoted_sheet_ref(sheet_name, total_row, kAmount);

    // The general widths go first: the calls below set the same columns again, and the later
    // setting, including the hidden flag, is the one that holds.
    LXW_TRY(apply_column_widths(sheet));
    LXW_TRY(worksheet_set_column(ws, kDescription, kDescription, 60, nullptr));
    LXW_TRY(worksheet_set_column(ws, kRemarks, kRemarks, 40, nullptr));
    lxw_row_col_options hidden{};
    hidden.hidden = 1;
    // The size check guards the index when no width was tracked for this column; 8 is then used.
    const double level_width = sheet.widths.size() > kLevel ? std::min(sheet.widths[kLevel], 70.0) : 8;
    LXW_TRY(worksheet_set_column_opt(ws, kLevel, kLevel, level_width, nullptr, &hidden));
    if (keys_) {
      const double key_width = sheet.widths.size() > kKey ? std::min(sheet.widths[kKey], 70.0) : 8;
      LXW_TRY(worksheet_set_column_opt(ws, kKey, kKey, key_width, nullptr, &hidden));
    }
    return LXW_NO_ERROR;
  }

  lxw_error write_item(SheetWriter& sheet, uint32_t row, const ItemRow& item,
                       const std::unordered_map<int32_t, const ItemRow*>& in_bill,
                       const std::unordered_map<int32_t, uint32_t>& row_of,
                       const std::unordered_map<int32_t, std::vector<int32_t>>& children) {
    // The level picks the description's format here, with one indent for every depth below the
    // top, and is also written to the hidden column that the bill total's SUMIF tests.
    const int level = level_of(item, in_bill);
    LXW_TRY(write_text_cell(sheet, row, kRef, item.reference));
    const std::string description = clean_cell_text(item.description);
    LXW_TRY(worksheet_write_string(sheet.worksheet, row, kDescription, description.c_str(),
                                   level >= 1 ? own_.indented : own_.description));
    LXW_TRY(write_text_cell(sheet, row, kUnit, item.unit));

    const Decimal amount = parse_decimal_or_zero(item.amount);
    // A priced item in row 3 gets ROUND(D3*E3,2), so the sums above it add amounts already rounded
    // to two decimals.
    if (!item.is_summary) {
      LXW_TRY(write_number_cell(sheet, row, kQty, parse_decimal_or_zero(item.qty), formats_.number_format));
      LXW_TRY(write_number_cell(sheet, row, kRate, parse_decimal_or_zero(item.rate), formats_.money_format));
      const std::string formula = "ROUND(" + cell_ref(row, kQty) + "*" + cell_ref(row, kRate) + ",2)";
      LXW_TRY(write_formula_cell(sheet, row, kAmount, formula, amount, formats_.money_format));
    } else {
      // A summary item has no quantity or rate, only the sum of its direct children; deeper ones
      // arrive through those children's own sums. Without children the formula is "0". The at()
      // lookup finds each child, as `children` and `row_of` are built from the same items.
      std::vector<std::string> refs;
      if (auto kids = children.find(item.id); kids != children.end()) {
        for (int32_t child : kids->second) refs.push_back(cell_ref(row_of.at(child), kAmount));
      }
      LXW_TRY(write_formula_cell(sheet, row, kAmount, sum_of(refs), amount, formats_.money_bold_format));
    }

    if (auto target = remark_link_target(item.remarks)) {
      // The link cell cleans the shown text itself; cleaning it here as well
      // would escape a literal "_xHHHH_" twice.
      LXW_TRY(write_link_cell(sheet.worksheet, row, kRemarks, *target, item.remarks, own_.description));
    } else {
      LXW_TRY(write_text_cell(sheet, row, kRemarks, item.remarks));
    }
    LXW_TRY(write_number_cell(sheet, row, kLevel, Decimal(level), formats_.text_format));
    if (keys_) {
      // An item missing from the map gets an empty key cell.
      auto key = keys_->find(item.id);
      LXW_TRY(write_text_cell(sheet, row, kKey, key == keys_->end() ? std::string_view() : key->second));
    }
    return LXW_NO_ERROR;
  }

  // Expects `totals` in the order of view_.bills, one entry for each bill, as write() builds it.
  lxw_error write_summary(const std::string& name, const std::vector<BillTotalRef>& totals) {
    lxw_error e = LXW_NO_ERROR;
    lxw_worksheet* ws = add_worksheet(wb_, name, e);
    if (!ws) return e;
    SheetWriter sheet;
    LXW_TRY(begin_sheet(ws, formats_, std::string(title_) + " — BOQ summary",
                        {"Bill", "Description", "Amount", "% of total"}, sheet));
    const auto nb = static_cast<uint32_t>(view_.bills.size());
    // Two bills take rows 2 and 3, so the total is in row 4 and `grand_ref` is C5.
    const uint32_t total_row = nb + 2;  // zero-based, right after the last bill
    const Decimal grand = parse_decimal_or_zero(view_.totals.original) + parse_decimal_or_zero(view_.totals.variations);
    // Makes the same test at two decimals as the formula in the percentage column, so the stored
    // share and the recalculated one treat a near-zero total alike: both give 0.
    const bool grand_is_zero = grand.round_half_away(2).is_zero();
    const std::string grand_ref = cell_ref(total_row, 2);
    for (uint32_t b = 0; b < nb; ++b) {
      const uint32_t row = b + 2;
      const BillRow& bill = view_.bills[b];
      LXW_TRY(write_text_cell(sheet, row, 0, bill.no));
      LXW_TRY(write_text_cell(sheet, row, 1, bill.name));
      LXW_TRY(write_formula_cell(sheet, row, 2, totals[b].formula, totals[b].amount, formats_.money_format));
      Decimal share;
      if (!grand_is_zero) {
        // A division that yields no result leaves the share at its default.
        if (auto q = totals[b].amount.checked_div(grand)) share = *q;
      }
      const std::string pct = "IF(ROUND(" + grand_ref + ",2)=0,0," + cell_ref(row, 2) + "/" + grand_ref + ")";
      LXW_TRY(write_formula_cell(sheet, row, 3, pct, share, formats_.pct_format));
    }
    LXW_TRY(worksheet_write_string(ws, total_row, 1, "Total", own_.bold_label));
    const std::string sum = nb == 0 ? std::string("0") : "SUM(" + cell_ref(2, 2) + ":" + cell_ref(nb + 1, 2) + ")";
    LXW_TRY(write_formula_cell(sheet, total_row, 2, sum, grand, formats_.money_bold_format));
    return apply_column_widths(sheet);
  }

  XlsxWorkbook& wb_;
  const BoqView& view_;
  std::string_view title_;
  const ItemKeys* keys_;
  WorkbookFormats formats_;
  OwnFormats own_;
};

// substr shortens the count to what `s` holds, so text shorter than the prefix simply compares
// unequal.
bool starts_with(std::string_view s, std::string_view prefix) { return s.substr(0, prefix.size()) == prefix; }

bool is_link_trim_char(char c) {
  return c == '"' || c == '\'' || c == '(' || c == ')' || c == ',' || c == ';' || c == '<' || c == '>';
}

}  // namespace

std::optional<std::string> remark_link_target(std::string_view remarks) {
  std::string word;
  auto consider = [&]() -> std::optional<std::string> {
    std::string_view w = word;
    while (!w.empty() && is_link_trim_char(w.front())) w.remove_prefix(1);
    while (!w.empty() && is_link_trim_char(w.back())) w.remove_suffix(1);
    if (starts_with(w, "http://") || starts_with(w, "https://")) return std::string(w);
    if (starts_with(w, "www.")) return "https://" + std::string(w);
    return std::nullopt;
  };
  for (char32_t c : decode_utf8(remarks)) {
    if (!is_white_space(c)) {
      append_utf8(word, c);
      continue;
    }
    if (auto link = consider()) return link;
    word.clear();
  }
  // The last word has no white space after it, so it is tested here. Empty remarks end here too,
  // with no link.
  return consider();
}

Status write_boq_workbook(const BoqView& view, std::string_view title, const std::filesystem::path& path,
                          const ItemKeys* keys) {
  return write_workbook_replacing(path,
                                  [&](XlsxWorkbook& wb) { return BoqWorkbookWriter(wb, view, title, keys).write(); });
}

}  // namespace corvane
