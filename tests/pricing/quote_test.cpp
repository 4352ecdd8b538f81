// Quotation packages through the dispatcher: the comparison as the view shows
// it, the package list, the writers' checks and their order, the all-or-none
// price batch, and adoption of one supplier's rates into the BoQ.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/quote_fixture.h"

namespace corvane::testing {
namespace {

// Runs quotation packages through the dispatcher and checks both the answers and the rows left
// behind. A package holds suppliers and lines, a price joins one of each, and the view works out
// the comparison from them; adoption then carries one supplier's rates back to the BoQ items
// behind the lines. Writes send the project version they were based on, so a test reads it afresh
// after each change and compares it after a refusal to show that nothing was written. The example
// package gives several tests the same known figures.
class QuoteTest : public QuoteFixture {
 protected:
  // Two suppliers priced as in the comparison's worked example, plus C who priced nothing.
  struct Example {
    int32_t package = 0, a = 0, b = 0, c = 0, line1 = 0, line2 = 0;
  };
  Example example() {
    Example x;
    x.package = new_package("Concrete");
    x.a = new_supplier(x.package, "A");
    x.b = new_supplier(x.package, "B", "10");
    x.c = new_supplier(x.package, "C");
    x.line1 = new_line(x.package, "Line 1", "10");
    x.line2 = new_line(x.package, "Line 2", "2");
    // The blank rate for C counts as no price, so C ends up with both lines unpriced.
    EXPECT_TRUE(is_ok(set_prices(
        x.package, {{x.line1, x.a, "5"}, {x.line1, x.b, "4"}, {x.line2, x.a, "7.5"}, {x.line2, x.c, "  "}})));
    return x;
  }
};

TEST_F(QuoteTest, ComparisonPlugsUnpricedLinesAtTheHighestRateAndRanksByNormalisedTotal) {
  const Example x = example();
  const Json v = view(x.package);
  // Each text reads quoted, plugged, normalised, number of plugs. B quotes 10 × 4 = 40, its
  // missing line is plugged at A's 7.5 × 2 = 15, and 55 less 10 % is 49.50. C is plugged on both
  // lines, 10 × 5 + 15 = 65.
  EXPECT_EQ(totals(v),
            (std::vector<std::string>{"65.00|0.00|65.00|0", "40.00|15.00|49.50|1|lowest", "0.00|65.00|65.00|2"}));
  EXPECT_EQ(v["suppliers"][1]["input"]["discountPct"], "10");
  ASSERT_EQ(v["lines"].size(), 2u);
  EXPECT_EQ(v["lines"][0]["rates"], Json::parse(R"(["5","4",null])"));
  // The lowest of a line is a position in the supplier list, not an id: 1 is B with its rate of 4.
  EXPECT_EQ(v["lines"][0]["lowest"], 1);
  EXPECT_EQ(v["lines"][1]["rates"], Json::parse(R"(["7.5",null,null])"));
  EXPECT_EQ(v["lines"][1]["lowest"], 0);
  EXPECT_TRUE(v["lines"][1]["itemId"].is_null());
  EXPECT_TRUE(v["lines"][1]["boqRate"].is_null());

  // C priced nothing: even at the least normalised total it is never lowest.
  ASSERT_TRUE(is_ok(save_supplier(x.package, "C", "100", x.c)));
  EXPECT_EQ(totals(view(x.package))[2], "0.00|65.00|0.00|2");
  EXPECT_TRUE(view(x.package)["suppliers"][1]["lowest"].get<bool>());

  // Deleting B moves C down a place and A becomes lowest.
  ASSERT_TRUE(is_ok(call("delete_quote_supplier", {{"id", x.b}, {"version", version()}})));
  // The rates lose B's column, so positions from an earlier view no longer fit. The plugs for C
  // are still 5 and 7.5, now both from A.
  const Json after = view(x.package);
  EXPECT_EQ(after["lines"][0]["rates"], Json::parse(R"(["5",null])"));
  EXPECT_EQ(totals(after), (std::vector<std::string>{"65.00|0.00|65.00|0|lowest", "0.00|65.00|0.00|2"}));
}

TEST_F(QuoteTest, PackageListIsInByteOrderWithLowestAndRecommended) {
  const Example x = example();
  // A is recommended although B is lowest, so the row must show the two separately.
  ASSERT_TRUE(is_ok(save_package("Concrete", x.package, x.a)));
  new_package("apple");
  const int32_t gone = new_package("Aardvark");
  ASSERT_TRUE(is_ok(call("delete_quote_package", {{"id", gone}, {"version", version()}})));
  new_package("Zinc");

  const Json r = rows();
  ASSERT_EQ(r.size(), 3u);
  // Comparing the dumped text fixes the order of the members as well as their values.
  EXPECT_EQ(
      r[0].dump(),
      R"({"id":)" + std::to_string(x.package) +
          R"(,"name":"Concrete","status":"open","suppliers":3,"lines":2,"lowest":"B","lowestTotal":"49.50","recommended":"A"})");
  EXPECT_EQ(r[1]["name"], "Zinc");
  // In byte order the small a of apple comes after the capital Z.
  EXPECT_EQ(r[2]["name"], "apple");
  EXPECT_TRUE(r[2]["lowest"].is_null());
  EXPECT_TRUE(r[2]["lowestTotal"].is_null());
  EXPECT_EQ(message_of(call("get_quote_package", {{"id", gone}})), "Package not found.");
}

TEST_F(QuoteTest, SavingAPackageChecksFieldsFirstAndItsStoredRowsUnderTheLock) {
  const int32_t other_project = create_project("T-2");
  const int32_t package = new_package("  Steel ");
  EXPECT_EQ(scalar("SELECT name FROM quote_packages WHERE id = ?1", package), "Steel");
  const int32_t s = new_supplier(package, "S");
  const int32_t elsewhere = new_supplier(new_package("Other"), "T");

  // Read after the set-up writes, so the comparison below covers just the refused saves.
  const int32_t v = version();
  struct Case {
    Envelope answer;
    std::string message;
  };
  // The saves run while the array is filled, one after the other, so each answer is already final
  // when the loop checks it. Status is matched exactly, so "Open" is refused where "open" is
  // taken, and a package can be reached only under its own project.
  const Case refused[] = {
      {save_package(" \t\n", package), "Name the package."},
      {save_package("Steel", package, std::nullopt, "Open"), "Choose a status."},
      {save_package("Steel", package, elsewhere), "Supplier not found."},
      {save_package("Steel", package, std::nullopt, "open", other_project), "Package not found."},
  };
  for (const auto& c : refused) EXPECT_EQ(message_of(c.answer), c.message);
  EXPECT_EQ(version(), v);
  EXPECT_EQ(version(other_project), 1);

  // A new package has no supplier to recommend; a save without one clears it.
  EXPECT_EQ(message_of(save_package("New", std::nullopt, 9999)), "Supplier not found.");
  const int32_t fresh = id_of(save_package("New", std::nullopt, std::nullopt));
  EXPECT_EQ(scalar("SELECT recommended FROM quote_packages WHERE id = ?1", fresh), "NULL");
  ASSERT_TRUE(is_ok(save_package("Steel", package, s, "awarded")));
  EXPECT_EQ(view(package)["package"]["recommended"], s);
  // Leaving the supplier out is not the same as keeping it: the save replaces the recommendation
  // with none. A caller that changes another field must send the current supplier again.
  ASSERT_TRUE(is_ok(save_package("Steel", package)));
  EXPECT_TRUE(view(package)["package"]["recommended"].is_null());
}

TEST_F(QuoteTest, SupplierDiscountsAreReadAsPercentages) {
  const int32_t package = new_package("P");
  // Percentages are stored in ten-thousandths: 2.5 becomes 25000, and 0.00005 is half a unit and
  // rounds up to 1. Blank means no discount, and 1000 is the highest value taken.
  const std::pair<const char*, const char*> accepted[] = {{"2.5", "25000"},    {"1,000", "10000000"}, {"", "0"},
                                                          {" ", "0"},          {"1e1", "100000"},     {"0.00005", "1"},
                                                          {"1000", "10000000"}};
  for (const auto& [text, stored] : accepted) {
    const int32_t id = id_of(save_supplier(package, "S", text));
    EXPECT_EQ(scalar("SELECT discount_pct_s FROM quote_suppliers WHERE id = ?1", id), stored) << text;
  }
  const int32_t v = version();
  // The range is tested on the value as typed: 1000.00001 would round to 1000 and -0.00001 to 0,
  // and both are still refused. A comma is accepted between thousands, as in 1,000, but not as a
  // decimal sign.
  const std::pair<const char*, const char*> refused[] = {{"1000.00001", "Discount must be a percentage."},
                                                         {"-0.00001", "Discount must be a percentage."},
                                                         {"5%", "Discount must be a number."},
                                                         {"2,5", "Discount must be a number."}};
  for (const auto& [text, message] : refused) EXPECT_EQ(message_of(save_supplier(package, "S", text)), message);
  // The discount is bad too, but the name is checked first.
  EXPECT_EQ(message_of(save_supplier(package, "  ", "x")), "Name the supplier.");
  EXPECT_EQ(version(), v);
  // The refused saves used up no place: the seven accepted suppliers stand at 1 to 7.
  EXPECT_EQ(scalar("SELECT group_concat(sort) FROM quote_suppliers WHERE package_id = ?1", package), "1,2,3,4,5,6,7");
}

TEST_F(QuoteTest, EditingASupplierOrLineOutsideThePackageIsRefusedAndWritesNothing) {
  const int32_t package = new_package("P");
  const int32_t other = new_package("Q");
  const int32_t foreign_supplier = new_supplier(other, "Foreign");
  const int32_t foreign_line = new_line(other, "Foreign", "1");
  const int32_t v = version();
  EXPECT_EQ(message_of(save_supplier(package, "X", "0", foreign_supplier)), "Supplier not found.");
  // An id of 0 is looked up like any other and does not mean a new supplier.
  EXPECT_EQ(message_of(save_supplier(package, "X", "0", 0)), "Supplier not found.");
  EXPECT_EQ(message_of(save_line(package, "X", "1", foreign_line)), "Line not found.");
  EXPECT_EQ(version(), v);
  EXPECT_EQ(scalar("SELECT name FROM quote_suppliers WHERE id = ?1", foreign_supplier), "Foreign");
  EXPECT_EQ(scalar("SELECT description FROM quote_lines WHERE id = ?1", foreign_line), "Foreign");

  // A deleted row of the same package is still edited, and stays deleted.
  const int32_t s = new_supplier(package, "S");
  const int32_t l = new_line(package, "L", "1");
  ASSERT_TRUE(is_ok(call("delete_quote_supplier", {{"id", s}, {"version", version()}})));
  ASSERT_TRUE(is_ok(call("delete_quote_line", {{"id", l}, {"version", version()}})));
  EXPECT_EQ(id_of(save_supplier(package, " S2 ", "1", s)), s);
  EXPECT_EQ(id_of(save_line(package, " L2 ", "1,250.5", l)), l);
  EXPECT_EQ(scalar("SELECT name || '|' || discount_pct_s FROM quote_suppliers WHERE id = ?1", s), "S2|10000");
  EXPECT_EQ(scalar("SELECT description || '|' || qty_s FROM quote_lines WHERE id = ?1", l), "L2|12505000");
  // The edit changed the name and discount but did not bring the supplier back into the view.
  EXPECT_TRUE(view(package)["suppliers"].empty());
  // Unlike an edit, a second delete finds no line.
  EXPECT_EQ(message_of(call("delete_quote_line", {{"id", l}, {"version", version()}})), "Line not found.");
}

TEST_F(QuoteTest, APriceBatchIsAppliedWholeOrNotAtAll) {
  const int32_t package = new_package("P");
  const int32_t s = new_supplier(package, "S");
  const int32_t l1 = new_line(package, "L1", "1");
  const int32_t l2 = new_line(package, "L2", "1");
  const int32_t other = new_package("Q");
  const int32_t foreign_line = new_line(other, "F", "1");
  const int32_t v = version();
  // The two good prices come before the foreign line, so an empty table afterwards shows that they
  // were undone or never written. The foreign line is reported rather than the bad rate that
  // follows it.
  auto e = set_prices(package, {{l1, s, "1"}, {l2, s, "2"}, {foreign_line, s, "3"}, {l1, s, "x"}, {l2, s, "4"}});
  EXPECT_EQ(kind_of(e), "notFound");
  EXPECT_EQ(message_of(e), "Line or supplier not found.");
  EXPECT_EQ(version(), v);
  EXPECT_EQ(count("SELECT COUNT(*) FROM quote_prices"), 0);

  EXPECT_EQ(message_of(set_prices(package, {{l1, s, "1"}, {l2, s, "abc"}})), "Rate must be a number.");
  // In ten-thousandths this is one more than a signed 64-bit integer can hold.
  EXPECT_EQ(message_of(set_prices(package, {{l1, s, "922337203685477.5808"}})), "Rate is too large.");
  EXPECT_EQ(version(), v);

  // A line named twice takes its last edit: l2 gets 1 and then a blank, which leaves its row with
  // a NULL rate. The three edits raise the version once.
  ASSERT_TRUE(is_ok(set_prices(package, {{l1, s, "12.34565"}, {l2, s, "1"}, {l2, s, ""}})));
  EXPECT_EQ(scalar("SELECT group_concat(IFNULL(rate_s, 'NULL')) FROM quote_prices ORDER BY line_id"), "123457,NULL");
  EXPECT_EQ(view(package)["lines"][0]["rates"][0], "12.3457");
  EXPECT_EQ(version(), v + 1);

  // A product past the decimal range is refused by the view, not a crash.
  const int32_t huge = new_line(package, "Huge", "900000000000000");
  ASSERT_TRUE(is_ok(set_prices(package, {{huge, s, "900000000000000"}})));
  EXPECT_EQ(kind_of(call("get_quote_package", {{"id", package}})), "invalid");
}

TEST_F(QuoteTest, DeletingTheRecommendedSupplierClearsTheRecommendation) {
  const int32_t package = new_package("P");
  const int32_t a = new_supplier(package, "A");
  const int32_t b = new_supplier(package, "B");
  ASSERT_TRUE(is_ok(save_package("P", package, a)));
  // Deleting a supplier that is not recommended must leave the recommendation alone.
  ASSERT_TRUE(is_ok(call("delete_quote_supplier", {{"id", b}, {"version", version()}})));
  EXPECT_EQ(view(package)["package"]["recommended"], a);
  // The list gives the recommended supplier by name, the view by id.
  EXPECT_EQ(rows()[0]["recommended"], "A");
  ASSERT_TRUE(is_ok(call("delete_quote_supplier", {{"id", a}, {"version", version()}})));
  EXPECT_TRUE(view(package)["package"]["recommended"].is_null());
  EXPECT_TRUE(rows()[0]["recommended"].is_null());
  EXPECT_EQ(message_of(call("delete_quote_supplier", {{"id", a}, {"version", version()}})), "Supplier not found.");
}

TEST_F(QuoteTest, BoqItemsBecomeLinesWithTheirOwnCopies) {
  const int32_t bill = add_bill("1");
  const int32_t item = add_item({.bill = bill, .ref = "1.1", .qty = "10", .rate = "3.5", .description = "Wall"});
  const int32_t summary = add_item({.bill = bill, .ref = "1.2", .summary = true});
  const int32_t deleted = add_item({.bill = bill, .ref = "1.3"});
  // Marked directly in the table, so no command runs and the project version stays as it is.
  exec("UPDATE boq_items SET deleted_at = 'x' WHERE id = " + std::to_string(deleted));
  const int32_t package = new_package("P");

  // Another project's item is refused (tests/commands/cross_project_links_test.cpp).
  EXPECT_EQ(add_items(package, {item, summary, deleted, 9999, item}).value, 2);
  const Json v = view(package);
  ASSERT_EQ(v["lines"].size(), 2u);
  EXPECT_EQ(v["lines"][0]["itemRef"], "1.1");
  EXPECT_EQ(v["lines"][0]["description"], "Wall");
  EXPECT_EQ(v["lines"][0]["qty"], "10");
  EXPECT_EQ(v["lines"][0]["boqRate"], "3.5");
  EXPECT_EQ(scalar("SELECT group_concat(sort) FROM quote_lines WHERE package_id = ?1", package), "1,2");

  // Deleted lines keep their places: the next line comes after them.
  for (const auto& l : v["lines"]) {
    ASSERT_TRUE(is_ok(call("delete_quote_line", {{"id", l["id"]}, {"version", version()}})));
  }
  const int32_t next = new_line(package, "Free", "1");
  EXPECT_EQ(scalar("SELECT sort FROM quote_lines WHERE id = ?1", next), "3");
  // An empty list is accepted and makes no lines.
  EXPECT_EQ(add_items(package, {}).value, 0);
}

TEST_F(QuoteTest, AdoptionWritesTheSuppliersRatesWithTheMarkupAsOneUndoableEdit) {
  const int32_t bill = add_bill("1");
  const int32_t i1 = add_item({.bill = bill, .ref = "1.1", .qty = "10", .rate = "1"});
  const int32_t i2 = add_item({.bill = bill, .ref = "1.2", .qty = "2", .rate = "2"});
  const int32_t package = new_package("P");
  const int32_t a = new_supplier(package, "A", "50");  // the discount plays no part
  const int32_t idle = new_supplier(package, "Idle");
  ASSERT_EQ(add_items(package, {i1, i2}).value, 2);
  const Json lines = view(package)["lines"];
  const int32_t l1 = lines[0]["id"], l2 = lines[1]["id"];
  // This line has no BoQ item behind it, so its rate of 9 must not turn up among the adopted
  // rates.
  const int32_t free_line = new_line(package, "Free", "1");
  ASSERT_TRUE(is_ok(set_prices(package, {{l1, a, "5"}, {l2, a, "7.5"}, {free_line, a, "9"}})));
  const auto rates = [&] {
    // The inner query sorts by id so that the joined text has the rate of i1 first.
    return scalar("SELECT group_concat(rate_s) FROM (SELECT rate_s FROM boq_items WHERE id IN (?1, ?2) ORDER BY id)",
                  i1, i2);
  };

  // The rates adoption would write, read for the question asked before it;
  // reading them writes nothing.
  const int32_t v = version();
  // The markup is added to the supplier's own rate: 5 × 1.10 = 5.5 and 7.5 × 1.10 = 8.25. Taking
  // off A's discount of 50 would have halved both.
  const auto proposed = call("adoption_rates", {{"packageId", package}, {"supplierId", a}, {"markupPct", "10"}});
  ASSERT_TRUE(is_ok(proposed)) << message_of(proposed);
  std::vector<std::string> written;
  for (const auto& e : proposed.value)
    written.push_back(std::to_string(e["itemId"].get<int>()) + " " + e["field"].get<std::string>() + " " +
                      e["value"].get<std::string>());
  EXPECT_EQ(written, (std::vector<std::string>{std::to_string(i1) + " rate 5.5", std::to_string(i2) + " rate 8.25"}));
  EXPECT_EQ(message_of(call("adoption_rates", {{"packageId", package}, {"supplierId", a}, {"markupPct", "x"}})),
            "Markup must be a number.");
  EXPECT_EQ(version(), v);
  EXPECT_EQ(rates(), "10000,20000");

  EXPECT_EQ(adopt(package, a, "10").value.dump(), R"({"adopted":2,"skipped":[]})");
  EXPECT_EQ(rates(), "55000,82500");
  // Two items changed but the version rose by one, and the single undo below takes both rates
  // back.
  EXPECT_EQ(version(), v + 1);
  EXPECT_EQ(scalar("SELECT after FROM audit_events WHERE entity = 'quote_package' ORDER BY id DESC LIMIT 1"),
            R"({"items":2,"supplier":)" + std::to_string(a) + "}");
  ASSERT_TRUE(is_ok(call("undo_boq", {{"projectId", project}, {"version", version()}, {"redo", false}})));
  EXPECT_EQ(rates(), "10000,20000");

  // A decimal comma is refused rather than read as 15 %.
  EXPECT_EQ(message_of(adopt(package, a, "1,5")), "Markup must be a number.");
  // Starts again from the quoted rates, not from the BoQ: 5 × 1.15 = 5.75 and 7.5 × 1.15 = 8.625.
  EXPECT_EQ(adopt(package, a, "15").value["adopted"], 2);
  EXPECT_EQ(rates(), "57500,86250");

  // Nothing to adopt: no version is compared or raised, the audit row still says so.
  const int32_t now = version();
  // The version 12345 is not the current one, and the call still succeeds because Idle has priced
  // nothing.
  EXPECT_EQ(adopt(package, idle, "10", 12345).value["adopted"], 0);
  EXPECT_EQ(version(), now);
  EXPECT_EQ(scalar("SELECT after FROM audit_events WHERE entity = 'quote_package' ORDER BY id DESC LIMIT 1"),
            R"({"items":0,"supplier":)" + std::to_string(idle) + "}");

  // The last case sends a version one behind the current one; with rates to write, that is
  // compared and refused.
  const std::pair<Envelope, std::string> refused[] = {
      {adopt(package, a, "x"), "Markup must be a number."},
      {adopt(package, 9999, "1"), "Supplier not found."},
      {adopt(package, a, "1", now - 1), "Someone saved a newer copy of this project."},
  };
  for (const auto& [e, message] : refused) EXPECT_EQ(message_of(e), message);
  // A markup that takes a rate past the decimal range is refused, not a crash.
  ASSERT_TRUE(is_ok(set_prices(package, {{l1, a, "1000"}})));
  // The markup itself can be read as a number; it is the rate of about 7.9 × 10^29 made from 1000
  // that cannot be held.
  const auto huge = adopt(package, a, "79000000000000000000000000000");
  EXPECT_EQ(kind_of(huge), "invalid");
  EXPECT_EQ(message_of(huge), "The markup makes a rate too large.");
  EXPECT_EQ(version(), now + 1);  // only the price write

  // A line whose item was deleted since is gone past, named; the others
  // adopt, and the question before it shows only what is written.
  exec("UPDATE boq_items SET deleted_at = 'x' WHERE id = " + std::to_string(i2));
  const auto asked = call("adoption_rates", {{"packageId", package}, {"supplierId", a}, {"markupPct", "0"}});
  ASSERT_TRUE(is_ok(asked)) << message_of(asked);
  EXPECT_EQ(asked.value.dump(), R"([{"itemId":)" + std::to_string(i1) + R"(,"field":"rate","value":"1000"}])");
  const auto past = adopt(package, a, "0");
  ASSERT_TRUE(is_ok(past)) << message_of(past);
  EXPECT_EQ(past.value.dump(), R"j({"adopted":1,"skipped":["1.2 (deleted)"]})j");
  // The deleted item keeps 8.625 from the adoption at 15 %, while the other takes the new price of
  // 1000 without markup.
  EXPECT_EQ(rates(), "10000000,86250");
  // One rise for the price write and one for this adoption; the refused one added none.
  EXPECT_EQ(version(), now + 2);
  // The audit row counts the rates written and leaves the skipped line out.
  EXPECT_EQ(scalar("SELECT after FROM audit_events WHERE entity = 'quote_package' ORDER BY id DESC LIMIT 1"),
            R"({"items":1,"supplier":)" + std::to_string(a) + "}");
}

TEST_F(QuoteTest, RecordsThatDoNotFitAreRefusedBeforeTheBody) {
  const int32_t package = new_package("P");
  const int32_t v = version();
  // Each record has one fault of shape: the line lacks its rates and item id, the discount and the
  // rate are numbers where text is expected, and the package id is text where a number is
  // expected.
  const std::pair<const char*, JsonIn> refused[] = {
      {"save_quote_line",
       {{"packageId", package}, {"version", v}, {"line", {{"description", "L"}, {"unit", ""}, {"qty", "1"}}}}},
      {"save_quote_supplier",
       {{"packageId", package}, {"version", v}, {"supplier", {{"name", "S"}, {"discountPct", 5}, {"notes", ""}}}}},
      {"set_quote_prices",
       {{"packageId", package}, {"version", v}, {"edits", {{{"lineId", 1}, {"supplierId", 1}, {"rate", 5}}}}}},
      {"save_quote_package",
       {{"projectId", project},
        {"version", v},
        {"input", {{"id", "1"}, {"name", "P"}, {"notes", ""}, {"status", "open"}}}}},
  };
  for (const auto& [name, args] : refused) {
    // Rejected is a kind of its own, apart from the errors a command gives once its arguments have
    // been read.
    EXPECT_EQ(call(name, args).kind, Envelope::Kind::Rejected) << name;
  }
  EXPECT_EQ(version(), v);
  // The view's read-only members sent back with a line change nothing; an
  // item id no item of the project has is refused.
  const JsonIn unknown = {{"description", "L"}, {"unit", ""}, {"qty", "2"}, {"rates", {"9", nullptr}}, {"itemId", 77}};
  EXPECT_EQ(message_of(call("save_quote_line", {{"packageId", package}, {"version", v}, {"line", unknown}})),
            "BOQ item not found.");
  // The version v is still current here because the calls before it wrote nothing.
  const JsonIn line = {{"description", "L"}, {"unit", ""},  {"qty", "2"},    {"rates", {"9", nullptr}},
                       {"itemId", nullptr},  {"lowest", 1}, {"boqRate", "3"}};
  const int32_t id = id_of(call("save_quote_line", {{"packageId", package}, {"version", v}, {"line", line}}));
  // The quantity is stored as 20000 and there is no item link, whatever boqRate and lowest said.
  EXPECT_EQ(scalar("SELECT IFNULL(item_id, 'none') || '|' || qty_s FROM quote_lines WHERE id = ?1", id), "none|20000");
}

TEST_F(QuoteTest, ReadsAndWritesNeedQuotationsAccessAndMembership) {
  const int32_t package = new_package("P");
  // This user has a role that may work on quotations but is not a member of the project; the payer
  // below is a member whose role has no access to them. Each fails a different check.
  create_user("outsider", {"estimator"});
  sign_in_member("payer", {"payment"});
  const int32_t v = version();
  EXPECT_EQ(message_of(save_supplier(package, "S")), "You do not have permission to do this.");
  EXPECT_EQ(message_of(call("get_quote_package", {{"id", package}})), "You do not have permission to do this.");
  // The package is looked up before access is tested, so an unknown id is reported as not found
  // even to a user who may not read quotations.
  EXPECT_EQ(message_of(call("get_quote_package", {{"id", 9999}})), "Package not found.");
  sign_in("outsider");
  EXPECT_EQ(message_of(call("list_quote_packages", {{"projectId", project}})), "You are not a member of this project.");
  EXPECT_EQ(message_of(save_package("Q")), "You are not a member of this project.");
  EXPECT_EQ(version(), v);
}

}  // namespace
}  // namespace corvane::testing
