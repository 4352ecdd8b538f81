// Updates from an edited workbook: the straight round trip changes nothing,
// edited cells become one batch of cell edits (and are what the preview
// lists beforehand), missing columns leave their values alone, keys decide
// everything, and the workbook errors.
#include <gtest/gtest.h>

#include <cctype>
#include <fstream>
#include <functional>
#include <map>

#include "import/workbook_reader.h"
#include "support/boq_workbook_fixture.h"
#include "support/spreadsheet_fixtures.h"

namespace corvane::testing {
namespace {

const std::vector<std::string> kAllHeadings = {"BOQ ID", "Description", "Unit",    "Qty",
                                               "Rate",   "Amount",      "Remarks", "Corvane item key (do not edit)"};

class BoqUpdatesTest : public BoqWorkbookFixture {
 protected:
  void SetUp() override {
    BoqWorkbookFixture::SetUp();
    bill = add_bill("1");
    dig = add_item({.bill = bill, .ref = "1.1", .qty = "1250.5", .rate = "10", .sort = 0, .description = "Excavate"});
    set_text(dig, "unit", "m3");
    group = add_item({.bill = bill, .ref = "1.2", .summary = true, .sort = 10, .description = "Group"});
    child = add_item(
        {.bill = bill, .ref = "1.2.1", .qty = "1", .rate = "2", .parent = group, .sort = 20, .description = "Pour"});
  }

