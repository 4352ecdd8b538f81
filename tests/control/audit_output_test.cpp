// A stored commercial audit run as output, through the dispatcher: the report
// document in English and in its Arabic edition, the findings workbook read
// back, the PDF for every format but "xlsx", and exports that must leave the
// user's files alone. Runs and findings are written straight into their
// tables, so these tests do not depend on the checks.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "support/control_fixture.h"
#include "support/tool_output.h"
#include "support/xlsx_package.h"

namespace corvane::testing {
namespace {

// Reads the bytes unchanged. A file that cannot be opened gives an empty string, the same as an
// empty file.
std::string file_text(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// Tests store a run, add findings to it, then read it back through the two commands by the id that
// add_run returns.
class AuditOutput : public ControlFixture {
 protected:
  // The defaults make a high revenue finding on no item, so a test names only what matters to it.
  // Designated initialisers must keep the order of these fields. Severity and the info flag are
  // separate: setting severity to "info" does not set the flag.
  struct Finding {
    std::string audit = "revenue";
    std::string severity = "high";
    std::optional<int32_t> item{};
    int64_t cents = 0;
    bool info = false;
    std::string text = "A finding";
    std::string fix = "";
  };
  int32_t add_run(const std::string& narrative = "", const std::string& cutoff = "2026-03-31") {
    return insert(
        "INSERT INTO audit_runs (project_id, cutoff, narrative, created_at, created_by) VALUES (?1, ?2, ?3, "
        "'2026-04-01T08:00:00+00:00', ?4)",
        project, cutoff, narrative, admin_id);
  }
  void add_finding(int32_t run, const Finding& f) {
    insert(
        "INSERT INTO audit_findings (run_id, audit, severity, item_id, amount_at_risk_c, info_only, text, fix) "
        "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8)",
        run, f.audit, f.severity, f.item, f.cents, f.info ? 1 : 0, f.text, f.fix);
  }
  // Returns the whole envelope, so that tests of refusals can read the message; report_ok is for
  // runs that must succeed.
  Envelope report(int32_t run, const std::string& lang) {
    return call("audit_report", {{"runId", run}, {"lang", lang}});
  }
  // Uses EXPECT because an ASSERT cannot be used in a function that returns a value. After a
  // failure the test goes on with whatever value the envelope holds.
  Json report_ok(int32_t run, const std::string& lang = "en") {
    auto r = report(run, lang);
    EXPECT_TRUE(is_ok(r)) << message_of(r);
    return r.value;
  }
  Envelope export_run(int32_t run, const std::string& format, const std::string& path, const std::string& lang = "en") {
    return call("export_commercial_audit", {{"runId", run}, {"format", format}, {"lang", lang}, {"path", path}});
  }
  // A name may include a folder, which is not created: "missing/audit.pdf" gives a path whose
  // folder does not exist.
  std::string path(const std::string& name) { return (dir.path / name).string(); }

  // Revenue: a high finding on item "A.1", an information-only one on "A.2";
  // PS / PC: a medium finding on no item; 1,234,567.50 at risk in all.
  int32_t add_mixed_run(const std::string& narrative) {
    // The findings go in out of order, PS / PC first and the information one before the high one,
    // so the report has to order them itself. The total is 567.50 + 1,234,000.00; the 500.00 of
    // the information finding stays out.
    const int32_t bill = add_bill("1");
    const int32_t a1 = add_item({.bill = bill, .ref = "A.1", .qty = "1", .rate = "1"});
    const int32_t a2 = add_item({.bill = bill, .ref = "A.2", .qty = "1", .rate = "1"});
    const int32_t run = add_run(narrative);
    add_finding(run, {.audit = "ps", .severity = "medium", .cents = 56750, .text = "PS over", .fix = "Instruct"});
    add_finding(run,
                {.audit = "revenue", .severity = "info", .item = a2, .cents = 50000, .info = true, .text = "Noted"});
    add_finding(run, {.item = a1, .cents = 123400000, .text = "Not applied", .fix = "Apply"});
    return run;
  }
};

// Builds a table block as the report gives it. Columns come as label and kind pairs, a table
// without a total row has a JSON null there, and no row is marked strong.
Json table(const Json& columns, const Json& rows, const Json& total = nullptr) {
  Json t = {{"type", "table"}, {"columns", Json::array()}, {"rows", rows}, {"strong", Json::array()}};
  for (const auto& c : columns) t["columns"].push_back({{"label", c[0]}, {"kind", c[1]}});
  t["total"] = total;
  return t;
}

// Json::array is needed: a plain braced list of pairs that each start with a string would become a
// JSON object, not an array.
const Json kSummaryColumns = Json::array({{"Audit", "text"}, {"Findings", "number"}, {"Amount at risk", "money"}});
const Json kFindingColumns = Json::array(
    {{"Severity", "text"}, {"Item", "text"}, {"Finding", "text"}, {"Amount at risk", "money"}, {"Fix", "text"}});

TEST_F(AuditOutput, TheReportGroupsOnlyTheTotalAtRiskAndShowsOnlyAreasWithFindings) {
  const int32_t run = add_mixed_run(" Checked on site ");
  const Json doc = report_ok(run);
  EXPECT_EQ(doc["key"], "commercial_audit");
  EXPECT_EQ(doc["title"], "Commercial audit report");
  EXPECT_EQ(doc["subtitle"], "");
  EXPECT_EQ(doc["project"], "V-1 \u2014 Project");
  EXPECT_EQ(doc["currency"], "SAR");
  EXPECT_EQ(doc["lang"], "en");
  EXPECT_EQ(doc["landscape"], true);

  // Only the total in the fields has thousands separators; table amounts stay plain, as
  // "1234000.00". The summary lists areas without findings too, but they get no heading or table.
  // Revenue counts 2 findings yet only the high one's amount, and the information row shows a
  // blank amount. The narrative keeps its outer spaces.
  const Json expected = Json::array({
      {{"type", "fields"},
       {"pairs",
        Json::array({Json::array({"Cut-off", "2026-03-31"}), Json::array({"Total at risk", "1,234,567.50"})})}},
      {{"type", "text"}, {"text", " Checked on site "}},
      table(kSummaryColumns,
            {{"Revenue leakage", "2", "1234000.00"},
             {"Final account", "0", "0.00"},
             {"Subcontractor verification", "0", "0.00"},
             {"PS / PC reconciliation", "1", "567.50"},
             {"Dayworks", "0", "0.00"}},
            {"Total", "3", "1234567.50"}),
      {{"type", "heading"}, {"text", "Revenue leakage"}},
      table(kFindingColumns,
            {{"High", "A.1", "Not applied", "1234000.00", "Apply"}, {"Information", "A.2", "Noted", "", ""}}),
      {{"type", "heading"}, {"text", "PS / PC reconciliation"}},
      table(kFindingColumns, {{"Medium", "", "PS over", "567.50", "Instruct"}}),
  });
  EXPECT_EQ(doc["blocks"], expected) << doc["blocks"].dump(1);
}

TEST_F(AuditOutput, TheFieldsAndTextBlocksFollowTheTotalAndTheNarrative) {
  struct Case {
    const char* name;
    std::string narrative;
    std::vector<int64_t> cents;
    const char* total_field;
    const char* total_row;
    bool text_block;
  };
  // A narrative of white space alone gives no text block. Cents are summed before they are
  // formatted: 5 + 7 gives 0.12. The cases have 2, 4 and 5 blocks: fields and summary, two more
  // for dayworks findings, and one for a narrative.
  const std::vector<Case> cases = {
      {"no findings, blank narrative", "   \n\t", {}, "0.00", "0.00", false},
      {"a negative total", "", {-125000}, "-1,250.00", "-1250.00", false},
      {"a narrative of lines", "Two\nlines", {5, 7}, "0.12", "0.12", true},
  };
  for (const auto& c : cases) {
    const int32_t run = add_run(c.narrative);
    for (int64_t cents : c.cents) add_finding(run, {.audit = "dayworks", .cents = cents});
    const Json blocks = report_ok(run)["blocks"];
    // Blocks 0 and 1 are read below whatever the case, so a shorter document must stop the test
    // here.
    ASSERT_GE(blocks.size(), 2u) << c.name;
    EXPECT_EQ(blocks[0]["pairs"][1], Json::array({"Total at risk", c.total_field})) << c.name;
    const bool has_text = blocks[1]["type"] == "text";
    EXPECT_EQ(has_text, c.text_block) << c.name;
    if (has_text) {
      EXPECT_EQ(blocks[1]["text"], c.narrative) << c.name;
    }
    // The summary moves down one place when a narrative block stands before it.
    const Json& summary = blocks[has_text ? 2 : 1];
    EXPECT_EQ(summary["total"], Json::array({"Total", std::to_string(c.cents.size()), c.total_row})) << c.name;
    // A dayworks section only when the run has dayworks findings.
    EXPECT_EQ(blocks.size(), (has_text ? 3u : 2u) + (c.cents.empty() ? 0u : 2u)) << c.name;
  }
}

TEST_F(AuditOutput, OnlyLangArGivesTheArabicEdition) {
  const int32_t run = add_run();
  add_finding(run, {.audit = "final_account", .severity = "info", .cents = 100, .info = true, .text = "Position"});
  add_finding(run, {.audit = "subcontract", .severity = "low", .cents = 100});
  struct Case {
    const char* lang;
    bool arabic;
  };
  // The match is exact: other spellings of Arabic and an empty language are not refused, they give
  // English.
  for (const Case& c : std::vector<Case>{{"ar", true}, {"AR", false}, {"ar-SA", false}, {"", false}, {"en", false}}) {
    const Json doc = report_ok(run, c.lang);
    EXPECT_EQ(doc["lang"], c.arabic ? "ar" : "en") << c.lang;
    EXPECT_EQ(doc["title"], "Commercial audit report") << c.lang;
    const Json& fields = doc["blocks"][0]["pairs"];
    const Json& summary = doc["blocks"][1];
    // The run has no narrative, so its sections start at block 2: heading then table for the final
    // account, then the same for the subcontract finding. A narrative added to this run would
    // shift every index here.
    const Json& fa_heading = doc["blocks"][2];
    const Json& fa_table = doc["blocks"][3];
    const Json& sc_heading = doc["blocks"][4];
    // The dictionary holds "Cut-off", "Item", "Total" and "Final account" of
    // this document's texts; everything else stays English.
    EXPECT_EQ(fields[0][0], c.arabic ? "تاريخ القطع" : "Cut-off");
    EXPECT_EQ(fields[1][0], "Total at risk");
    EXPECT_EQ(summary["columns"][0]["label"], "Audit");
    EXPECT_EQ(summary["rows"][0][0], "Revenue leakage");
    EXPECT_EQ(summary["rows"][1][0], c.arabic ? "الحساب الختامي" : "Final account");
    EXPECT_EQ(summary["total"][0], c.arabic ? "الإجمالي" : "Total");
    // The heading must carry the same text as the area's summary row, translated or not.
    EXPECT_EQ(fa_heading["text"], summary["rows"][1][0]) << c.lang;
    EXPECT_EQ(fa_table["columns"][1]["label"], c.arabic ? "البند" : "Item");
    EXPECT_EQ(fa_table["columns"][0]["label"], "Severity");
    EXPECT_EQ(fa_table["rows"][0][0], "Information");
    EXPECT_EQ(sc_heading["text"], "Subcontractor verification");
  }
}

TEST_F(AuditOutput, TheWorkbookListsTheFindingsWithTheirTotalAsAFormula) {
  const int32_t bill = add_bill("1");
  const int32_t item = add_item({.bill = bill, .ref = "B.7", .qty = "1", .rate = "1"});
  struct Case {
    const char* name;
    std::vector<Finding> findings;
    std::vector<std::vector<std::string>> rows;  // A to G of rows 3 …
    std::optional<std::string> formula;          // in F(n + 4), with E(n + 4) "Total at risk"
    std::string cached;
  };
  // Rows come out high, low, then information, although the dayworks finding is stored first and
  // the report's summary puts PS / PC ahead of Dayworks. Column G holds 1 for information only, so
  // the formula drops those amounts: 2500 x 1 + 10.5 x 1 + 500 x 0 = 2510.5. The 500 still shows
  // in column F.
  const std::vector<Case> cases = {
      {"three findings",
       {{.audit = "dayworks", .severity = "low", .cents = 1050, .text = "Sheet twice", .fix = "Merge"},
        {.audit = "subcontract", .item = item, .cents = 250000, .text = "Over"},
        {.audit = "ps", .severity = "info", .cents = 50000, .info = true, .text = "Allowance"}},
       {{"Subcontractor verification", "High", "B.7", "Over", "", "2500", "0"},
        {"Dayworks", "Low", "", "Sheet twice", "Merge", "10.5", "0"},
        {"PS / PC reconciliation", "Information", "", "Allowance", "", "500", "1"}},
       "SUMPRODUCT(F3:F5,1-G3:G5)",
       "2510.5"},
      {"one finding",
       {{.audit = "final_account", .cents = 12345, .text = "Claim"}},
       {{"Final account", "High", "", "Claim", "", "123.45", "0"}},
       "SUMPRODUCT(F3:F3,1-G3:G3)",
       "123.45"},
      {"information only",
       {{.severity = "info", .cents = 50000, .info = true, .text = "Position"}},
       {{"Revenue leakage", "Information", "", "Position", "", "500", "1"}},
       "SUMPRODUCT(F3:F3,1-G3:G3)",
       "0"},
      {"no findings", {}, {}, std::nullopt, ""},
  };
  for (const auto& c : cases) {
    const int32_t run = add_run("A narrative the workbook leaves out", "2026-02-28");
    for (const auto& f : c.findings) add_finding(run, f);
    // Each case writes its own workbook, named after the case.
    const std::string file = path(std::string(c.name) + ".xlsx");
    // The workbook is English whatever the language asked.
    auto r = export_run(run, "xlsx", file, "ar");
    ASSERT_TRUE(is_ok(r)) << c.name << ": " << message_of(r);
    const XlsxPackage x(file);
    ASSERT_EQ(x.sheet_names(), std::vector<std::string>{"Findings"}) << c.name;
    EXPECT_EQ(x.text("Findings", "A1"), "Commercial audit \u2014 cut-off 2026-02-28") << c.name;
    const std::vector<std::string> headings = {
        "Audit", "Severity", "Item", "Finding", "Fix", "Amount at risk", "Information only (1)"};
    for (size_t col = 0; col < headings.size(); ++col)
      EXPECT_EQ(x.text("Findings", std::string(1, char('A' + col)) + "2"), headings[col]) << c.name;
    // Data starts at row 3, under the title and the headings. Inside this loop r is the row index
    // and hides the envelope of the same name.
    for (size_t r = 0; r < c.rows.size(); ++r)
      for (size_t col = 0; col < 7; ++col)
        EXPECT_EQ(x.text("Findings", std::string(1, char('A' + col)) + std::to_string(r + 3)), c.rows[r][col])
            << c.name << " row " << r + 3 << " column " << col;
    // One row is left empty between the last finding and the total: three findings fill rows 3 to
    // 5, row 6 is empty and the total is in row 7.
    const std::string empty_row = std::to_string(c.rows.size() + 3);
    const std::string total_row = std::to_string(c.rows.size() + 4);
    EXPECT_FALSE(x.cell("Findings", "E" + empty_row)) << c.name;
    if (c.formula) {
      EXPECT_EQ(x.text("Findings", "E" + total_row), "Total at risk") << c.name;
      // Must stop the test when the cell is absent, because the next lines dereference it.
      ASSERT_TRUE(x.cell("Findings", "F" + total_row)) << c.name;
      EXPECT_EQ(x.cell("Findings", "F" + total_row)->formula, *c.formula) << c.name;
      // The result is stored beside the formula, so a program that reads the file without
      // calculating still gets the total.
      EXPECT_EQ(x.cell("Findings", "F" + total_row)->value, c.cached) << c.name;
    } else {
      // Without findings there is no range to sum, so the total row is left out altogether.
      EXPECT_FALSE(x.cell("Findings", "E" + total_row)) << c.name;
      EXPECT_FALSE(x.cell("Findings", "F" + total_row)) << c.name;
    }
  }
}

TEST_F(AuditOutput, EveryFormatButXlsxIsAPdfInTheLanguageAsked) {
  const int32_t run = add_mixed_run("Reviewed");
  // A stored Arabic setup does not make the English document Arabic.
  insert(
      "INSERT INTO user_settings (user_id, key, value) VALUES (?1, 'pageSetup', ?2)", admin_id,
      R"({"paper":"a4","orientation":"auto","marginMm":15,"company":"","header":"","footer":"","logo":null,"lang":"ar"})");
  // "XLSX" in capitals is not the workbook format, so it gives a PDF like any other value.
  for (const std::string format : {"XLSX", "pdf"}) {
    // The name ends in .xlsx for both formats, which shows that the format argument decides the
    // content, not the file's extension.
    const std::string file = path("audit " + format + ".xlsx");
    auto r = export_run(run, format, file);
    ASSERT_TRUE(is_ok(r)) << format << ": " << message_of(r);
    EXPECT_EQ(file_text(file).substr(0, 5), "%PDF-") << format;
    // The first five bytes alone could head a broken file; pdfinfo has to parse it to report its
    // pages. The quotes are needed because the name contains a space.
    EXPECT_NE(tool_output("pdfinfo '" + file + "'").find("Pages:"), std::string::npos) << format;
    // The final "-" sends the text to standard output. This test needs both pdfinfo and pdftotext
    // on the machine.
    const std::string text = tool_output("pdftotext -layout '" + file + "' -");
    for (const char* shown :
         {"Commercial audit report", "Total at risk", "1,234,567.50", "Revenue leakage", "Reviewed"})
      EXPECT_NE(text.find(shown), std::string::npos) << format << " lacks " << shown;
  }
}

TEST_F(AuditOutput, AFailedExportLeavesNoFileAndTheUsersFileWhole) {
  const int32_t run = add_mixed_run("");
  const std::string kept = path("kept.xlsx");
  // The temporary stream is closed at the end of this statement, so the text is on disk before any
  // export runs.
  std::ofstream(kept) << "the user's own file";
  struct Case {
    int32_t run;
    const char* format;
    std::string path;
    std::string message;
  };
  // A missing folder is reported with a prefix for the workbook and without one for the PDF. The
  // cases with an unknown run aim at the kept file, which must survive them as well.
  const std::vector<Case> cases = {
      {run, "xlsx", path("missing/audit.xlsx"), "Could not write the workbook: Choose a folder that exists."},
      {run, "pdf", path("missing/audit.pdf"), "Choose a folder that exists."},
      {run + 100, "xlsx", kept, "Audit run not found."},
      {run + 100, "pdf", kept, "Audit run not found."},
  };
  for (const auto& c : cases) {
    auto r = export_run(c.run, c.format, c.path);
    EXPECT_EQ(message_of(r), c.message) << c.format << " " << c.path;
  }
  // The renderer's refusal comes back in its own words, and the file it
  // would have replaced stays as it was.
  insert(
      "INSERT INTO user_settings (user_id, key, value) VALUES (?1, 'pageSetup', ?2)", admin_id,
      R"({"paper":"a4","orientation":"auto","marginMm":15,"company":"","header":"","footer":"","logo":"/logo.bmp","lang":"en"})");
  // The run and the path are good this time; the stored page setup names a .bmp logo, so the
  // refusal comes only once the PDF is being made.
  auto refused = export_run(run, "pdf", kept);
  EXPECT_EQ(kind_of(refused), "database");
  EXPECT_EQ(message_of(refused), "The logo must be a PNG, JPG, GIF or SVG image.");
  // Checked after all the exports, so it covers the unknown runs above and the refused PDF
  // together.
  EXPECT_EQ(file_text(kept), "the user's own file");
  // Nothing beside the workspace and the kept file: no temporary file either.
  std::vector<std::string> left;
  for (const auto& entry : std::filesystem::directory_iterator(dir.path)) {
    const std::string name = entry.path().filename().string();
    // rfind with position 0 tests for a prefix, which also lets through companions of the two
    // workspace files, such as a name with "-wal" added. Anything else in the folder fails the
    // test, including a file a new fixture step might create there.
    if (name != "config" && name.rfind("Test.cvzdb", 0) != 0 && name.rfind("Default.cvzdb", 0) != 0)
      left.push_back(name);
  }
  EXPECT_EQ(left, std::vector<std::string>{"kept.xlsx"});
}

TEST_F(AuditOutput, BothCommandsCarryTheRunsAccessRule) {
  const int32_t run = add_run();
  // Each user lacks exactly one thing: "outsider" holds the audit permission but is not in the
  // project, and "nosy" is a member whose role does not include it.
  add_role("r_audit", {"commercial_audit"});
  add_role("r_none", {"cvr"});
  create_user("outsider", {"r_audit"});
  sign_in_member("nosy", {"r_none"});
  struct Case {
    const char* user;
    int32_t run;
    const char* message;
  };
  // The last case shows that the run is looked up before membership is judged: the same outsider
  // is told that an unknown run is not found.
  const std::vector<Case> cases = {
      {"nosy", run, "You do not have permission to do this."},
      {"outsider", run, "You are not a member of this project."},
      {"outsider", run + 1, "Audit run not found."},
  };
  for (const auto& c : cases) {
    sign_in(c.user);
    EXPECT_EQ(message_of(report(c.run, "en")), c.message) << c.user;
    EXPECT_EQ(message_of(export_run(c.run, "xlsx", path("a.xlsx"))), c.message) << c.user;
  }
  // All the refused exports aimed at this one path, so a single check covers them.
  EXPECT_FALSE(std::filesystem::exists(path("a.xlsx")));
}

}  // namespace
}  // namespace corvane::testing
