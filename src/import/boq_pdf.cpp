#include "import/boq_pdf.h"

#include <algorithm>
#include <optional>
#include <string>
#include <string_view>

#include "import/boq_excel.h"
#include "import/pdf_text.h"
#include "util/numbers.h"
#include "util/text.h"

namespace corvane {
namespace {

// Lines before the first bill heading count under bill "1", in the rows as in
// the bills, so the rows are saved where the preview shows them.
const std::string kDefaultBill = "1";

std::string bill_key(const PdfBoqLine& line) { return line.bill_no.value_or(kDefaultBill); }

// A heading has a child when a later line's reference starts with its own
// and a point before another heading that does not.
bool has_child(const std::vector<PdfBoqLine>& lines, size_t at) {
  const std::string prefix = lines[at].ref + ".";
  for (size_t j = at + 1; j < lines.size(); ++j) {
    if (lines[j].ref.starts_with(prefix)) return true;
    if (lines[j].heading) return false;
  }
  return false;
}

// Quantity × rate to two places, or nothing when a figure does not parse or
// the product cannot be held.
std::optional<Decimal> line_product(const PdfBoqLine& line) {
  auto qty = parse_decimal(line.qty);
  auto rate = parse_decimal(line.rate);
  if (!qty || !rate) return std::nullopt;
  auto product = qty->checked_mul(*rate);
  if (!product) return std::nullopt;
  return product->round_half_away(2);
}

std::string item_area(const PdfBoqLine& line) { return "Page " + std::to_string(line.page) + ", item " + line.ref; }

std::optional<ImportFinding> amount_finding(const PdfBoqLine& line) {
  auto amount = parse_decimal(line.amount);
  if (!amount) return std::nullopt;
  auto product = line_product(line);
  if (!product) return std::nullopt;
  auto diff = product->checked_sub(*amount);
  if (diff && diff->abs() <= Decimal::from_scaled(1, 2)) return std::nullopt;
  return ImportFinding{
      FindingSeverity::Warn, item_area(line),
      "Quantity \u00d7 rate (" + line.qty + " \u00d7 " + line.rate + ") does not match the amount " + line.amount + ".",
      "Check the item in the PDF; the quantity and rate are imported, the amount is recalculated."};
}

bool is_unreadable(const std::string& figure) { return !figure.empty() && !parse_decimal(figure); }

// A quantity or rate that is no number (a comma out of place, say) is
// imported as 0 and reported, as the workbook reader does; kept as printed it
// would make the save refuse the whole import.
std::optional<ImportFinding> figure_finding(const PdfBoqLine& line) {
  if (!is_unreadable(line.qty) && !is_unreadable(line.rate)) return std::nullopt;
  return ImportFinding{FindingSeverity::Warn, item_area(line),
                       "Quantity or rate is not a number (\"" + line.qty + "\", \"" + line.rate + "\"); imported as 0.",
                       "Correct the value in the BOQ after import."};
}

// A total that would leave the decimal range keeps what it had.
void add_to(Decimal& total, const std::optional<Decimal>& value) {
  if (!value) return;
  if (auto sum = total.checked_add(*value)) total = *sum;
}

// Exactly two decimals, the rest cut off. Padded as text: near the top of the
// decimal range a second decimal digit would not fit in the number itself.
std::string two_places_cut(const Decimal& d) {
  std::string s = d.truncate(2).without_negative_zero().to_string();
  const size_t dot = s.find('.');
  if (dot == std::string::npos) return s + ".00";
  return s.append(2 - (s.size() - dot - 1), '0');
}

struct BillSum {
  ImportBill bill;
  Decimal computed;
  Decimal stated;
};

}  // namespace

ImportPreview build_pdf_boq_preview(const std::vector<PdfBoqLine>& lines, uint64_t page_count) {
  ImportPreview out;
  std::vector<ImportRowRead>& rows_read = out.rows_read.emplace();
  const auto next_finding = [&] { return static_cast<int32_t>(std::min<size_t>(out.findings.size(), INT32_MAX)); };
  std::optional<std::string> last_summary_prefix;
  for (size_t i = 0; i < lines.size(); ++i) {
    const PdfBoqLine& line = lines[i];
    ImportRow row;
    row.bill_no = bill_key(line);
    row.reference = line.ref;
    row.description = line.description;
    row.unit = line.unit;
    row.qty = is_unreadable(line.qty) ? "" : line.qty;
    row.rate = is_unreadable(line.rate) ? "" : line.rate;
    row.remarks = "PDF page " + std::to_string(line.page);
    ImportRowRead read{item_area(line), line.amount, {}};
    if (line.heading) {
      if (!has_child(lines, i)) continue;
      row.is_summary = true;
      last_summary_prefix = line.ref + ".";
    } else {
      row.is_sub_item = last_summary_prefix && line.ref.starts_with(*last_summary_prefix);
      for (auto finding : {figure_finding(line), amount_finding(line)}) {
        if (!finding) continue;
        read.findings.push_back(next_finding());
        out.findings.push_back(std::move(*finding));
      }
    }
    out.rows.push_back(std::move(row));
    rows_read.push_back(std::move(read));
  }

  std::vector<BillSum> bills;
  for (const PdfBoqLine& line : lines) {
    if (line.heading) continue;
    const std::string key = bill_key(line);
    auto it = std::find_if(bills.begin(), bills.end(), [&](const BillSum& b) { return b.bill.no == key; });
    if (it == bills.end()) {
      BillSum b;
      b.bill.no = key;
      b.bill.name = line.bill_name ? *line.bill_name : "Bill " + key;
      bills.push_back(std::move(b));
      it = std::prev(bills.end());
    }
    it->bill.items += 1;
    add_to(it->computed, line_product(line));
    add_to(it->stated, parse_decimal(line.amount));
  }
  for (BillSum& b : bills) {
    b.bill.computed = two_places_cut(b.computed);
    b.bill.stated = two_places_cut(b.stated);
    out.bills.push_back(std::move(b.bill));
  }

  // A text the save would refuse is named at its row before the save is offered.
  name_texts_breaking_rules(out);
  if (out.rows.empty()) {
    out.findings.push_back({FindingSeverity::Bad, "PDF",
                            "No BOQ items were recognised in " + std::to_string(page_count) + " page(s).",
                            "Use an Excel copy of the BOQ, or switch on the AI assistant to read this layout."});
  }
  return out;
}

Result<BoqDocument> read_boq_document(const std::filesystem::path& path) {
  const std::string name = path.filename().string();
  const size_t dot = name.rfind('.');
  const bool pdf = dot != std::string::npos && dot > 0 && to_lower_full(name.substr(dot + 1)) == "pdf";
  if (!pdf) return read_boq_workbook_document(path);
  CVZ_TRY_ASSIGN(std::vector<std::string> pages, read_pdf_page_texts(path));
  return BoqDocument{build_pdf_boq_preview(recognise_boq_lines(pages), pages.size()), {}};
}

Result<ImportPreview> preview_boq_file(const std::filesystem::path& path) {
  CVZ_TRY_ASSIGN(BoqDocument document, read_boq_document(path));
  return std::move(document.preview);
}

}  // namespace corvane
