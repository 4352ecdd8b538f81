// The BoQ workbook as written, read back with an independent reader of the
// package: sheets, headings, formulas with their cached figures, the hidden
// columns and keys, the remark link; the export record; and failures that
// must leave the user's file as it was.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <csignal>

#include <algorithm>
#include <fstream>
#include <map>
#include <sstream>

#include "support/boq_workbook_fixture.h"
#include "support/xlsx_package.h"
#include "support/xml_parts.h"

namespace corvane::testing {
namespace {

class BoqWorkbookExportTest : public BoqWorkbookFixture {
 protected:
  void SetUp() override {
    BoqWorkbookFixture::SetUp();
    bill = add_bill("1");
    dig = add_item({.bill = bill, .ref = "1.1", .qty = "2", .rate = "3.5", .sort = 0, .description = "Dig"});
    group = add_item({.bill = bill, .ref = "1.2", .summary = true, .sort = 10, .description = "Group"});
    child = add_item({.bill = bill, .ref = "1.2.1", .qty = "1", .rate = "10", .parent = group, .sort = 20});
    set_text(dig, "description", "Dig\tthe\ntrench");
    set_text(dig, "remarks", "(see www.example.com/spec), then call");
    empty_bill = add_bill("2", 10);
    insert("UPDATE bills SET name = 'O''Brien' WHERE id = ?1", empty_bill);
  }

  static std::string read_file(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  std::vector<std::string> folder_listing() const {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(dir.path)) {
      const std::string name = e.path().filename().string();
      if (name.rfind("Test.cvzdb", 0) != 0 && name != "config") names.push_back(name);
    }
    std::sort(names.begin(), names.end());
    return names;
  }

