// A BoQ file's row whose texts break the rules their record declares (a BOQ
// ID past 60 characters, a control character in a unit) is named in the
// preview, beside its row, by a finding of severity "bad" that keeps the save
// from being offered; nothing of the file is cut or cleaned. The save of such
// a preview is refused and stores nothing. A PDF's rows are held to the same
// rules.
#include <gtest/gtest.h>

#include "import/boq_pdf.h"
#include "support/boq_fixture.h"
#include "support/spreadsheet_fixtures.h"

namespace corvane::testing {
namespace {

constexpr const char* kFix = "Correct it in the file and import it again.";

// The texts of the case's row; control characters as a workbook escapes them.
struct RowTexts {
  std::string ref = "1.2";
  std::string description = "Blockwork";
  std::string unit = "m2";
  std::string qty = "";     // empty: the number 1
  std::string amount = "";  // empty: the number 5
};

class BoqRowTexts : public BoqFixture {
 protected:
  // A bill sheet: its header, a fine row 2 and the case's row 3.
  std::string workbook(const RowTexts& t) {
    const std::string data =
        "<row r=\"1\">" + text_cell("A1", "Item") + text_cell("B1", "Description") + text_cell("C1", "Unit") +
        text_cell("D1", "Qty") + text_cell("E1", "Rate") + text_cell("F1", "Amount") + "</row><row r=\"2\">" +
        text_cell("A2", "1.1") + text_cell("B2", "Excavation") + text_cell("C2", "m3") + number_cell("D2", "2") +
        number_cell("E2", "3") + number_cell("F2", "6") + "</row><row r=\"3\">" + text_cell("A3", t.ref) +
        text_cell("B3", t.description) + text_cell("C3", t.unit) +
        (t.qty.empty() ? number_cell("D3", "1") : text_cell("D3", t.qty)) + number_cell("E3", "5") +
        (t.amount.empty() ? number_cell("F3", "5") : text_cell("F3", t.amount)) + "</row>";
    const auto file = dir / ("boq" + std::to_string(++files) + ".xlsx");
    write_zip(file, xlsx_members({{"Bill 1", data}}));
    return file.string();
  }
  ScratchDir dir;
  int files = 0;
};

TEST_F(BoqRowTexts, ARowBreakingItsRulesIsNamedBesideItAndNotSaved) {
  struct Case {
    const char* name;
    RowTexts row;
    std::string named;        // the "bad" finding, "{area}: {text}"; empty: the row is saved
    std::string stored = "";  // ref|unit|description of the row saved
  };
  const std::string long_ref(70, 'A');
  const std::vector<Case> cases = {
      {"a BOQ ID of 70 characters", {.ref = long_ref}, "Bill 1 row 3: BOQ ID is too long (60 characters at most)."},
      {"a BOQ ID of 60", {.ref = std::string(60, 'B')}, "", std::string(60, 'B') + "|m2|Blockwork"},
      {"an ESC in a unit", {.unit = "m_x001B_2"}, "Bill 1 row 3: Unit contains a control character."},
      // Shown the same without it, and still named: the file is corrected, not the row.
      {"a bell ending a unit", {.unit = "m2_x0007_"}, "Bill 1 row 3: Unit contains a control character."},
      {"a line break inside a unit", {.unit = "m_x000A_2"}, "Bill 1 row 3: Unit contains a control character."},
      {"a unit past 20 characters",
       {.unit = std::string(21, 'u')},
       "Bill 1 row 3: Unit is too long (20 characters at most)."},
      {"a description past 20,000 characters",
       {.description = std::string(20001, 'd')},
       "Bill 1 row 3: Description is too long (20000 characters at most)."},
      {"a form feed in a description",
       {.description = "Block_x000C_work"},
       "Bill 1 row 3: Description contains a control character."},
      {"an ESC in the amount as printed", {.amount = "5_x001B_"}, "Bill 1 row 3: Amount contains a control character."},
      // The warning that quotes the quantity quotes its ESC too.
      {"an ESC in a quantity that is no number",
       {.qty = "1_x001B_"},
       "Bill 1 row 3: Text contains a control character."},
      {"line breaks and a tab in a description",
       {.description = "Block_x000D__x000A_work_x0009_200"},
       "",
       "1.2|m2|Block\r\nwork\t200"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Envelope preview = call("preview_boq_import", {{"path", workbook(c.row)}});
    ASSERT_TRUE(is_ok(preview)) << message_of(preview);
    const JsonIn& p = preview.value;
    std::vector<std::string> bad;
    for (const JsonIn& f : p["findings"]) {
      if (f["severity"] != "bad") continue;
      bad.push_back(f["area"].get<std::string>() + ": " + f["text"].get<std::string>());
      EXPECT_EQ(f["fix"], kFix);
    }
    EXPECT_EQ(bad, c.named.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.named});
    // Beside its row and no other.
    const JsonIn& read = p["rowsRead"];
    ASSERT_EQ(read.size(), 2u);
    for (const JsonIn& f : read[0]["findings"]) EXPECT_NE(p["findings"][f.get<size_t>()]["severity"], "bad");
    if (!c.named.empty()) {
      ASSERT_FALSE(read[1]["findings"].empty());
      const JsonIn& first = p["findings"][read[1]["findings"][0].get<size_t>()];
      EXPECT_EQ(first["area"].get<std::string>() + ": " + first["text"].get<std::string>(), c.named);
    }

    const int32_t before = version();
    const std::string items = scalar("SELECT COUNT(*) FROM boq_items");
    const Envelope saved = call("import_boq_preview", {{"projectId", project}, {"version", before}, {"preview", p}});
    if (c.named.empty()) {
      ASSERT_TRUE(is_ok(saved)) << message_of(saved);
      EXPECT_EQ(scalar("SELECT ref || '|' || unit || '|' || description FROM boq_items ORDER BY id DESC LIMIT 1"),
                c.stored);
      continue;
    }
    // The reader's own words, which the finding repeats after the row's place.
    EXPECT_EQ(kind_of(saved), "invalid");
    EXPECT_EQ(message_of(saved), c.named.substr(c.named.find(": ") + 2));
    EXPECT_EQ(version(), before);
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM boq_items"), items);
  }
}

TEST(BoqPdfRowTexts, ARowBreakingItsRulesIsNamedBesideIt) {
  PdfBoqLine fine;
  fine.ref = "1.1";
  fine.description = "Excavation";
  fine.unit = "m3";
  fine.qty = "2";
  fine.rate = "3";
  fine.amount = "6.00";
  fine.page = 1;
  PdfBoqLine long_ref = fine;
  long_ref.ref = "1." + std::string(68, '2');
  long_ref.page = 2;
  PdfBoqLine escaped = fine;
  escaped.ref = "1.3";
  escaped.unit = "m\x1b";
  const ImportPreview p = build_pdf_boq_preview({fine, long_ref, escaped}, 2);
  ASSERT_TRUE(p.rows_read);
  ASSERT_EQ(p.rows_read->size(), 3u);
  const auto beside = [&](size_t row) {
    std::vector<std::string> out;
    for (const int32_t f : (*p.rows_read)[row].findings) {
      const ImportFinding& finding = p.findings.at(static_cast<size_t>(f));
      out.push_back(std::string(finding.severity) + "|" + finding.area + ": " + finding.text + " " + finding.fix);
    }
    return out;
  };
  EXPECT_EQ(beside(0), std::vector<std::string>{});
  EXPECT_EQ(beside(1), std::vector<std::string>{"bad|Page 2, item " + long_ref.ref +
                                                ": BOQ ID is too long (60 characters at most). " + kFix});
  EXPECT_EQ(beside(2),
            std::vector<std::string>{"bad|Page 1, item 1.3: Unit contains a control character. " + std::string(kFix)});
  // The rows stay as the file printed them.
  EXPECT_EQ(p.rows[1].reference, long_ref.ref);
  EXPECT_EQ(p.rows[2].unit, "m\x1b");
}

}  // namespace
}  // namespace corvane::testing
