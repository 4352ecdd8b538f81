#include "import/import_preview.h"

#include <algorithm>
#include <cstring>

#include "import/workbook_reader.h"
#include "util/json_text.h"
#include "util/record_texts.h"
#include "util/text.h"

namespace corvane {

namespace {

// What a member string holds on the heap, and its text in the answer; the
// string itself is counted in its record's size.
uint64_t string_bytes(const std::string& s) { return held_text_bytes(s) + json_text_bytes(s); }

}  // namespace

namespace {

// Whether a text holds a byte the answer escapes (a control character, a
// quote, a backslash), told eight bytes at a time: most hold none.
bool holds_escaped(std::string_view s) {
  constexpr uint64_t kOnes = 0x0101010101010101ull, kHigh = 0x8080808080808080ull;
  // A byte below 0x20, or equal to a quote or a backslash, somewhere in the
  // word: the borrow of a subtraction reaches a byte's high bit only where a
  // byte below the one subtracted stands (at or below it in the word).
  auto in_word = [](uint64_t w) {
    const uint64_t quote = w ^ (kOnes * '"'), backslash = w ^ (kOnes * '\\');
    const uint64_t hits = ((w - kOnes * 0x20) & ~w) | ((quote - kOnes) & ~quote) | ((backslash - kOnes) & ~backslash);
    return (hits & kHigh) != 0;
  };
  size_t i = 0;
  for (; i + 8 <= s.size(); i += 8) {
    uint64_t w;
    std::memcpy(&w, s.data() + i, 8);
    if (in_word(w)) return true;
  }
  if (i == s.size()) return false;
  uint64_t w = kOnes * 'a';  // the rest, made up with a letter
  std::memcpy(&w, s.data() + i, s.size() - i);
  return in_word(w);
}

}  // namespace

uint64_t json_text_bytes(std::string_view s) {
  uint64_t n = s.size() + 2;
  if (!holds_escaped(s)) return n;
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
    // The finding came back from the caller: its words are the preview's
    // own, shown on one line without the characters that would break it.
    const auto quoted = [](const std::string& part) { return mend_text(part, text_rules::Note).text; };
    if (f.severity.value() == FindingSeverity::Bad) {
      std::string words = quoted(f.area) + ": " + quoted(f.text) + " " + quoted(f.fix);
      for (char& c : words)
        if (c == '\n' || c == '\r' || c == '\t') c = ' ';
      return CommandError::invalid(std::move(words));
    }
  }
  return std::nullopt;
}

namespace {

constexpr char kCorrectInFile[] = "Correct it in the file and import it again.";
// What a finding's index in a row's list of findings takes, as the budget counts it.
constexpr uint64_t kFindingIndexBytes = sizeof(int32_t) + 11;

}  // namespace

bool name_texts_breaking_rules(ImportPreview& preview, ImportBudget* budget) {
  std::vector<ImportRowRead>* read =
      preview.rows_read && preview.rows_read->size() == preview.rows.size() ? &*preview.rows_read : nullptr;
  // Adds the finding at `place`, or at `fallback` where the place itself
  // breaks the rule of a finding's area; beside the rows `beside` gives,
  // where the preview tells where its rows stand.
  const auto name = [&](std::string place, std::string fallback, const CommandError& broken, auto&& beside) {
    const auto at = static_cast<int32_t>(std::min<size_t>(preview.findings.size(), INT32_MAX));
    ImportFinding finding{FindingSeverity::Bad, std::move(place), broken.message, kCorrectInFile};
    // Swapped, not assigned: assigned, a short text keeps the long one's buffer.
    if (record_text_refusal(finding)) finding.area.swap(fallback);
    preview.findings.push_back(std::move(finding));
    uint64_t bytes = preview_bytes(preview.findings.back());
    if (read) {
      beside([&](size_t row) {
        auto& own = (*read)[row].findings;
        own.insert(own.begin(), at);
        bytes += kFindingIndexBytes;
      });
    }
    return !budget || budget->add_bytes(bytes);
  };

  // The readers' findings quote the file's cells: one that breaks its rule
  // is named where it stands, beside the rows it is about.
  const size_t given = preview.findings.size();
  for (size_t f = 0; f < given; ++f) {
    const auto broken = record_text_refusal(preview.findings[f]);
    if (!broken) continue;
    const auto about_it = [&](auto&& place_beside) {
      for (size_t row = 0; row < read->size(); ++row) {
        const auto& own = (*read)[row].findings;
        if (std::find(own.begin(), own.end(), static_cast<int32_t>(f)) != own.end()) place_beside(row);
      }
    };
    if (!name(preview.findings[f].area, "BOQ file", *broken, about_it)) return false;
  }
  for (size_t i = 0; i < preview.rows.size(); ++i) {
    auto broken = record_text_refusal(preview.rows[i]);
    if (!broken && read) broken = record_text_refusal((*read)[i]);
    if (!broken) continue;
    std::string row = "Row " + std::to_string(i + 1);
    std::string place = read ? (*read)[i].area : row;
    if (!name(std::move(place), std::move(row), *broken, [i](auto&& place_beside) { place_beside(i); })) return false;
  }
  for (size_t b = 0; b < preview.bills.size(); ++b) {
    const auto broken = record_text_refusal(preview.bills[b]);
    if (!broken) continue;
    if (!name("Bill " + trim_ws_copy(preview.bills[b].no), "Bill " + std::to_string(b + 1), *broken, [](auto&&) {}))
      return false;
  }
  return true;
}

uint64_t preview_bytes(const ImportRowRead& read) {
  constexpr uint64_t kReadText = 35;
  return sizeof(ImportRowRead) + kReadText + string_bytes(read.area) + string_bytes(read.amount) +
         read.findings.size() * (sizeof(int32_t) + 11);
}

std::string write_import_preview_json(const ImportPreview& preview) {
  // Texts from files may hold broken UTF-8; they are repaired, not refused.
  return dump_json(to_json_value(preview), -1, ' ', false, Json::error_handler_t::replace);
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