  int32_t bill = 0, dig = 0, group = 0, child = 0, empty_bill = 0;
};

TEST_F(BoqWorkbookExportTest, EditingCopyHasFormulasCachedFiguresHiddenKeysAndLinks) {
  const auto path = file("boq.xlsx");
  auto e = export_boq(path, true);
  ASSERT_EQ(e.kind, Envelope::Kind::Ok) << message_of(e);
  EXPECT_TRUE(e.value.is_null());

  XlsxPackage x(path);
  const std::string s1 = "Bill 1 Bill 1", s2 = "Bill 2 O'Brien";
  EXPECT_EQ(x.sheet_names(), (std::vector<std::string>{s1, s2, "Summary"}));
  EXPECT_EQ(x.active_tab(), 2);

  EXPECT_EQ(x.text(s1, "A1"), "P-1 — P-1 — Bill 1 Bill 1");
  const std::vector<std::string> headings = {
      "BOQ ID", "Description", "Unit", "Qty", "Rate", "Amount", "Remarks", "Level", "Corvane item key (do not edit)"};
  for (size_t c = 0; c < headings.size(); ++c) EXPECT_EQ(x.text(s1, std::string(1, char('A' + c)) + "2"), headings[c]);

  struct Expect {
    std::string ref, formula, value;
  };
  const std::vector<Expect> cells = {
      {"A3", "", "1.1"},
      {"B3", "", "Digthe\ntrench"},
      {"D3", "", "2"},
      {"E3", "", "3.5"},
      {"F3", "ROUND(D3*E3,2)", "7"},
      {"F4", "SUM(F5)", "10"},
      {"F5", "ROUND(D5*E5,2)", "10"},
      {"H3", "", "0"},
      {"H5", "", "1"},
      {"G3", "", "(see www.example.com/spec), then call"},
      {"B7", "", "Total Bill 1"},
      {"F7", "SUMIF(H3:H5,0,F3:F5)", "17"},
  };
  for (const auto& c : cells) {
    auto cell = x.cell(s1, c.ref);
    ASSERT_TRUE(cell) << c.ref;
    EXPECT_EQ(cell->formula, c.formula) << c.ref;
    EXPECT_EQ(cell->value, c.value) << c.ref;
  }
  EXPECT_FALSE(x.cell(s1, "D4")) << "a summary item has no quantity";
  EXPECT_EQ(x.text(s1, "I3"), key_of(dig));
  EXPECT_EQ(x.text(s1, "I4"), key_of(group));
  EXPECT_EQ(x.text(s1, "I5"), key_of(child));
  EXPECT_FALSE(x.cell(s1, "I7"));
  EXPECT_TRUE(x.column_hidden(s1, 8));
  EXPECT_TRUE(x.column_hidden(s1, 9));
  EXPECT_FALSE(x.column_hidden(s1, 2));
  EXPECT_EQ(x.links(s1), (std::map<std::string, std::string>{{"G3", "https://www.example.com/spec"}}));
  // The stored width is the character width plus the writer's padding.
  EXPECT_NEAR(x.column_width(s1, 2), 60.71, 0.01);
  EXPECT_NEAR(x.column_width(s1, 7), 40.71, 0.01);

  struct Style {
    std::string sheet, ref, number_format;
    bool bold;
    int indent;
    bool wrap;
  };
  const std::vector<Style> styles = {
      {s1, "A3", "", false, 0, false},
      {s1, "B3", "", false, 0, true},
      {s1, "B5", "", false, 1, true},
      {s1, "D3", "#,##0.0000", false, 0, false},
      {s1, "E3", "#,##0.00", false, 0, false},
      {s1, "F3", "#,##0.00", false, 0, false},
      {s1, "F4", "#,##0.00", true, 0, false},
      {s1, "G3", "", false, 0, true},
      {s1, "H3", "", false, 0, false},
      {s1, "B7", "", true, 0, false},
      {s1, "F7", "#,##0.00", true, 0, false},
      {"Summary", "C3", "#,##0.00", false, 0, false},
      {"Summary", "D3", "0.0%", false, 0, false},
      {"Summary", "B5", "", true, 0, false},
      {"Summary", "C5", "#,##0.00", true, 0, false},
  };
  for (const auto& st : styles) {
    SCOPED_TRACE(st.sheet + "!" + st.ref);
    const PackageStyle got = x.style(st.sheet, st.ref);
    EXPECT_EQ(got.number_format, st.number_format);
    EXPECT_EQ(got.bold, st.bold);
    EXPECT_EQ(got.indent, st.indent);
    EXPECT_EQ(got.wrap, st.wrap);
    if (st.wrap) {
      EXPECT_EQ(got.vertical, "top");
    }
  }

  // The empty bill: total on row 4 with a constant formula.
  EXPECT_EQ(x.cell(s2, "F4")->formula, "0");
  EXPECT_EQ(x.text(s2, "B4"), "Total Bill 2");

  const std::vector<Expect> summary = {
      {"C3", "'Bill 1 Bill 1'!F7", "17"},
      {"D3", "IF(ROUND(C5,2)=0,0,C3/C5)", "1"},
      {"C4", "'Bill 2 O''Brien'!F4", "0"},
      {"D4", "IF(ROUND(C5,2)=0,0,C4/C5)", "0"},
      {"B5", "", "Total"},
      {"C5", "SUM(C3:C4)", "17"},
  };
  for (const auto& c : summary) {
    auto cell = x.cell("Summary", c.ref);
    ASSERT_TRUE(cell) << c.ref;
    EXPECT_EQ(cell->formula, c.formula) << c.ref;
    EXPECT_EQ(cell->value, c.value) << c.ref;
  }
  EXPECT_EQ(count("SELECT COUNT(*) FROM exports WHERE type = 'boq-editing' AND file = ?1", path.string()), 1);
}

TEST_F(BoqWorkbookExportTest, RemarkLinksToItsFirstLinkWordAndShowsTheWholeRemark) {
  struct Case {
    std::string remarks;
    std::string shown;   // as the package stores it
    std::string target;  // empty: a plain text cell
  };
  const std::vector<Case> cases = {
      {"first https://a.example/one then http://b.example/two", "first https://a.example/one then http://b.example/two",
       "https://a.example/one"},
      {"<http://c.example/x>; done", "<http://c.example/x>; done", "http://c.example/x"},
      {"'www.q.example/a'", "'www.q.example/a'", "https://www.q.example/a"},
      {"HTTP://EXAMPLE.COM and WWW.EXAMPLE.COM", "HTTP://EXAMPLE.COM and WWW.EXAMPLE.COM", ""},
      {"ftp://x.example mailto:a@b.example", "ftp://x.example mailto:a@b.example", ""},
      // Cleaned once: tab gone, a literal escape escaped once.
      {"\tsee www.example.com about _x0041_ codes", "see www.example.com about _x005F_x0041_ codes",
       "https://www.example.com"},
  };
  int32_t sort = 100;
  for (const auto& c : cases) {
    const int32_t id = add_item({.bill = bill, .ref = "9", .sort = sort++});
    set_text(id, "remarks", c.remarks);
  }
  const auto path = file("links.xlsx");
  ASSERT_EQ(export_boq(path, false).kind, Envelope::Kind::Ok);
  XlsxPackage x(path);
  const std::string sheet = "Bill 1 Bill 1";
  const auto links = x.links(sheet);
  for (size_t i = 0; i < cases.size(); ++i) {
    const std::string ref = "G" + std::to_string(6 + i);  // after the three items of the set-up
    SCOPED_TRACE(cases[i].remarks);
    EXPECT_EQ(x.text(sheet, ref), cases[i].shown);
    auto link = links.find(ref);
    EXPECT_EQ(link == links.end() ? std::string() : link->second, cases[i].target);
  }
}

TEST_F(BoqWorkbookExportTest, LevelsFollowTheTreeWithinTheBillAndSheetNamesStayApart) {
  const int32_t deep = add_bill("3", 20);
  add_bill("3", 30);  // same number and name: a sheet of its own
  std::optional<int32_t> parent;
  for (int i = 0; i < 40; ++i) {
    parent =
        add_item({.bill = deep, .ref = "3." + std::to_string(i), .qty = "1", .rate = "1", .parent = parent, .sort = i});
  }
  add_item({.bill = deep, .ref = "3.empty", .summary = true, .sort = 40});
  add_item({.bill = deep, .ref = "3.foreign", .qty = "1", .rate = "1", .parent = dig, .sort = 41});

  const auto path = file("tree.xlsx");
  ASSERT_EQ(export_boq(path, false).kind, Envelope::Kind::Ok);
  XlsxPackage x(path);
  const std::string s3 = "Bill 3 Bill 3", s3b = "Bill 3 Bill 3 (2)";
  EXPECT_EQ(x.sheet_names(), (std::vector<std::string>{"Bill 1 Bill 1", "Bill 2 O'Brien", s3, s3b, "Summary"}));
  for (int i = 0; i < 40; ++i) {
    const std::string row = std::to_string(3 + i);
    EXPECT_EQ(x.text(s3, "H" + row), std::to_string(std::min(i, 31))) << "row " << row;
    // An ordinary item with children keeps its own amount.
    EXPECT_EQ(x.cell(s3, "F" + row)->formula, "ROUND(D" + row + "*E" + row + ",2)");
  }
  EXPECT_EQ(x.cell(s3, "F43")->formula, "0") << "a summary item without children";
  EXPECT_FALSE(x.cell(s3, "D43"));
  EXPECT_EQ(x.text(s3, "H44"), "1") << "a parent in another bill counts as one level";
  EXPECT_FALSE(x.cell(s3, "A45"));
  EXPECT_EQ(x.cell(s3, "F46")->formula, "SUMIF(H3:H44,0,F3:F44)");
  EXPECT_EQ(x.cell("Summary", "C5")->formula, "'Bill 3 Bill 3'!F46");
  EXPECT_EQ(x.cell("Summary", "C6")->formula, "'Bill 3 Bill 3 (2)'!F4");
  EXPECT_EQ(x.cell("Summary", "C7")->formula, "SUM(C3:C6)");
}

// Text the save commands accept may hold what XML 1.0 forbids; the package
// must still parse, in cells, sheet names and link targets alike.
TEST_F(BoqWorkbookExportTest, TextThatXmlForbidsIsLeftOutAndThePackageParses) {
  set_text(dig, "description", kXmlHostileText);
  set_text(dig, "remarks", "see www.example.com/" + kXmlHostileText);
  insert("UPDATE bills SET name = ?1 WHERE id = ?2", kXmlHostileText, bill);
  for (const bool editing : {true, false}) {
    SCOPED_TRACE(editing);
    const auto path = file(editing ? "edit.xlsx" : "plain.xlsx");
    auto e = export_boq(path, editing);
    ASSERT_TRUE(is_ok(e)) << message_of(e);
    expect_hostile_text_cleaned(path);
  }
}

TEST_F(BoqWorkbookExportTest, ProjectWithoutBillsHasOnlyTheSummary) {
  exec("UPDATE bills SET deleted_at = '2026-01-01T00:00:00+00:00'");
  const auto path = file("empty.xlsx");
  ASSERT_EQ(export_boq(path, true).kind, Envelope::Kind::Ok);
  XlsxPackage x(path);
  EXPECT_EQ(x.sheet_names(), (std::vector<std::string>{"Summary"}));
  EXPECT_EQ(x.text("Summary", "D2"), "% of total");
  EXPECT_EQ(x.text("Summary", "B3"), "Total");
  EXPECT_EQ(x.cell("Summary", "C3")->formula, "0");
  EXPECT_EQ(x.cell("Summary", "C3")->value, "0");
}

// Read back by the BoQ import, either copy gives the bills and items alone:
// the Summary sheet adds nothing, and a summary item's amount is not counted
// again beside its sub-item's.
TEST_F(BoqWorkbookExportTest, TheImportReadsBackItsBillsAndItemsAlone) {
  set_text(dig, "description", "Dig");
  set_text(dig, "remarks", "");
  const Json expected = Json::parse(R"({"rows":[
    {"billNo":"1","ref":"1.1","description":"Dig","unit":"","qty":"2","rate":"3.5","remarks":"","isSubItem":false,"isSummary":false},
    {"billNo":"1","ref":"1.2","description":"Group","unit":"","qty":"","rate":"","remarks":"","isSubItem":false,"isSummary":true},
    {"billNo":"1","ref":"1.2.1","description":"","unit":"","qty":"1","rate":"10","remarks":"","isSubItem":true,"isSummary":false}],
    "bills":[{"no":"1","name":"Bill 1 Bill 1","items":3,"computed":"17.00","stated":"17.00"},
             {"no":"2","name":"Bill 2 O'Brien","items":0,"computed":"0.00","stated":"0.00"}],
    "findings":[{"severity":"info","area":"Summary",
      "text":"No Qty or Rate column; read as a summary of the bills, not imported.",
      "fix":"If the sheet holds items, add Qty and Rate columns and import it again."}],
    "rowsRead":[{"area":"Bill 1 Bill 1 row 3","amount":"7","findings":[]},
      {"area":"Bill 1 Bill 1 row 4","amount":"10","findings":[]},
      {"area":"Bill 1 Bill 1 row 5","amount":"10","findings":[]}]})");
  for (const bool editing : {false, true}) {
    SCOPED_TRACE(editing ? "editing copy" : "plain copy");
    const auto path = file(editing ? "edit.xlsx" : "plain.xlsx");
    ASSERT_TRUE(is_ok(export_boq(path, editing)));
    auto read = call("preview_boq_import", {{"path", path.string()}});
    ASSERT_TRUE(is_ok(read)) << message_of(read);
    EXPECT_EQ(read.value, expected);
  }
}

