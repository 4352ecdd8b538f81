// load_boq: amounts and their roll-up, the bills, the totals, duplicate BOQ
// IDs and the JSON form the BoQ window reads.
#include <gtest/gtest.h>

#include <algorithm>

#include "support/boq_fixture.h"

namespace corvane::testing {
namespace {

// Stores bills, items and baselines in a project database through the fixture's helpers, loads the
// project and checks the resulting JSON. States the helpers do not produce, such as deleted rows,
// parent cycles and stored budgets, are set with direct SQL, which has to run before the load
// because the loaded document is a snapshot. Ids returned on insertion are kept and used to find
// rows again or to build the expected order. Most checks read single keys; those about key order
// and nulls compare the dumped text.
class BoqView : public BoqFixture {};

TEST_F(BoqView, ItemAmountsRoundHalfAwayFromZeroAtTheItem) {
  struct Case {
    const char *qty, *rate;
    const char* amount;
  } cases[] = {
      {"3", "0.335", "1.01"},        // 1.005
      {"1", "0.005", "0.01"},        // half a cent, away from zero
      {"-1", "0.005", "-0.01"},      // away from zero below it too
      {"1.5", "8.2345", "12.35"},    // 12.35175
      {"2.5", "4", "10.00"},         // exact
      {"0.0001", "0.0001", "0.00"},  // 0.00000001
      {"12345.6789", "1", "12345.68"},
  };
  const int32_t bill = add_bill("1");
  std::vector<int32_t> ids;
  // The ids are collected in the order of the cases, so ids[k] belongs to cases[k] in the loop
  // below. The exact halves tell the rounding rules apart: half-to-even would turn 1.005 into 1.00
  // and 0.005 into 0.00.
  for (const auto& c : cases) ids.push_back(add_item({.bill = bill, .qty = c.qty, .rate = c.rate}));
  const Json view = load();
  for (size_t k = 0; k < std::size(cases); ++k) {
    EXPECT_EQ(item_of(view, ids[k])["amount"], cases[k].amount) << cases[k].qty << " x " << cases[k].rate;
  }
}

TEST_F(BoqView, SummariesAddTheirChildrensRoundedAmounts) {
  const int32_t bill = add_bill("1");
  // The summary's own 5 x 5 = 25.00 must not show up anywhere; its amount comes from its children
  // alone.
  const int32_t head = add_item({.bill = bill, .qty = "5", .rate = "5", .summary = true, .sort = 0});
  const int32_t a = add_item({.bill = bill, .qty = "1", .rate = "0.005", .parent = head, .sort = 10});
  const int32_t b = add_item({.bill = bill, .qty = "1", .rate = "0.005", .parent = head, .sort = 20});
  // With no children the sum is 0.00, and the rate of 99 on the summary itself is ignored.
  const int32_t empty_head = add_item({.bill = bill, .qty = "1", .rate = "99", .summary = true, .sort = 30});
  // A non-summary item with children keeps its own quantity x rate.
  const int32_t plain = add_item({.bill = bill, .qty = "2", .rate = "1", .sort = 40});
  const int32_t under_plain = add_item({.bill = bill, .qty = "1", .rate = "1", .parent = plain, .sort = 50});
  // A child of a deleted summary is valued on its own and counts in no summary.
  const int32_t gone = add_item({.bill = bill, .summary = true, .sort = 60});
  const int32_t orphan = add_item({.bill = bill, .qty = "1", .rate = "3", .parent = gone, .sort = 70});
  // The summary is marked deleted only after its child is stored, so the child still holds a
  // parent id that points to a row no longer listed.
  exec("UPDATE boq_items SET deleted_at = '2024-01-01T00:00:00+00:00' WHERE id = " + std::to_string(gone));

  const Json view = load();
  EXPECT_EQ(item_of(view, head)["amount"], "0.02");  // 0.01 + 0.01, not round(0.010)
  EXPECT_EQ(item_of(view, a)["amount"], "0.01");
  EXPECT_EQ(item_of(view, b)["amount"], "0.01");
  EXPECT_EQ(item_of(view, empty_head)["amount"], "0.00");
  EXPECT_EQ(item_of(view, plain)["amount"], "2.00");
  // The child's 1.00 stands beside its parent's 2.00 and both count in the bill, since only
  // summaries roll up.
  EXPECT_EQ(item_of(view, under_plain)["amount"], "1.00");
  EXPECT_EQ(item_of(view, orphan)["amount"], "3.00");
  // Summaries are not counted again in the bill.
  ASSERT_EQ(view["bills"].size(), 1u);
  // 0.01 + 0.01 + 2.00 + 1.00 + 3.00 = 6.02; counting the first summary as well would give 6.04.
  EXPECT_EQ(view["bills"][0]["amount"], "6.02");
  // Eight items were stored and one is deleted. The two live summaries are part of this count
  // although their amounts are left out of the bill's.
  EXPECT_EQ(view["bills"][0]["items"], 7);
  EXPECT_EQ(view["totals"]["original"], "6.02");
}

TEST_F(BoqView, SummaryChainsAndCyclesEnd) {
  const int32_t bill = add_bill("1");
  // Two summaries naming each other: each walk ends at depth 32.
  const int32_t x = add_item({.bill = bill, .qty = "1", .rate = "1", .summary = true, .sort = 0});
  const int32_t y = add_item({.bill = bill, .qty = "1", .rate = "2", .parent = x, .summary = true, .sort = 10});
  // The loop can only be closed by an update: y needs the id of x when it is inserted, and x can
  // name y only once y exists.
  exec("UPDATE boq_items SET parent_id = " + std::to_string(y) + " WHERE id = " + std::to_string(x));
  const Json view = load();
  EXPECT_EQ(view["items"].size(), 2u);
  // The check is that the load returns and gives the item some amount; the figure itself is left
  // open.
  EXPECT_FALSE(item_of(view, x)["amount"].get<std::string>().empty());
}

TEST_F(BoqView, WritesEveryKeyInOrderWithNullsAndEmptyMaps) {
  const int32_t bill = add_bill("7");
  const int32_t item =
      add_item({.bill = bill, .ref = "A.1", .qty = "12.5", .rate = "100", .description = "Say \"hi\"\\\n\tمرحبا"});
  const Json view = load();
  EXPECT_EQ(view["projectId"], project);
  EXPECT_EQ(view["currency"], "SAR");
  // Looking keys up one by one would not show their order, so the whole text is searched for
  // fragments with the keys in sequence.
  const std::string text = view.dump();
  // In a raw string the backslashes stand for themselves, so these are the JSON escapes as written
  // out, while the Arabic text stays unescaped UTF-8. The amount is 12.5 x 100 = 1250.00.
  const std::string expected_item =
      R"({"id":)" + std::to_string(item) + R"(,"billId":)" + std::to_string(bill) +
      R"(,"parentId":null,"section":"","ref":"A.1","description":"Say \"hi\"\\\n\tمرحبا","unit":"",)"
      R"("qty":"12.5","rate":"100","amount":"1250.00","budget":null,"basis":null,"feePct":null,)"
      R"("variationId":null,"resourceId":null,"activityCode":"","remarks":"","sort":0,"isSummary":false,)"
      R"("codes":{},"udf":{}})";
  EXPECT_NE(text.find(expected_item), std::string::npos) << text;
  const std::string expected_bill =
      R"({"id":)" + std::to_string(bill) +
      R"(,"no":"7","name":"Bill 7","kind":"measured","pay":null,)"
      R"("methodOfMeasurement":"","notes":"","sort":0,"amount":"1250.00","items":1,"rule":null})";
  EXPECT_NE(text.find(expected_bill), std::string::npos) << text;
  // The fragment ends with the closing brace, which also pins these keys as the last ones of the
  // document.
  EXPECT_NE(text.find(R"("totals":{"original":"1250.00","variations":"0.00","revised":"1250.00","fromBaseline":false},)"
                      R"("duplicates":{},"canUndo":false,"canRedo":false})"),
            std::string::npos)
      << text;
}

TEST_F(BoqView, StoredFiguresAreShownInTheirTextForms) {
  const int32_t bill = add_bill("1");
  const int32_t item = add_item({.bill = bill, .qty = "1.5", .rate = "0"});
  // Budgets are stored in cents, so 150 reads "1.50". The fee percentage is stored in
  // ten-thousandths, so 25000 reads "2.5": money keeps two decimals, the percentage drops its
  // trailing zeros.
  exec("UPDATE boq_items SET budget_c = 150, fee_pct_s = 25000, basis = 'sor' WHERE id = " + std::to_string(item));
  // A row in this table turns the bill's "rule" from null into an object.
  exec("INSERT INTO boq_id_rules (bill_id, prefix, separator, digits, start, step) VALUES (" + std::to_string(bill) +
       ", 'A', '-', 3, 1, 1)");
  const Json view = load();
  const Json row = item_of(view, item);
  EXPECT_EQ(row["qty"], "1.5");
  EXPECT_EQ(row["rate"], "0");
  EXPECT_EQ(row["budget"], "1.50");
  EXPECT_EQ(row["feePct"], "2.5");
  EXPECT_EQ(row["basis"], "sor");
  EXPECT_EQ(view["bills"][0]["rule"].dump(), R"({"prefix":"A","separator":"-","digits":3,"start":1,"step":1})");
}

TEST_F(BoqView, ListsLiveBillsAndItemsInOrderWithTheirCodesAndFieldValues) {
  // The bill that sorts last is stored first, and the items below are stored against their sort
  // order too, so listing by id would give the wrong sequence.
  const int32_t second = add_bill("2", 20);
  const int32_t first = add_bill("1", 10);
  const int32_t gone = add_bill("3", 30);
  const int32_t b2 = add_item({.bill = second, .sort = 0});
  const int32_t a2 = add_item({.bill = first, .sort = 20});
  const int32_t a1 = add_item({.bill = first, .sort = 10});
  // With sort 5 this item would lead its bill if the deletion mark were overlooked.
  const int32_t deleted = add_item({.bill = first, .sort = 5});
  // This item is not deleted itself; it must disappear because its bill is.
  const int32_t in_gone = add_item({.bill = gone});
  exec("UPDATE boq_items SET deleted_at = '2024-01-01T00:00:00+00:00' WHERE id = " + std::to_string(deleted));
  exec("UPDATE bills SET deleted_at = '2024-01-01T00:00:00+00:00' WHERE id = " + std::to_string(gone));
  const int32_t type = add_code_type("Trade");
  const int32_t value = add_code_value(type, "CIV");
  const int32_t udf = add_udf("text");
  // The item in the deleted bill gets a code and a field value too, so the load meets such rows
  // for an item it does not list.
  for (int32_t item : {a1, in_gone}) {
    insert("INSERT INTO boq_item_codes (item_id, type_id, value_id) VALUES (?1, ?2, ?3)", item, type, value);
    insert("INSERT INTO udf_values (udf_id, item_id, value) VALUES (?1, ?2, 'x')", udf, item);
  }
  const Json view = load();
  EXPECT_EQ(ids_of(view["bills"]), (std::vector<int32_t>{first, second}));
  EXPECT_EQ(ids_of(view["items"]), (std::vector<int32_t>{a1, a2, b2}));
  // JSON keys are strings, so the code type's id appears as text, while the value's id stays a
  // number.
  EXPECT_EQ(item_of(view, a1)["codes"], Json({{std::to_string(type), value}}));
  EXPECT_EQ(item_of(view, a1)["udf"], Json({{std::to_string(udf), "x"}}));
  // An item without codes has an empty object here, not null or a missing key.
  EXPECT_EQ(item_of(view, a2)["codes"], Json::object());
}

TEST_F(BoqView, ItemsComeInBillOrderThenSortThenIdWhateverOrderTheyWereStored) {
  // The defaulted comparison goes through the members in the order they are declared, so that
  // order is the expected sort order; moving a member changes what is tested.
  struct Key {
    int32_t bill_sort, bill, sort, id;
    auto operator<=>(const Key&) const = default;
  };
  // Bills 2 and 3 share a sort, so their ids decide; items share sorts too.
  const int32_t bills[] = {add_bill("A", 20), add_bill("B", 10), add_bill("C", 10)};
  const int32_t bill_sorts[] = {20, 10, 10};
  std::vector<Key> keys;
  for (int k = 0; k < 60; ++k) {
    const int b = (k * 7) % 3;
    // Bill and sort together repeat every 33 steps: k = 0 and k = 33 both give the first bill and
    // sort 0. Such pairs can only be ordered by their ids.
    const int32_t sort = (k * 37) % 11;  // many ties and no pattern
    const int32_t id = add_item({.bill = bills[b], .sort = sort});
    keys.push_back({bill_sorts[b], bills[b], sort, id});
  }
  std::sort(keys.begin(), keys.end());
  std::vector<int32_t> expected;
  for (const auto& k : keys) expected.push_back(k.id);
  EXPECT_EQ(ids_of(load()["items"]), expected);
  // The patch of everything lists them in the same order.
  auto e = call("edit_boq_cells", {{"projectId", project}, {"version", version()}, {"edits", JsonIn::array()}});
  // The request carries no edits, yet its answer lists the items in full, so the order can be
  // compared with that of the load.
  EXPECT_EQ(ids_of(e.value["items"]), expected);
}

TEST_F(BoqView, DuplicateBoqIdsCompareTrimmedAndFullyUpperCased) {
  const int32_t b1 = add_bill("1");
  const int32_t b2 = add_bill("2", 1);
  const int32_t x = add_item({.bill = b1, .ref = "b-12", .sort = 0});
  const int32_t y = add_item({.bill = b1, .ref = " B-12 ", .sort = 1});
  const int32_t z = add_item({.bill = b2, .ref = "B-12", .sort = 0});
  // Upper-casing ß gives two letters, so a mapping of one character to one character would not
  // bring these two together.
  const int32_t s1 = add_item({.bill = b1, .ref = "straße", .sort = 2});
  const int32_t s2 = add_item({.bill = b2, .ref = "STRASSE", .sort = 1});
  // This item and the next two have references that are blank or empty once trimmed. They must not
  // be reported as duplicates of each other, and neither must C-1, which occurs once.
  add_item({.bill = b1, .ref = "   ", .sort = 3});
  add_item({.bill = b1, .ref = "", .sort = 4});
  add_item({.bill = b2, .ref = "", .sort = 2});
  add_item({.bill = b2, .ref = "C-1", .sort = 3});
  const Json view = load();
  // Groups are keyed by the compared form, not by the text as typed, and span bills. Within a
  // group the ids follow the item order, so x and y of the first bill come before z.
  EXPECT_EQ(view["duplicates"], Json({{"B-12", {x, y, z}}, {"STRASSE", {s1, s2}}}));
}

TEST_F(BoqView, TotalsComeFromTheContractBaselineWhenItHoldsPricedItems) {
  const int32_t bill = add_bill("1");
  add_item({.bill = bill, .qty = "1", .rate = "100"});                 // 100.00
  add_item({.bill = bill, .qty = "1", .rate = "25", .variation = 4});  // 25.00
  const std::string now = now_timestamp();
  // A contract baseline of summaries and variations only does not count.
  const int32_t base = insert(
      "INSERT INTO baselines (uuid, project_id, name, is_contract, created_at, updated_at) VALUES (?1, ?2, 'C', 1, ?3, "
      "?3)",
      new_ulid(), project, now);
  // Quantity and rate are stored as zero, so a total taken from these lines can only come from
  // their stored amounts.
  auto add_line = [&](const std::string& amount, int summary, int vo) {
    insert(
        "INSERT INTO baseline_items (baseline_id, item_uuid, bill_no, ref, description, unit, qty_s, rate_s, "
        "amount_c, is_summary, is_vo) VALUES (?1, 'u', '1', '', '', '', 0, 0, ?2, ?3, ?4)",
        base, cents(amount), summary, vo);
  };
  add_line("999.00", 1, 0);
  add_line("500.00", 0, 1);
  Json totals = load()["totals"];
  // Neither 999.00 nor 500.00 is used: without an ordinary line in the baseline, the original
  // falls back to the project's own items.
  EXPECT_EQ(totals.dump(), R"({"original":"100.00","variations":"25.00","revised":"125.00","fromBaseline":false})");

  add_line("12345.67", 0, 0);
  totals = load()["totals"];
  // One ordinary line is enough to switch the source, and the other two still add nothing. The
  // variations stay at the live 25.00 rather than the baseline's 500.00, giving 12345.67 + 25.00 =
  // 12370.67.
  EXPECT_EQ(totals.dump(), R"({"original":"12345.67","variations":"25.00","revised":"12370.67","fromBaseline":true})");
}

TEST_F(BoqView, AnEmptyProjectAndTheAccessRules) {
  // An empty project still has every key: lists and maps are empty, and the totals read "0.00"
  // rather than null.
  EXPECT_EQ(load().dump(),
            R"({"projectId":)" + std::to_string(project) +
                R"(,"version":1,"currency":"SAR","bills":[],"items":[],)"
                R"("totals":{"original":"0.00","variations":"0.00","revised":"0.00","fromBaseline":false},)"
                R"("duplicates":{},"canUndo":false,"canRedo":false})");
  auto missing = call("load_boq", {{"projectId", 424242}});
  EXPECT_EQ(message_of(missing), "Project not found.");

  // This user has a role but no membership, so the refusal is about the project.
  const int32_t outsider = add_user({"outsider", {"estimator"}});
  auto refused = as_user(outsider, [&] { return call("load_boq", {{"projectId", project}}); });
  EXPECT_EQ(message_of(refused), "You are not a member of this project.");
  const int32_t site = add_user({"site", {"site"}});
  // The membership is needed to get past the project check; only then does the refusal show that
  // the role itself falls short.
  add_member(project, site);
  refused = as_user(site, [&] { return call("load_boq", {{"projectId", project}}); });
  EXPECT_EQ(message_of(refused), "You do not have permission to do this.");
}

TEST_F(BoqView, TextThatIsNotUtf8IsWrittenWithReplacementCharacters) {
  const int32_t bill = add_bill("1");
  // 0xC3 announces a second byte, but "(" cannot be one. Only the lead byte is bad, so the bracket
  // has to survive the replacement.
  const int32_t item = add_item({.bill = bill, .ref = std::string("R\xff"), .description = std::string("Pipe \xc3(")});
  auto e = call("load_boq", {{"projectId", project}});
  ASSERT_EQ(e.kind, Envelope::Kind::Ok);
  // Replacement happens while the text is written; with the JSON library's default strict
  // handling, dump would throw on these bytes.
  const std::string wire = e.to_json().dump(-1, ' ', false, Json::error_handler_t::replace);
  EXPECT_NE(wire.find("Pipe \xef\xbf\xbd("), std::string::npos);
  EXPECT_EQ(item_of(e.value, item)["id"], item);
}

}  // namespace
}  // namespace corvane::testing
