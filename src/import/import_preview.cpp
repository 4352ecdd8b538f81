#include "import/import_preview.h"

#include "import/workbook_reader.h"

namespace corvane {

namespace {

// What a member string holds on the heap, and its text in the answer; the
// string itself is counted in its record's size.
uint64_t string_bytes(const std::string& s) { return held_text_bytes(s) + json_text_bytes(s); }

}  // namespace

uint64_t json_text_bytes(std::string_view s) {
  uint64_t n = s.size() + 2;
  for (const char c : s) {
    const auto u = static_cast<unsigned char>(c);
    if (u >= 0x20 && c != '"' && c != '\\') continue;
    // \b \t \n \f \r, a quote and a backslash take one byte more; every
    // other control character five.
    n += (c == '"' || c == '\\' || c == '\b' || c == '\t' || c == '\n' || c == '\f' || c == '\r') ? 1 : 5;
  }
  return n;
}

uint64_t preview_bytes(const ImportRow& row) {
  // The members' names and the flags, as the answer writes them.
  constexpr uint64_t kRowText = 110;
  return sizeof(ImportRow) + kRowText + (row.bill_no ? string_bytes(*row.bill_no) : 4) + string_bytes(row.reference) +
         string_bytes(row.description) + string_bytes(row.unit) + string_bytes(row.qty) + string_bytes(row.rate) +
         string_bytes(row.remarks);
}

uint64_t preview_bytes(const ImportBill& bill) {
  constexpr uint64_t kBillText = 50;
  return sizeof(ImportBill) + kBillText + string_bytes(bill.no) + string_bytes(bill.name) +
         string_bytes(bill.computed) + string_bytes(bill.stated);
}

uint64_t preview_bytes(const ImportFinding& finding) {
  constexpr uint64_t kFindingText = 45;
  return sizeof(ImportFinding) + kFindingText + string_bytes(finding.area) + string_bytes(finding.text) +
         string_bytes(finding.fix);
}

std::optional<CommandError> unsaveable_preview_refusal(const ImportPreview& preview) {
  for (const ImportFinding& f : preview.findings) {
    if (f.severity.value() == FindingSeverity::Bad) return CommandError::invalid(f.area + ": " + f.text + " " + f.fix);
  }
  return std::nullopt;
}

uint64_t preview_bytes(const ImportRowRead& read) {
  constexpr uint64_t kReadText = 35;
  return sizeof(ImportRowRead) + kReadText + string_bytes(read.area) + string_bytes(read.amount) +
         read.findings.size() * (sizeof(int32_t) + 11);
}

std::string write_import_preview_json(const ImportPreview& preview) {
  // Texts from files may hold broken UTF-8; they are repaired, not refused.
  return to_json_value(preview).dump(-1, ' ', false, Json::error_handler_t::replace);
}

void write_findings_json(Json& object, const std::vector<ImportFinding>& findings) {
  object["findings"] = to_json_value(findings);
}

void serialize_findings_field(JsonIn& object, const std::vector<ImportFinding>& findings) {
  JsonIn list = JsonIn::array();
  for (const ImportFinding& f : findings) {
    list.push_back(JsonIn{{"severity", f.severity}, {"area", f.area}, {"text", f.text}, {"fix", f.fix}});
  }
  object["findings"] = std::move(list);
}

}  // namespace corvane