TEST_F(BoqWorkbookExportTest, PlainCopyHasNoKeyColumnAndIsRecordedAsBoq) {
  const auto path = file("plain.xlsx");
  ASSERT_EQ(export_boq(path, false).kind, Envelope::Kind::Ok);
  XlsxPackage x(path);
  EXPECT_EQ(x.text("Bill 1 Bill 1", "H2"), "Level");
  EXPECT_FALSE(x.cell("Bill 1 Bill 1", "I2"));
  EXPECT_FALSE(x.cell("Bill 1 Bill 1", "I3"));
  EXPECT_EQ(count("SELECT COUNT(*) FROM exports WHERE type = 'boq' AND user_id = ?1", admin), 1);

  // The same path again replaces the file and is recorded again.
  ASSERT_EQ(export_boq(path, false).kind, Envelope::Kind::Ok);
  EXPECT_EQ(count("SELECT COUNT(*) FROM exports"), 2);
  EXPECT_EQ(folder_listing(), (std::vector<std::string>{"plain.xlsx"}));
}

TEST_F(BoqWorkbookExportTest, FailedWriteLeavesUsersFileAndNoRecord) {
  const auto existing = file("mine.xlsx");
  { std::ofstream(existing) << "the user's own file"; }
  const auto before = folder_listing();

  auto missing = export_boq(dir.path / "no-such-folder" / "boq.xlsx", true);
  ASSERT_EQ(missing.kind, Envelope::Kind::Error);
  EXPECT_EQ(kind_of(missing), "database");
  EXPECT_EQ(message_of(missing).rfind("Could not write the workbook: ", 0), 0u) << message_of(missing);
  EXPECT_EQ(read_file(existing), "the user's own file");
  EXPECT_EQ(folder_listing(), before) << "no temporary file is left behind";
  EXPECT_EQ(count("SELECT COUNT(*) FROM exports"), 0);

  // A path that names a folder is refused in words, and nothing is left beside it.
  std::filesystem::create_directories(dir.path / "taken" / "inner");
  auto e = export_boq(dir.path / "taken", true);
  EXPECT_EQ(kind_of(e), "invalid");
  EXPECT_EQ(message_of(e), "Choose a file, not a folder.");
  EXPECT_EQ(folder_listing(), (std::vector<std::string>{"mine.xlsx", "taken"}));
  EXPECT_TRUE(std::filesystem::exists(dir.path / "taken" / "inner"));
  EXPECT_EQ(count("SELECT COUNT(*) FROM exports"), 0);
}