  int32_t bill = 0, dig = 0, group = 0, child = 0;
};

TEST_F(BoqUpdatesTest, ExportedCopyBroughtStraightBackChangesNothing) {
  // Everything the export alters on the way out: control characters, outer
  // blanks, links shown in or added to remarks, digits a double cannot hold.
  set_text(dig, "description", "  Excavate\tin rock\r\nto level ");
  set_text(dig, "ref", " 1.1 ");
  set_text(dig, "unit", " m3\t");
  set_text(dig, "remarks", "see https://example.com/spec?a=1 for details ");
  set_text(child, "remarks", "(www.example.com/pour), checked");
  set_text(group, "remarks", "\tplain note\x01");
  insert("UPDATE boq_items SET qty_s = ?2, rate_s = ?3 WHERE id = ?1", child, scaled("123456789012.3456"),
         scaled("9876543210.9876"));
  // Links the file stores differently from the remark: a "#" part kept
  // apart, characters percent-escaped; and texts that read back otherwise.
  const std::vector<std::string> odd_texts = {"www.example.com/a#b",
                                              "see https://example.com/a%20b",
                                              "https://example.com/{x}|^`",
                                              "https://example.com/a#b",
                                              "www.example.com/100%",
                                              "www.example.com/a b\"c",
                                              "www.example.com/ü",
                                              "code _x0041_ here",
                                              "=1+2",
                                              "see www.example.com about _x0041_ codes",
                                              "١٢٣ عربي",
                                              std::string(20000, 'y') + " www.example.com"};
  int32_t sort = 100;
  for (const auto& text : odd_texts) {
    const int32_t id = add_item({.bill = bill, .ref = "9", .sort = sort++});
    set_text(id, "remarks", text);
    set_text(id, "description", text);
  }
  const int32_t before = version();

  const auto path = file("edit.xlsx");
  ASSERT_EQ(export_boq(path, true).kind, Envelope::Kind::Ok);
  auto e = import_updates(path);
  ASSERT_EQ(e.kind, Envelope::Kind::Ok) << message_of(e);
  EXPECT_EQ(e.value["changedCells"], 0);
  EXPECT_EQ(e.value["unknownKeys"], 0);
  EXPECT_EQ(e.value["view"]["version"], before);
  EXPECT_EQ(e.value["view"]["items"].size(), 3u + odd_texts.size());
  EXPECT_EQ(version(), before);
  EXPECT_EQ(batches(), 0);
}

TEST_F(BoqUpdatesTest, PlainExportAndUnreadableFilesAreRefused) {
  const auto plain = file("plain.xlsx");
  ASSERT_EQ(export_boq(plain, false).kind, Envelope::Kind::Ok);
  auto e = import_updates(plain);
  EXPECT_EQ(kind_of(e), "invalid");
  EXPECT_EQ(message_of(e),
            "This workbook has no Corvane item keys. Use BoQ → More → Export → \"Export to Excel for editing\" first.");

  const auto csv = file("boq.csv");
  { std::ofstream(csv) << "BOQ ID,Description\n"; }
  e = import_updates(csv);
  EXPECT_EQ(kind_of(e), "invalid");
  EXPECT_EQ(message_of(e).rfind("Cannot read the workbook: ", 0), 0u) << message_of(e);

  e = import_updates(file("missing.xlsx"));
  EXPECT_EQ(message_of(e).rfind("Cannot read the workbook: ", 0), 0u) << message_of(e);
}

TEST_F(BoqUpdatesTest, EditedCellsBecomeOneBatchOfCellEdits) {
  using Rows = std::vector<std::vector<Value>>;
  struct Case {
    std::string name;
    std::vector<std::string> headings;
    std::function<Rows()> rows;
    int changed;
    int unknown;
    std::string label;  // of the one batch; empty when nothing was written
    std::function<void()> check;
  };
  // The three items as exported, with any cell of the first row replaced.
  auto as_stored = [&](std::map<int, Value> dig_cells = {}) {
    std::vector<Value> d = {"1.1", "Excavate", "m3", 1250.5, 10.0, 12505.0, "", key_of(dig)};
    for (auto& [c, v] : dig_cells) d[static_cast<size_t>(c)] = v;
    return Rows{d,
                {"1.2", "Group", "", "", "", 2.0, "", key_of(group)},
                {"1.2.1", "Pour", "", 1.0, 2.0, 2.0, "", key_of(child)}};
  };
  const std::vector<Case> cases = {
      {"same values", kAllHeadings, [&] { return as_stored(); }, 0, 0, "", nullptr},
      {"one description", kAllHeadings,
       [&] {
         return as_stored({{1, "Excavate by hand"}});
       },
       1, 0, "edit",
       [&] { EXPECT_EQ(scalar("SELECT description FROM boq_items WHERE id = ?1", dig), "Excavate by hand"); }},
      {"description and quantity", kAllHeadings,
       [&] {
         return as_stored({{1, "Excavate by hand"}, {3, 1250.25}});
       },
       2, 0, "edit_many", [&] { EXPECT_EQ(scalar("SELECT qty_s FROM boq_items WHERE id = ?1", dig), "12502500"); }},
      {"quantity typed with a thousands comma", kAllHeadings,
       [&] {
         return as_stored({{3, "1,250.5"}});
       },
       0, 0, "", nullptr},
      {"blanks around the BOQ ID and unit", kAllHeadings,
       [&] {
         return as_stored({{0, " 1.1 "}, {2, " m3"}});
       },
       0, 0, "", nullptr},
      {"a link added to the remarks", kAllHeadings,
       [&] {
         return as_stored({{6, "see www.example.com"}});
       },
       1, 0, "edit",
       [&] { EXPECT_EQ(scalar("SELECT remarks FROM boq_items WHERE id = ?1", dig), "see www.example.com"); }},
      {"a cell link added to the remarks", kAllHeadings,
       [&] {
         return as_stored({{6, Link{"https://example.com/new", "spec"}}});
       },
       1, 0, "edit",
       [&] {
         EXPECT_EQ(scalar("SELECT remarks FROM boq_items WHERE id = ?1", dig), "spec — https://example.com/new");
       }},
      {"summary quantity and rate are ignored", kAllHeadings,
       [&] {
         Rows r = as_stored();
         r[1][3] = 5.0;
         r[1][4] = 7.0;
         return r;
       },
       0, 0, "", nullptr},
      {"deleted Qty and Remarks columns leave their values",
       {"BOQ ID", "Description", "Unit", "Rate", "Corvane item key (do not edit)"},
       [&] {
         return Rows{{"1.1", "Excavate", "m3", 10.0, key_of(dig)}, {"1.2.1", "Pour", "", 2.0, key_of(child)}};
       },
       0,
       0,
       "",
       [&] { EXPECT_EQ(scalar("SELECT qty_s FROM boq_items WHERE id = ?1", dig), "12505000"); }},
      {"unknown, lower-cased and empty keys", kAllHeadings,
       [&] {
         Rows r = as_stored();
         r[0][7] = "01ARZ3NDEKTSV4RRFFQ69G5FAV";
         r[1][7] = key_of(group);
         for (char& c : std::get<std::string>(r[1][7])) c = static_cast<char>(std::tolower(c));
         r[1][1] = "Changed under a wrong key";
         r[2][7] = "";
         r[2][1] = "Changed without a key";
         return r;
       },
       0, 2, "", nullptr},
  };

  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto path = file("edited.xlsx");
    write_edited(path, c.headings, c.rows());
    const int32_t before = version();
    const int64_t batches_before = batches();
    // The preview lists the cells the update then changes, and writes nothing.
    auto preview = call("preview_boq_updates", {{"projectId", project}, {"path", path.string()}});
    ASSERT_EQ(preview.kind, Envelope::Kind::Ok) << message_of(preview);
    EXPECT_EQ(preview.value["edits"].size(), static_cast<size_t>(c.changed));
    EXPECT_EQ(preview.value["findings"], Json::array());
    for (const auto& cell : preview.value["edits"]) EXPECT_EQ(cell["itemId"], dig);
    EXPECT_EQ(version(), before);
    auto e = import_updates(path);
    ASSERT_EQ(e.kind, Envelope::Kind::Ok) << message_of(e);
    EXPECT_EQ(e.value["changedCells"], c.changed);
    EXPECT_EQ(e.value["unknownKeys"], c.unknown);
    EXPECT_EQ(version(), before + (c.changed > 0 ? 1 : 0));
    EXPECT_EQ(e.value["view"]["version"], version());
    EXPECT_EQ(batches(), batches_before + (c.changed > 0 ? 1 : 0));
    if (!c.label.empty()) {
      EXPECT_EQ(scalar("SELECT label FROM edit_log WHERE project_id = ?1 ORDER BY id DESC LIMIT 1", project), c.label);
    }
    if (c.check) c.check();
    // Back to the stored values for the next case.
    if (c.changed > 0) {
      ASSERT_EQ(undo().kind, Envelope::Kind::Ok);
    }
  }
}

// A hidden sheet is a superseded copy or workings: its rows are no edits,
// and words that say nothing was found name it. A sheet that cannot be read
// may hold edits: the update is refused whole, naming it, rather than made
// of the other sheets' edits alone.
TEST_F(BoqUpdatesTest, HiddenSheetsAreLeftOutAndAnUnreadableSheetRefusesTheUpdate) {
  auto row = [](int r, const std::vector<std::string>& cells) {
    std::string out = "<row r=\"" + std::to_string(r) + "\">";
    for (size_t c = 0; c < cells.size(); ++c) {
      const std::string ref = cell_reference({static_cast<uint32_t>(r - 1), static_cast<uint32_t>(c)});
      const bool number =
          !cells[c].empty() && std::isdigit(static_cast<unsigned char>(cells[c][0])) && c >= 3 && c <= 4;
      out += number ? "<c r=\"" + ref + "\"><v>" + cells[c] + "</v></c>"
                    : "<c r=\"" + ref + "\" t=\"inlineStr\"><is><t>" + cells[c] + "</t></is></c>";
    }
    return out + "</row>";
  };
  // The first item as exported, its quantity as given.
  auto bill = [&](const std::string& qty) {
    return row(1, {"BOQ ID", "Description", "Unit", "Qty", "Rate", "Corvane item key (do not edit)"}) +
           row(2, {"1.1", "Excavate", "m3", qty, "10", key_of(dig)});
  };
  const std::string cover = row(1, {"Tender for works"});
  const std::string past_last_column = "<row r=\"9\"><c r=\"XFE9\"><v>1</v></c></row>";
  const std::string no_keys =
      "This workbook has no Corvane item keys. Use BoQ → More → Export → \"Export to Excel for editing\" first.";
  struct Case {
    const char* what;
    std::vector<XlsxSheet> sheets;
    int changed;          // when read
    std::string refusal;  // else
  };
  const Case cases[] = {
      {"an older copy hidden beside the bill",
       {{"Bill 1", bill("1250.5")}, {.name = "Old revision", .sheet_data = bill("9999"), .state = "hidden"}},
       0,
       ""},
      {"an edit in the bill, the hidden copy left out",
       {{.name = "Old revision", .sheet_data = bill("9999"), .state = "veryHidden"}, {"Bill 1", bill("1300")}},
       1,
       ""},
      {"the keyed sheet hidden",
       {{"Cover", cover}, {.name = "Old revision", .sheet_data = bill("9999"), .state = "hidden"}},
       0,
       no_keys + " The hidden sheet \"Old revision\" was left out: show it in a spreadsheet program to import it."},
      {"a sheet past the last column",
       {{"Bill 1", bill("1300")}, {"Bill 2", row(1, {"BOQ ID", "Description"}) + past_last_column}},
       0,
       "The sheet \"Bill 2\" cannot be read (Xlsx error: cell reference beyond the sheet's limits in Bill 2); open "
       "the workbook in a spreadsheet program, save it again and import it again."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const auto path = file("edited.xlsx");
    write_zip(path, xlsx_members(c.sheets));
    auto preview = call("preview_boq_updates", {{"projectId", project}, {"path", path.string()}});
    auto e = import_updates(path);
    if (!c.refusal.empty()) {
      EXPECT_EQ(message_of(preview), c.refusal);
      EXPECT_EQ(kind_of(e), "invalid");
      EXPECT_EQ(message_of(e), c.refusal);
    } else {
      ASSERT_EQ(preview.kind, Envelope::Kind::Ok) << message_of(preview);
      EXPECT_EQ(preview.value["edits"].size(), static_cast<size_t>(c.changed));
      ASSERT_EQ(e.kind, Envelope::Kind::Ok) << message_of(e);
      EXPECT_EQ(e.value["changedCells"], c.changed);
    }
    EXPECT_EQ(scalar("SELECT qty_s FROM boq_items WHERE id = ?1", dig), c.changed ? "13000000" : "12505000");
    if (c.changed > 0) {
      ASSERT_EQ(undo().kind, Envelope::Kind::Ok);
    }
  }
  EXPECT_EQ(batches(), 0);
}

TEST_F(BoqUpdatesTest, WriteAccessAndVersionOnlyMatterWhenSomethingChanged) {
  const auto path = file("edited.xlsx");
  const int32_t stale = version() - 1;
  write_edited(path, kAllHeadings, {{"1.1", "Excavate", "m3", 1250.5, 10.0, 0.0, "", key_of(dig)}});
  auto e = import_updates(path, stale);
  EXPECT_EQ(e.kind, Envelope::Kind::Ok) << message_of(e);
  const int32_t viewer = add_user({"viewer", {"estimator"}});
  exec("UPDATE users SET edition = 'viewer' WHERE id = " + std::to_string(viewer));
  add_member(project, viewer);
  e = as_user(viewer, [&] { return import_updates(path); });
  EXPECT_EQ(e.kind, Envelope::Kind::Ok) << message_of(e);

  write_edited(path, kAllHeadings, {{"1.1", "Excavate", "m3", "abc", 10.0, 0.0, "", key_of(dig)}});
  e = import_updates(path);
  EXPECT_EQ(message_of(e), "Quantity must be a number.");

  write_edited(path, kAllHeadings, {{"1.1", "Excavate more", "m3", 1250.5, 10.0, 0.0, "", key_of(dig)}});
  e = as_user(viewer, [&] { return import_updates(path); });
  EXPECT_EQ(message_of(e), "This edition is read-only.");
  e = import_updates(path, stale);
  EXPECT_EQ(kind_of(e), "conflict");
  EXPECT_EQ(message_of(e), "Someone saved a newer copy of this project.");
  EXPECT_EQ(scalar("SELECT description FROM boq_items WHERE id = ?1", dig), "Excavate");
  EXPECT_EQ(batches(), 0);
}

}  // namespace
}  // namespace corvane::testing
