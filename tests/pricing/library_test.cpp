// The rate library through the dispatcher: saving and searching, copies of
// BoQ items (all or none), workbook imports, and who may do what.
#include <gtest/gtest.h>

#include "support/pricing_fixture.h"
#include "support/spreadsheet_fixtures.h"

namespace corvane::testing {
namespace {

// Adds nothing to the fixture; it gives these tests their own suite name and the import tests a
// base.
class LibraryTest : public PricingFixture {};

// Description, unit and code lose their outer spaces, but the source is kept as typed, spaces
// included. The rate drops its thousands separator and comes back as a string, and a date that was
// not given is null.
TEST_F(LibraryTest, SavedRatesAreTrimmedScaledAndListedBack) {
  JsonIn r = library_rate("  Concrete C30 ", "1,250.75", " m3 ", " Supplier ", " C-1 ", "a, b");
  const int32_t id = save_library(r);
  auto list = call("list_rate_library", {{"query", ""}});
  ASSERT_TRUE(is_ok(list));
  ASSERT_EQ(list.value.size(), 1u);
  EXPECT_EQ(list.value[0].dump(), Json({{"id", id},
                                        {"code", "C-1"},
                                        {"description", "Concrete C30"},
                                        {"unit", "m3"},
                                        {"rate", "1250.75"},
                                        {"currency", "SAR"},
                                        {"source", " Supplier "},
                                        {"date", nullptr},
                                        {"tags", "a, b"}})
                                      .dump());

  struct Case {
    std::string rate, stored;
  };
  // Rates are stored as whole ten-thousandths, so 12.50 becomes 125000. A fifth decimal rounds
  // half away from zero: 12.34565 gives 123457 and its negative -123457. An empty rate is 0. The
  // largest accepted value fills a signed 64-bit integer exactly, and one ten-thousandth more is
  // refused. For refused rates, stored holds the expected message.
  for (const Case& c : std::vector<Case>{{"12.50", "125000"},
                                         {"12.34565", "123457"},
                                         {"-12.34565", "-123457"},
                                         {"", "0"},
                                         {"922,337,203,685,477.5807", "9223372036854775807"},
                                         {"922,337,203,685,477.5808", "Rate is too large."},
                                         {"abc", "Rate must be a number."}}) {
    SCOPED_TRACE(c.rate);
    JsonIn update = library_rate("Concrete C30", c.rate);
    // With an id the call updates that entry and returns the same id, so the loop adds no rows.
    update["id"] = id;
    auto e = call("save_library_rate", {{"rate", update}});
    if (is_ok(e)) {
      EXPECT_EQ(e.value, id);
      EXPECT_EQ(scalar("SELECT rate_s FROM rate_library WHERE id = ?1", id), c.stored);
    } else {
      EXPECT_EQ(message_of(e), c.stored);
    }
  }
  // Both fields are unusable here; the description is the one reported, so it is checked before
  // the rate.
  EXPECT_EQ(message_of(call("save_library_rate", {{"rate", library_rate("  ", "bad")}})), "Describe the rate.");
  // The array form reads the values in field order.
  auto arr = call("save_library_rate",
                  {{"rate", Json::array({nullptr, "", "Array form", "m", "5", "", "", "2026-01-01", ""})}});
  ASSERT_TRUE(is_ok(arr)) << message_of(arr);
  // The values follow the order of the listed fields: id, code, description, unit, rate, currency,
  // source, date, tags. The date is therefore the eighth, and the null id in front asks for a new
  // entry.
  EXPECT_EQ(scalar("SELECT date FROM rate_library WHERE id = ?1", arr.value.get<int32_t>()), "2026-01-01");

  ASSERT_TRUE(is_ok(call("delete_library_rate", {{"id", id}})));
  EXPECT_EQ(message_of(call("delete_library_rate", {{"id", 9999}})), "Rate not found.");
  // An empty query lists all entries that are left, so this also shows that the deleted one is
  // gone from the list.
  EXPECT_EQ(library_descriptions(""), std::vector<std::string>{"Array form"});
}

// The wildcards % and _ keep their LIKE meaning when typed in a query. The entries are built so
// that a match can come from the description, the tags ("steel") or the code ("XYZ-9").
TEST_F(LibraryTest, SearchUsesLikeRulesOnDescriptionCodeAndTags) {
  save_library(library_rate("Pipe 520 mm", "1"));
  save_library(library_rate("beam", "1", "m", "", "", "steel"));
  save_library(library_rate("Ébauche", "1", "m", "", "XYZ-9"));
  save_library(library_rate("Anchor", "1"));
  // The query is trimmed first: "Pipe 520 mm" has one space before the 5, so the two leading
  // spaces would otherwise prevent a match. The % then stands for the 2.
  EXPECT_EQ(library_descriptions("  5%0 "), std::vector<std::string>{"Pipe 520 mm"});
  EXPECT_EQ(library_descriptions("p_pe"), std::vector<std::string>{"Pipe 520 mm"});
  EXPECT_EQ(library_descriptions("STEEL"), std::vector<std::string>{"beam"});
  EXPECT_EQ(library_descriptions("xyz"), std::vector<std::string>{"Ébauche"});
  // SQLite's LIKE ignores case for ASCII letters only, so é does not find É although "STEEL" finds
  // "steel".
  EXPECT_TRUE(library_descriptions("ébauche").empty());
  // Byte order: upper case before lower case.
  EXPECT_EQ(library_descriptions(""), (std::vector<std::string>{"Anchor", "Pipe 520 mm", "beam", "Ébauche"}));
}

// Two separate limits are checked. The viewer edition can still list the library but is refused
// each of the three writes, while the "site" member is refused even the listing.
TEST_F(LibraryTest, AccessFollowsTheWindowAndTheEdition) {
  save_library(library_rate("Kept", "1"));
  sign_in_member("viewer", {"estimator"}, "viewer");
  EXPECT_EQ(library_descriptions(""), std::vector<std::string>{"Kept"});
  EXPECT_EQ(message_of(call("save_library_rate", {{"rate", library_rate("New", "1")}})), "This edition is read-only.");
  EXPECT_EQ(message_of(call("delete_library_rate", {{"id", 1}})), "This edition is read-only.");
  // The path does not exist, yet the reply is about the edition, so access is decided before the
  // file is opened.
  EXPECT_EQ(message_of(call("import_rate_library", {{"path", "/nowhere.xlsx"}})), "This edition is read-only.");
  sign_in_admin();
  sign_in_member("site", {"site"});
  EXPECT_EQ(message_of(call("list_rate_library", {{"query", ""}})), "You do not have permission to do this.");
}

// Of the six ids sent, three entries result. The zero-rate item, the summary item and the unknown
// id 9999 are skipped without an error, the negative rate is kept, and the id given twice is
// copied twice.
TEST_F(LibraryTest, PricedItemsOfTheProjectAreCopiedAllOrNone) {
  exec("UPDATE projects SET code = 'P-014', currency = 'SAR' WHERE id = " + std::to_string(project));
  const int32_t bill = add_bill("1");
  const int32_t priced = add_item({.bill = bill, .ref = " A1 ", .qty = "1", .rate = "12.3456", .description = "Wall"});
  const int32_t negative = add_item({.bill = bill, .ref = "", .qty = "1", .rate = "-5", .description = "Credit"});
  const int32_t zero = add_item({.bill = bill, .ref = "Z", .rate = "0", .description = "Zero"});
  const int32_t summary = add_item({.bill = bill, .ref = "S", .rate = "3", .summary = true, .description = "Sum"});

  // Another project's item is refused (tests/commands/cross_project_links_test.cpp).
  auto r = call("add_items_to_library",
                {{"projectId", project}, {"itemIds", {priced, zero, summary, 9999, negative, priced}}});
  ASSERT_TRUE(is_ok(r)) << message_of(r);
  EXPECT_EQ(r.value, 3);
  // In SQL, joining with a null gives null, and group_concat leaves nulls out. The full string
  // therefore also shows that code and tags are empty text, not null. The reference " A1 " is
  // copied with its spaces, and the source is built from the project's code.
  EXPECT_EQ(scalar("SELECT group_concat(code || '|' || description || '|' || rate_s || '|' || currency || '|' || "
                   "source || '|' || tags, ';') FROM (SELECT * FROM rate_library ORDER BY id)"),
            " A1 |Wall|123456|SAR|Project P-014|;|Credit|-50000|SAR|Project P-014|; A1 |Wall|123456|SAR|Project "
            "P-014|");
  // The entries of one copy are expected to share a single creation time.
  EXPECT_EQ(count("SELECT COUNT(DISTINCT created_at) FROM rate_library WHERE created_at = updated_at"), 1);

  // A failure midway keeps nothing, so a retry cannot duplicate entries.
  exec(
      "CREATE TRIGGER refuse_credit BEFORE INSERT ON rate_library WHEN NEW.description = 'Credit' "
      "BEGIN SELECT RAISE(ABORT, 'refused'); END");
  // The order of the ids matters: "Wall" is inserted first and the trigger then stops "Credit".
  // The count staying at 3 shows that the insert already made was undone.
  auto failed = call("add_items_to_library", {{"projectId", project}, {"itemIds", {priced, negative}}});
  EXPECT_FALSE(is_ok(failed));
  EXPECT_EQ(count("SELECT COUNT(*) FROM rate_library"), 3);

  // The project is checked even when there are no items to copy.
  EXPECT_EQ(message_of(call("add_items_to_library", {{"projectId", 4242}, {"itemIds", Json::array()}})), "Not found.");
}

// Each import test writes a real workbook to its own scratch folder and sends its path through the
// dispatcher.
class LibraryImportTest : public LibraryTest {
 protected:
  // Calls that leave out the name write to the same prices.xlsx, so a later call imports its own
  // rows from the same path.
  Envelope import(const std::vector<PriceRow>& rows, const std::string& name = "prices.xlsx") {
    const auto path = dir / name;
    write_price_list(path, rows);
    return call("import_rate_library", {{"path", path.string()}});
  }
  // code|description|unit|rate_s|source of every entry, in id order.
  std::string entries() {
    // The inner query fixes the order in which rows are joined. group_concat over no rows is null,
    // so IFNULL turns an empty library into an empty string that a test can compare.
    return scalar(
        "SELECT IFNULL(group_concat(code || '|' || description || '|' || unit || '|' || rate_s || '|' || source, "
        "';'), '') FROM (SELECT * FROM rate_library ORDER BY id)");
  }
  ScratchDir dir;
};

TEST_F(LibraryImportTest, TheHeaderIsFoundByPrefixesBelowTitles) {
  // The header is the third row, below a title and a blank row. "Item No." serves as the code and
  // "Units" as the unit. Of the two rate columns the first is used, so the 9.0 under "Rate (old)"
  // appears in no entry.
  std::vector<PriceRow> rows = {
      {std::string("Price list 2026")},
      {},
      {std::string("Item No."), std::string("DESCRIPTION"), std::string("Units"), std::string("Rate (SAR)"),
       std::string("Rate (old)"), std::string("Source")},
      {101.0, std::string("Excavation"), std::string("m3"), std::string("1,250.50"), 9.0, std::string("Quote")},
      {std::string("A2"), std::string("Numeric rate"), std::string("m2"), 0.03125, 9.0, std::string("")},
      {std::string("A3"), std::string("Text rate"), std::string("m2"), std::string("0.03125")},
      {std::string("A4"), std::string("Section heading")},
      {std::string("A5"), std::string(""), std::string("m"), 5.0},
      // A heading repeated on a later page is not an entry.
      {std::string("Item"), std::string("Description"), std::string("Unit"), std::string("Rate")},
      {std::string("A7"), std::string("Scientific"), std::string(""), std::string("1e3")},
      // A flag as its source reads as empty text.
      {std::string("A8"), std::string("Flagged"), std::string("m"), 2.0, 9.0, true},
  };
  auto r = import(rows);
  ASSERT_TRUE(is_ok(r)) << message_of(r);
  // Eight rows follow the header. A5 has no description and the repeated heading is no entry,
  // which leaves six. A4 has no rate and still counts, stored as 0.
  EXPECT_EQ(r.value, 6);
  // The numeric code 101.0 reads as "101". The rate 0.03125 is 312.5 ten-thousandths, a tie that
  // ends at 312 from a numeric cell but at 313 from a text cell, so the two cell kinds must not be
  // assumed to round alike.
  EXPECT_EQ(entries(),
            "101|Excavation|m3|12505000|Quote;A2|Numeric rate|m2|312|;A3|Text rate|m2|313|;A4|Section "
            "heading||0|;A7|Scientific||10000000|;A8|Flagged|m|20000|");
  // The "SAR" in the rate heading is not taken as a currency; it stays empty.
  EXPECT_EQ(count("SELECT COUNT(*) FROM rate_library WHERE currency = '' AND date IS NULL AND tags = ''"), 6);
}

TEST_F(LibraryImportTest, HeadersBeyondRowThirtyAndBadFilesAreRefused) {
  // Puts the header on sheet row n by placing n - 1 title rows above it. n must be at least 1,
  // since the unsigned subtraction would wrap at 0.
  auto at_row = [](size_t n) {
    std::vector<PriceRow> rows(n - 1, PriceRow{std::string("title")});
    rows.push_back({std::string("Description"), std::string("Rate")});
    rows.push_back({std::string("Wall"), 3.0});
    return rows;
  };
  // Row 30 is the last one searched for a header; the same list with one more title row is refused
  // below.
  auto r30 = import(at_row(30), "row30.xlsx");
  ASSERT_TRUE(is_ok(r30)) << message_of(r30);
  EXPECT_EQ(r30.value, 1);
  EXPECT_EQ(message_of(import(at_row(31), "row31.xlsx")), "No header row with Description and Rate was found.");
  // "Unit rate" is the rate column, "Item description" a code column, "Total price" nothing: no description.
  EXPECT_EQ(message_of(import({{std::string("Item description"), std::string("Unit rate"), std::string("Total price")},
                               {std::string("x"), 1.0, 2.0}},
                              "wrong.xlsx")),
            "No header row with Description and Rate was found.");
  EXPECT_EQ(message_of(import({}, "empty.xlsx")), "No header row with Description and Rate was found.");

  const auto unknown = dir / "prices.dat";
  write_bytes(unknown, "not a workbook");
  auto bad = call("import_rate_library", {{"path", unknown.string()}});
  EXPECT_EQ(kind_of(bad), "invalid");
  EXPECT_EQ(message_of(bad), "Cannot read the workbook: Cannot detect file format");
  // The single entry comes from the row 30 import, so none of the refused files left anything
  // behind.
  EXPECT_EQ(count("SELECT COUNT(*) FROM rate_library"), 1);
}

// The first two rates are the largest and smallest values a signed 64-bit count of ten-thousandths
// can hold, and both are accepted. The third is one step too high, and its refusal also removes
// the two good rows. Row 4 in the message is the row on the sheet, with the heading as row 1.
TEST_F(LibraryImportTest, AnOverflowingRateRollsTheWholeImportBack) {
  auto r = import({{std::string("Description"), std::string("Rate")},
                   {std::string("Fine"), std::string("922337203685477.5807")},
                   {std::string("Low"), std::string("-922337203685477.5808")},
                   {std::string("Too big"), std::string("922337203685477.5808")}});
  EXPECT_EQ(message_of(r), "Prices row 4: Rate is too large; the cell holds \"922337203685477.5808\".");
  EXPECT_EQ(count("SELECT COUNT(*) FROM rate_library"), 0);
}

// "Unit rate" and "Unit price" also begin with "Unit", so they must be recognised as rates before
// that prefix can claim them as the unit column.
TEST_F(LibraryImportTest, UnitRateHeadingsReadTheRatesAndAnUnreadableRateNamesItsRow) {
  const auto text = [](std::initializer_list<const char*> cells) {
    PriceRow row;
    for (const char* c : cells) row.push_back(std::string(c));
    return row;
  };
  struct Case {
    PriceRow heading, row;
    std::string entries;  // code|description|unit|rate_s|source
  };
  // None of these lists has a source column, so the source becomes "Imported"; in a list that has
  // one, an empty cell stays empty. In the second case no column names units and the unit is
  // empty. In the last, the 12.5 under "Rate" is used and the 13 under "Unit rate" is ignored.
  const std::vector<Case> cases = {
      {text({"Code", "Description", "Unit", "Unit Rate (SAR)"}), text({"C1", "Wall", "m2", "12.5"}),
       "C1|Wall|m2|125000|Imported"},
      {text({"Code", "Description", "Unit price"}), text({"C1", "Wall", "12.5"}), "C1|Wall||125000|Imported"},
      // The unit column is the one that names units, wherever the rate stands.
      {text({"Description", "Unit Rate", "Unit"}), text({"Wall", "12.5", "m2"}), "|Wall|m2|125000|Imported"},
      {text({"Description", "Rate", "Unit rate"}), text({"Wall", "12.5", "13"}), "|Wall||125000|Imported"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.entries);
    // entries() reads the whole table, so rows from the previous case would otherwise show up in
    // this one.
    exec("DELETE FROM rate_library");
    auto r = import({c.heading, c.row});
    ASSERT_TRUE(is_ok(r)) << message_of(r);
    EXPECT_EQ(entries(), c.entries);
  }

  // A described row whose rate does not read refuses the whole import, by its row on the sheet.
  exec("DELETE FROM rate_library");
  // The title counts as row 1, which puts "Door" on row 4. "Wall" on row 3 is valid but is not
  // kept either.
  auto bad = import({{std::string("Price list")},
                     {std::string("Description"), std::string("Rate")},
                     {std::string("Wall"), 5.0},
                     {std::string("Door"), std::string("n/a")}});
  EXPECT_EQ(kind_of(bad), "invalid");
  EXPECT_EQ(message_of(bad), "Prices row 4: Rate must be a number; the cell holds \"n/a\".");
  EXPECT_EQ(entries(), "");
}

// A row is a repeat only if its code, description and rate all match: C2 differs from the first
// row by code and the last row by rate. The four rows therefore give three entries, as the repeat
// inside the list is dropped too.
TEST_F(LibraryImportTest, ImportingTheSameListAgainAddsNothing) {
  const std::vector<PriceRow> rows = {{std::string("Code"), std::string("Description"), std::string("Rate")},
                                      {std::string("C1"), std::string("Wall"), 5.0},
                                      {std::string("C1"), std::string("Wall"), 5.0},
                                      {std::string("C2"), std::string("Wall"), 5.0},
                                      {std::string("C1"), std::string("Wall"), 6.0}};
  auto first = import(rows);
  ASSERT_TRUE(is_ok(first)) << message_of(first);
  EXPECT_EQ(first.value, 3);
  auto again = import(rows);
  ASSERT_TRUE(is_ok(again)) << message_of(again);
  // Zero added is still a success, so importing a list twice is not an error.
  EXPECT_EQ(again.value, 0);
  EXPECT_EQ(entries(), "C1|Wall||50000|Imported;C2|Wall||50000|Imported;C1|Wall||60000|Imported");
  // A deleted entry is no longer live: importing brings it back once.
  exec("UPDATE rate_library SET deleted_at = 'x' WHERE code = 'C2'");
  auto restored = import(rows);
  ASSERT_TRUE(is_ok(restored)) << message_of(restored);
  // The two C1 entries are still live and are skipped again, so only C2 is added.
  EXPECT_EQ(restored.value, 1);
}

}  // namespace
}  // namespace corvane::testing