// A description longer than a cell holds is cut to fit, ending with "…",
// rather than failing the export.
TEST_F(BoqWorkbookExportTest, ADescriptionLongerThanACellIsCutToFit) {
  set_text(child, "description", std::string(40000, 'x'));
  const auto path = file("long.xlsx");
  auto e = export_boq(path, true);
  ASSERT_TRUE(is_ok(e)) << message_of(e);
  EXPECT_EQ(XlsxPackage(path).text("Bill 1 Bill 1", "B5"), std::string(32766, 'x') + "\u2026");
}

TEST_F(BoqWorkbookExportTest, RefusesTargetsThatAreNotFilesAndAMissingFolder) {
  const auto mine = file("mine.xlsx");
  { std::ofstream(mine) << "the user's own file"; }
  const auto fifo = file("pipe.xlsx");
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  const auto link = file("link.xlsx");
  std::filesystem::create_symlink(mine, link);
  const auto folder = file("folder.xlsx");
  std::filesystem::create_directory(folder);
  const auto before = folder_listing();

  const std::string prefix = "Could not write the workbook: ";
  struct Case {
    std::filesystem::path path;
    std::string message;
    std::string kind = "database";
  } cases[] = {
      {fifo, "Choose a file, not a device or a pipe.", "invalid"},
      {link, prefix + link.string() + " is not a regular file."},
      {folder, "Choose a file, not a folder.", "invalid"},
      {dir.path / std::string("x\0y.xlsx", 8), "The path contains a NUL character.", "invalid"},
      {dir.path / "no-such-folder" / "boq.xlsx", prefix + "Choose a folder that exists."},
      {mine / "boq.xlsx", prefix + "Choose a folder that exists."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path.string());
    auto e = export_boq(c.path, false);
    EXPECT_EQ(kind_of(e), c.kind);
    EXPECT_EQ(message_of(e), c.message);
  }
  EXPECT_EQ(folder_listing(), before) << "nothing written, nothing replaced";
  EXPECT_TRUE(std::filesystem::is_fifo(fifo));
  EXPECT_TRUE(std::filesystem::is_symlink(link));
  EXPECT_EQ(read_file(mine), "the user's own file");
  EXPECT_EQ(count("SELECT COUNT(*) FROM exports"), 0);
}

