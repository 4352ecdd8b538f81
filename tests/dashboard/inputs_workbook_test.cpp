// The dashboard inputs workbook: the template read back with the
// application's reader, and uploads through the commands: sheets and headers
// found, rows matched, preview against apply, all or nothing, and a download
// uploaded again changing nothing.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include <pugixml.hpp>

#include "support/dashboard_inputs_fixture.h"
#include "support/spreadsheet_fixtures.h"
#include "support/xlsx_package.h"

namespace corvane::testing {
namespace {

class DashboardInputsWorkbookTest : public DashboardInputsFixture {
 protected:
  // "kind:new/updates" for each summary.
  static std::string summary_text(const Envelope& r) {
    // A failed upload gives its message in place of the counts, so tables of cases can hold
    // successes and refusals in one column of expected texts.
    if (!is_ok(r)) return message_of(r);
    std::string out;
    for (const Json& s : r.value) {
      // The separator goes in before every summary but the first, and a hidden sheet is marked,
      // giving texts like "early_warnings:1/0 (hidden) remarks:1/0".
      out += (out.empty() ? "" : " ") + s["kind"].get<std::string>() + ":" + std::to_string(s["new"].get<int>()) + "/" +
             std::to_string(s["updates"].get<int>()) + (s["hiddenSheet"].get<bool>() ? " (hidden)" : "");
    }
    return out;
  }
  // Reads the rows back through the list command as "ref=title", so a check sees what a client
  // would see after an upload.
  std::vector<std::string> titles() {
    std::vector<std::string> out;
    for (const Json& row : rows("early_warnings")) {
      out.push_back(row["values"]["ref"].get<std::string>() + "=" + row["values"]["title"].get<std::string>());
    }
    return out;
  }
  // Turns a row into texts that still show each cell's kind: "-" for empty, "#" before a number,
  // plain for text. A number stored as text would print without the mark and fail the comparison.
  static std::vector<std::string> row_texts(const CellRange& range, uint32_t row) {
    std::vector<std::string> out;
    for (uint32_t c = 0; c < range.width(); ++c) {
      const CellValue& v = range.at(row, c);
      switch (v.kind) {
        case CellKind::Empty: out.emplace_back("-"); break;
        case CellKind::Text: out.push_back(v.text); break;
        case CellKind::Float:
        case CellKind::Int: {
          std::ostringstream n;
          // Whole and fractional numbers are printed alike, since a reader may give either kind
          // for the same cell. The default stream precision is six significant digits, enough for
          // the values used here.
          n << "#" << (v.kind == CellKind::Int ? static_cast<double>(v.integer) : v.number);
          out.push_back(n.str());
          break;
        }
        // Any other kind of cell becomes "?", which no expected row contains, so a date written as
        // a real date cell would be noticed.
        default: out.emplace_back("?"); break;
      }
    }
    return out;
  }
};

TEST_F(DashboardInputsWorkbookTest, TemplateReadBack) {
  saved("early_warnings", {{"ref", "EW-1"},
                           {"title", "Late design"},
                           {"potential_cost", "1500.50"},
                           {"raised_date", "2024-03-05"},
                           {"potential_delay", "0"}});
  saved("anticipated_variations", {{"title", "Extra floor"}, {"likelihood", "1%"}});
  const auto path = files.path / "inputs.xlsx";
  auto r = download(path);
  ASSERT_TRUE(is_ok(r)) << message_of(r);
  const auto book = read_book(path);
  std::vector<std::string> names;
  for (const auto& [name, sheet] : book) names.push_back(name);
  // Sheets follow the order of the types in the catalogue, with the instructions last. The indexes
  // into the book used below depend on this, hence the assertion.
  ASSERT_EQ(names, (std::vector<std::string>{"Early warnings", "Anticipated variations", "Areas of concern", "Remarks",
                                             "Other information", "How to fill"}));
  const CellRange& ew = book[0].second.values;
  EXPECT_EQ(row_texts(ew, 0), (std::vector<std::string>{"Ref.", "Raised", "Title", "Description", "Raised by",
                                                        "Likelihood", "Potential cost", "Potential delay (days)",
                                                        "Action", "Owner", "Action due", "Status", "Closed on"}));
  // Dates stay text, numbers are numbers, and an empty value has no cell.
  EXPECT_EQ(row_texts(ew, 1), (std::vector<std::string>{"EW-1", "2024-03-05", "Late design", "-", "-", "High",
                                                        "#1500.5", "#0", "-", "-", "-", "Open", "-"}));
  EXPECT_EQ(ew.height(), 2u);
  // The percentage is written in points, so 1% is the number 1 and not 0.01. A typed 1 would mean
  // 100 %, which is why an unchanged value has to be recognised when the sheet comes back.
  EXPECT_EQ(row_texts(book[1].second.values, 1)[5], "#1");
  EXPECT_EQ(row_texts(book[3].second.values, 0), (std::vector<std::string>{"Date", "Category", "Remark", "By"}));
  // A type without rows still has its sheet and headings, ready to be filled in.
  EXPECT_EQ(book[3].second.values.height(), 1u);
  const CellRange& how = book[5].second.values;
  ASSERT_EQ(how.height(), 7u);
  EXPECT_EQ(how.at(0, 0).text, "How to fill");
  EXPECT_EQ(how.at(1, 0).kind, CellKind::Empty);
  EXPECT_EQ(how.at(4, 0).text, "Likelihood % of anticipated variations: 60, 60% or 0.6 all mean 60 %.");
  EXPECT_TRUE(how.at(5, 0).text.starts_with("Lists \u2014 Likelihood / Severity: High, Medium, Low."));
  // The instructions name the pair by which rows without a reference are matched; the upload tests
  // further down rely on that matching.
  EXPECT_TRUE(how.at(6, 0).text.ends_with("other information on Date + Subject."));
}

// Long texts get wide columns, the instructions a very wide one; data cells
// carry no format, headings the shared heading format.
TEST_F(DashboardInputsWorkbookTest, TemplateLayout) {
  saved("remarks", {{"date", "2024-03-05"}, {"text", "Site closed"}});
  const auto path = files.path / "inputs.xlsx";
  ASSERT_TRUE(is_ok(download(path)));
  const XlsxPackage book(path);
  // One col element may cover a run of columns with the same width, so each run from min to max is
  // unrolled into one entry per column. The cast drops any fraction of the width.
  auto widths = [&](int sheet) {
    pugi::xml_document doc;
    doc.load_string(book.member("xl/worksheets/sheet" + std::to_string(sheet) + ".xml").c_str());
    std::string out;
    for (auto col : doc.child("worksheet").child("cols").children("col")) {
      for (int c = col.attribute("min").as_int(); c <= col.attribute("max").as_int(); ++c) {
        out += (out.empty() ? "" : ",") + std::to_string(static_cast<int>(col.attribute("width").as_double()));
      }
    }
    return out;
  };
  // The two wide columns are the fourth and the ninth, Description and Action. On the remarks
  // sheet it is the third, the text itself.
  EXPECT_EQ(widths(1), "16,16,16,40,16,16,16,16,40,16,16,16,16");
  EXPECT_EQ(widths(4), "16,16,40,16");
  EXPECT_EQ(widths(6), "120");
  // The date is written as text, so its cell needs no date format. Style 0 on both cells shows
  // that neither the date nor the long text brings in a style of its own.
  EXPECT_EQ(book.cell("Remarks", "A2")->style, 0);
  EXPECT_EQ(book.cell("Remarks", "C2")->style, 0);
  EXPECT_TRUE(book.style("Remarks", "A1").bold);
  EXPECT_EQ(book.cell("How to fill", "A1")->style, 0);
}

TEST_F(DashboardInputsWorkbookTest, DownloadFailureLeavesNothing) {
  struct Case {
    const char* what;
    int32_t project_id;
    std::filesystem::path path;
    const char* kind;
    const char* message_start;
  } cases[] = {
      {"folder missing", project, files.path / "missing" / "inputs.xlsx", "database", "Could not write the workbook: "},
      {"project missing", 999999, files.path / "no-project.xlsx", "notFound", "Project not found."},
  };
  for (const auto& c : cases) {
    // The command is called directly because the download helper takes only a path, while one of
    // these cases needs a project id that does not exist.
    auto r = call("download_dashboard_inputs", {{"projectId", c.project_id}, {"path", c.path.string()}});
    EXPECT_EQ(kind_of(r), c.kind) << c.what;
    // Only the start is compared: what follows after a failed write is the reason, which can
    // differ between platforms.
    EXPECT_TRUE(message_of(r).starts_with(c.message_start)) << c.what << ": " << message_of(r);
    // The second case has a folder that could be written to, so this also shows that the project
    // is looked up before any file is left behind.
    EXPECT_FALSE(std::filesystem::exists(c.path)) << c.what;
  }
}

TEST_F(DashboardInputsWorkbookTest, SheetsAndHeadersFound) {
  using Rows = std::vector<std::vector<Cell>>;
  // The headings are written as "ref" and "TITLE": letter case does not matter, and neither does
  // the dot that the template puts after "Ref.".
  const Rows ew = {{std::string("ref"), std::string("TITLE")}, {std::string("EW-1"), std::string("A")}};
  const Rows titled = {
      {std::string("Risks")}, {}, {std::string("Ref."), std::string("Title")}, {std::string("EW-1"), std::string("A")}};
  // Ten filler rows push the headings down to row 11, where they are no longer looked for. With a
  // title and an empty row above them, in row 3, they are still found.
  Rows late(10, std::vector<Cell>{std::string("note")});
  late.push_back({std::string("Ref."), std::string("Title")});
  late.push_back({std::string("EW-1"), std::string("A")});
  // One known heading beside an unknown one does not make a header row, so a sheet that merely has
  // a column called Title is not taken for input.
  const Rows one_header = {{std::string("Title"), std::string("Whatever")}, {std::string("A"), std::string("B")}};
  const Rows remarks = {{std::string("Date"), std::string("Remark")}, {std::string("2024-01-01"), std::string("x")}};
  struct Case {
    const char* name;
    std::vector<Sheet> sheets;
    const char* summary;
    std::vector<std::string> hidden = {};
  };
  // A sheet whose name does not match is passed over without a word as long as another one does;
  // only when none qualifies is the upload refused. Headings without rows still count as a match
  // and give 0/0. Names match by label or by key, with blanks at the end ignored.
  const Case cases[] = {
      {"names in any letter case", {{"EARLY WARNINGS ", ew}, {"remarks", remarks}}, "early_warnings:1/0 remarks:1/0"},
      {"name by key", {{"early_warnings", ew}}, "early_warnings:1/0"},
      {"name not quite", {{"Early warning", ew}, {"Remarks", remarks}}, "remarks:1/0"},
      {"header in row 3", {{"Early warnings", titled}}, "early_warnings:1/0"},
      {"header in row 11",
       {{"Early warnings", late}},
       "No sheet named after an input type (e.g. \"Early warnings\") with a matching header row was found."},
      {"one recognised header",
       {{"Early warnings", one_header}},
       "No sheet named after an input type (e.g. \"Early warnings\") with a matching header row was found."},
      {"header only", {{"Other information", {{std::string("Date"), std::string("Subject")}}}}, "other_info:0/0"},
      // Read by its name all the same, and said: its author may not see it.
      {"a hidden sheet",
       {{"Cover", {}}, {"Early warnings", ew}, {"Remarks", remarks}},
       "early_warnings:1/0 (hidden) remarks:1/0",
       {"Early warnings"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto path = files.path / "upload.xlsx";
    write_book(path, c.sheets, c.hidden);
    // The preview runs first and must not write: if it did, the upload after it would find the
    // rows and report them as updates instead of new.
    EXPECT_EQ(summary_text(upload(path, false)), c.summary);
    EXPECT_EQ(summary_text(upload(path, true)), c.summary);
    // Clears what the case stored, so that the next one again starts from empty tables and its
    // rows count as new.
    exec("DELETE FROM dash_early_warnings; DELETE FROM dash_remarks; DELETE FROM dash_other_info");
  }
}

TEST_F(DashboardInputsWorkbookTest, RowsMatchByKeyThenFallback) {
  // This row and the next carry the same reference in different letter case. Matching ignores
  // case, so both fit the sheet's " EW-1 " and the lower id has to win.
  const int32_t low = saved("early_warnings", {{"ref", "EW-1"}, {"title", "First"}});
  const int32_t high = saved("early_warnings", {{"ref", "ew-1"}, {"title", "Twin"}});
  const int32_t titled = saved("early_warnings", {{"ref", "EW-2"}, {"title", "Late approval"}, {"owner", "Ann"}});
  const auto path = files.path / "upload.xlsx";
  write_book(path, {{"Early warnings",
                     {{std::string("Ref."), std::string("Title"), std::string("Owner")},
                      {std::string(" EW-1 "), std::string("First, renamed")},               // lower id of two
                      {std::string(""), std::string("late APPROVAL"), std::string("Bob")},  // by its title
                      {std::string("EW-9"), std::string("Twin")},                           // new: it has a Ref.
                      {std::string("EW-9"), std::string("Twin again")},                     // the row above
                      {std::monostate{}, std::monostate{}, std::monostate{}, std::string("side note")}}}});
  // Three updates and one new row: EW-1 by its reference, the late approval by its title, EW-9 as
  // new, and the second EW-9 as an update of the row just added. The last line has text only in a
  // column without a heading and is skipped.
  EXPECT_EQ(summary_text(upload(path, false)), "early_warnings:1/3");
  EXPECT_EQ(count("SELECT COUNT(*) FROM dash_early_warnings"), 3);
  ASSERT_EQ(summary_text(upload(path, true)), "early_warnings:1/3");
  EXPECT_EQ(stored("dash_early_warnings", low, "title"), "First, renamed");
  // The twin is left alone twice over: the lower id took EW-1, and the sheet row titled "Twin"
  // does not fall back to the title because it has a reference of its own.
  EXPECT_EQ(stored("dash_early_warnings", high, "title"), "Twin");
  // The sheet's empty Ref. cell clears the reference of the row it matched by title.
  EXPECT_EQ(stored("dash_early_warnings", titled, "ref") + "|" + stored("dash_early_warnings", titled, "owner"),
            "|Bob");
  // Both EW-9 rows landed in the same record and the later one wins. The preview has to count them
  // in the same way, without having stored the first.
  EXPECT_EQ(scalar("SELECT title FROM dash_early_warnings WHERE ref = 'EW-9'"), "Twin again");
  // The whole upload leaves a single entry for the workbook as its last, with the file's path and
  // no row id.
  EXPECT_EQ(last_audit(), R"(dashboard_inputs|none|upload|{"file":")" + path.string() + R"("})");
}

TEST_F(DashboardInputsWorkbookTest, MatchedRowKeepsColumnsTheSheetLacks) {
  const int32_t id =
      saved("early_warnings", {{"ref", "EW-1"}, {"title", "A"}, {"status", "Closed"}, {"potential_cost", "10"}});
  const int32_t dated = saved("remarks", {{"date", "2024-01-01"}, {"text", "Site closed"}, {"by", "Ann"}});
  const auto path = files.path / "upload.xlsx";
  // The columns are in another order than in the template and several are missing, so values have
  // to be found by heading and not by position.
  write_book(path, {{"Early warnings",
                     {{std::string("Title"), std::string("Ref."), std::string("Status")},
                      {std::string("B"), std::string("EW-1"), std::string("")}}},
                    {"Remarks",
                     {{std::string("Remark"), std::string("Date"), std::string("By")},
                      {std::string("SITE CLOSED"), Serial{45292}, std::string("Bob")}}}});
  // Each sheet updates its one row. The remark has no reference and is matched by date and text:
  // the day serial 45292 is 2024-01-01, and the text fits in any letter case.
  ASSERT_EQ(summary_text(upload(path, true)), "early_warnings:0/1 remarks:0/1");
  // A column that is present but empty differs from one that is absent. The empty Status cell
  // resets the field to its default, Open, while the cost has no column here and stays at 1000,
  // which is 10.00 in hundredths.
  EXPECT_EQ(stored("dash_early_warnings", id, "title") + "|" + stored("dash_early_warnings", id, "status") + "|" +
                stored("dash_early_warnings", id, "potential_cost_c"),
            "B|Open|1000");
  EXPECT_EQ(stored("dash_remarks", dated, "by_name") + "|" + stored("dash_remarks", dated, "text"), "Bob|SITE CLOSED");
}

TEST_F(DashboardInputsWorkbookTest, BadRowRollsEverythingBack) {
  saved("early_warnings", {{"ref", "EW-1"}, {"title", "A"}});
  const int32_t before = version();
  const auto path = files.path / "upload.xlsx";
  // The first sheet is good and would be stored before the second is reached. Its change can only
  // disappear if both sheets share one transaction.
  write_book(path, {{"Early warnings",
                     {{std::string("Ref."), std::string("Title")}, {std::string("EW-1"), std::string("Changed")}}},
                    {"Anticipated variations",
                     {{std::string("Title"), std::string("Likelihood %")},
                      {std::string("Fine"), 40.0},
                      {std::string("Too likely"), 150.0}}}});
  // The preview matches and counts rows but does not judge their values: the 150 is counted as new
  // here and refused only when the upload is applied.
  EXPECT_EQ(summary_text(upload(path, false)), "early_warnings:0/1 anticipated_variations:2/0");
  auto r = upload(path, true);
  // The row number is that of the sheet, headings included, so the second data row is row 3. The
  // message also quotes the cell, which lets the user find it in the file.
  EXPECT_EQ(kind_of(r) + "|" + message_of(r),
            "invalid|Anticipated variations row 3: Likelihood % must be a percentage; the cell holds \"150\".");
  EXPECT_EQ(version(), before);
  // EW-1 was matched and changed by the first sheet, and its old title is back. The good variation
  // in row 2 is gone as well.
  EXPECT_EQ(titles(), (std::vector<std::string>{"EW-1=A"}));
  EXPECT_EQ(count("SELECT COUNT(*) FROM dash_anticipated_variations"), 0);

  // The file still holds its bad row, yet the answer is a conflict: the version is checked before
  // any value of the workbook is read into a row.
  auto stale = upload(path, true, before - 1);
  EXPECT_EQ(kind_of(stale), "conflict");
}

TEST_F(DashboardInputsWorkbookTest, UnreadableFiles) {
  const auto path = files.path / "broken.xlsx";
  { std::ofstream(path) << "not a workbook"; }
  // Preview and upload must refuse the file alike. The message ends with the reader's own reason,
  // so only its start is compared.
  for (bool apply : {false, true}) {
    auto r = upload(path, apply);
    EXPECT_EQ(kind_of(r), "invalid");
    EXPECT_TRUE(message_of(r).starts_with("Cannot read the workbook: ")) << message_of(r);
  }
  // A formula saved without its result is refused, not taken as an empty cell.
  const auto unvalued = files.path / "unvalued.xlsx";
  // The sheet is spelled out as raw XML because B2 needs a formula element with no value element
  // beside it.
  write_zip(unvalued, xlsx_members({{"Early warnings",
                                     "<row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t>Title</t></is></c>"
                                     "<c r=\"B1\" t=\"inlineStr\"><is><t>Potential cost</t></is></c></row>"
                                     "<row r=\"2\"><c r=\"A2\" t=\"inlineStr\"><is><t>A</t></is></c>"
                                     "<c r=\"B2\"><f>2*500</f></c></row>"}}));
  // The error names the sheet and the cell and stops even the preview. Taking the cell as empty
  // would let an upload clear a stored cost without notice.
  EXPECT_EQ(message_of(upload(unvalued, false)),
            "Early warnings cell B2: Formula without a stored result, so its value cannot be read. Open the workbook "
            "in a spreadsheet program and save it, so the results are stored.");
}

TEST_F(DashboardInputsWorkbookTest, DownloadAndUploadChangesNothing) {
  saved("early_warnings", {{"title", "A"},
                           {"potential_cost", "1234.56"},
                           {"raised_date", "2024-03-05"},
                           {"likelihood", "Low"},
                           {"potential_delay", "-3"}});
  // Its cost, date and delay were never given. They travel as missing cells and must come back as
  // empty values, not as zeros.
  saved("early_warnings", {{"title", "B"}});
  // The small values are chosen on purpose: the sheet holds 0.5 and, in the next row, 1, which
  // read afresh would mean 50 % and 100 %. They survive only because an unchanged percentage is
  // recognised.
  saved("anticipated_variations", {{"title", "Small"}, {"likelihood", "0.5%"}, {"estimated", "-0.05"}});
  saved("anticipated_variations", {{"title", "Even"}, {"likelihood", "1%"}});
  saved("concerns", {{"area", "Roof"}, {"severity", "Low"}});
  saved("remarks", {{"date", "2024-02-01"}, {"text", "Weekly"}, {"category", "Payment"}});
  saved("other_info", {{"date", "2024-02-01"}, {"subject", "Link"}, {"link", "https://example.com/a"}});
  auto before = list();
  ASSERT_TRUE(is_ok(before));
  const auto path = files.path / "inputs.xlsx";
  ASSERT_TRUE(is_ok(download(path)));
  // Every row finds its own record again, with nothing new. Remarks and other information have no
  // reference, so they are matched by their date together with the text or subject.
  EXPECT_EQ(summary_text(upload(path, true)),
            "early_warnings:0/2 anticipated_variations:0/2 concerns:0/1 remarks:0/1 other_info:0/1");
  auto after = list();
  ASSERT_TRUE(is_ok(after));
  // The counts call each row an update even when nothing differs, so the real proof is this
  // comparison of the complete lists from before and after.
  EXPECT_EQ(after.value["rows"].dump(), before.value["rows"].dump());
}

}  // namespace
}  // namespace corvane::testing