TEST_F(BoqWorkbookExportTest, AWriteErrorIsAnErrorAndLeavesTheUsersFile) {
  const auto mine = file("mine.xlsx");
  { std::ofstream(mine) << "the user's own file"; }
  const auto before = folder_listing();
  // A file size limit stands in for a full disk: every write past it fails.
  struct rlimit old {};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
  const sighandler_t old_handler = signal(SIGXFSZ, SIG_IGN);
  struct rlimit small = old;
  small.rlim_cur = 2000;
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  auto e = export_boq(mine, true);
  setrlimit(RLIMIT_FSIZE, &old);
  signal(SIGXFSZ, old_handler);
  EXPECT_EQ(kind_of(e), "database");
  EXPECT_EQ(message_of(e).rfind("Could not write the workbook: ", 0), 0u) << message_of(e);
  EXPECT_EQ(read_file(mine), "the user's own file");
  EXPECT_EQ(folder_listing(), before) << "no temporary file is left behind";
  EXPECT_EQ(count("SELECT COUNT(*) FROM exports"), 0);
}

TEST_F(BoqWorkbookExportTest, NonMemberCannotExport) {
  const int32_t outsider = add_user({"outsider", {"estimator"}});
  auto e = as_user(outsider, [&] { return export_boq(file("x.xlsx"), false); });
  EXPECT_EQ(kind_of(e), "forbidden");
  EXPECT_EQ(message_of(e), "You are not a member of this project.");
  EXPECT_FALSE(std::filesystem::exists(file("x.xlsx")));
}

}  // namespace
}  // namespace corvane::testing
