// Rate analyses through the dispatcher: the build-up and its rounding, the
// refusal order of a line, numbered versions and copies, deletions, and the
// records as the window reads them.
#include <gtest/gtest.h>

#include "domain/pricing/rate_buildup.h"
#include "support/rate_analysis_fixture.h"

namespace corvane::testing {
namespace {

// Drives the commands that save, read, copy and delete rate analyses, then compares the decimal
// strings they return and the rows they leave in the database. Amounts sit in `_s` columns as
// integers at four places, so 2.5 is stored as 25000. Writes carry the project version the caller
// last saw, so the tests read version() just before a call and again after a refusal to show that
// nothing moved. Building up happens on read: a line can be saved and still fail when the analysis
// is fetched.
class RateAnalysisTest : public RateAnalysisFixture {};

TEST_F(RateAnalysisTest, WorkedExampleBuildsUpPerLineThenByKind) {
  const int32_t item = add_rate_item("A1", "125");
  const int32_t a = worked_example(item);
  const Json d = detail(a);
  std::vector<std::string> per_unit, cost;
  for (const auto& l : d["lines"]) {
    per_unit.push_back(l["perUnit"].get<std::string>());
    cost.push_back(l["cost"].get<std::string>());
  }
  EXPECT_EQ(per_unit, (std::vector<std::string>{"0.0556", "0.025", "0.105", "1"}));
  EXPECT_EQ(cost, (std::vector<std::string>{"25.02", "22.50", "34.44", "12.75"}));
  EXPECT_EQ(d["labour"], "25.02");
  EXPECT_EQ(d["plant"], "22.50");
  EXPECT_EQ(d["material"], "34.44");
  EXPECT_EQ(d["subcontract"], "12.75");
  EXPECT_EQ(d["direct"], "94.71");
  EXPECT_EQ(d["markup"], "14.21");
  EXPECT_EQ(d["rate"], "108.92");
  EXPECT_EQ(d["markupPct"], "15");
  // The row of the detail is the list's row, keys in order and nulls written.
  const Json list = rows();
  ASSERT_EQ(list.size(), 1u);
  // dump() is compared rather than the objects, because the text also pins the key order and shows
  // a null written out instead of left off.
  EXPECT_EQ(list[0].dump(), d["row"].dump());
  EXPECT_EQ(d["row"].dump(), Json({{"id", a},
                                   {"itemId", item},
                                   {"itemRef", "A1"},
                                   {"itemDescription", "Item A1"},
                                   {"unit", "m2"},
                                   {"version", 1},
                                   {"title", "Blockwork"},
                                   {"rate", "108.92"},
                                   {"boqRate", "125"},
                                   {"adoptedAt", nullptr}})
                                 .dump());
  // A line with neither productivity nor waste reports both as null, and its perUnit is then the
  // plain quantity.
  EXPECT_EQ(d["lines"][3].dump(), Json({{"id", d["lines"][3]["id"]},
                                        {"kind", "subcontract"},
                                        {"description", ""},
                                        {"unit", ""},
                                        {"qty", "1"},
                                        {"rate", "12.75"},
                                        {"productivity", nullptr},
                                        {"wastePct", nullptr},
                                        {"perUnit", "1"},
                                        {"cost", "12.75"}})
                                      .dump());
}

// Each case runs on an analysis of its own item, so rows from earlier cases stay in the database
// without touching the figures.
TEST_F(RateAnalysisTest, EdgeCasesOfTheBuildUp) {
  struct Case {
    const char* name;
    std::vector<JsonIn> lines;
    std::string markup;
    std::vector<std::string> per_unit;
    std::string material, direct, markup_amount, rate;
  };
  // Three cases turn on where the rounding falls. Two lines of 0.5 × 0.25 cost 0.125 each and
  // round to 0.13, so the material is 0.26, where rounding the sum would give 0.25. Markup of 10%
  // on 0.05 is 0.005 and goes up to 0.01. Markup of 12.5% on 10.05 is 1.25625, so 1.26 and a rate
  // of 11.31. Waste stays out of perUnit: 1 ÷ 3 shows 0.3333, and 0.3333 × 100 × 1.05 = 34.9965
  // gives the cost of 35.00.
  const std::vector<Case> cases = {
      {"no lines", {}, "10", {}, "0.00", "0.00", "0.00", "0.00"},
      {"productivity zero", {line("material", "5", "100", "0")}, "0", {"0"}, "0.00", "0.00", "0.00", "0.00"},
      {"blank productivity is none",
       {line("material", "2.5", "2", "   ")},
       "0",
       {"2.5"},
       "5.00",
       "5.00",
       "0.00",
       "5.00"},
      {"a third with waste",
       {line("material", "1", "100", "3", "5")},
       "0",
       {"0.3333"},
       "35.00",
       "35.00",
       "0.00",
       "35.00"},
      {"costs rounded per line",
       {line("material", "0.5", "0.25"), line("material", "0.5", "0.25")},
       "0",
       {"0.5", "0.5"},
       "0.26",
       "0.26",
       "0.00",
       "0.26"},
      // Per unit keeps its 4 places: 0.2857 × 420, where 420 ÷ 3.5 would be 120.00.
      {"per unit rounded before the rate",
       {line("material", "1", "420", "3.5")},
       "0",
       {"0.2857"},
       "119.99",
       "119.99",
       "0.00",
       "119.99"},
      {"markup half away from zero", {line("material", "1", "0.05")}, "10", {"1"}, "0.05", "0.05", "0.01", "0.06"},
      {"markup once on the direct cost",
       {line("material", "1", "10.05")},
       "12.5",
       {"1"},
       "10.05",
       "10.05",
       "1.26",
       "11.31"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const int32_t a = analysis_of(add_rate_item(c.name));
    for (const auto& l : c.lines) add_line(a, l);
    // The markup is saved after the lines through a separate command, since it belongs to the
    // analysis and not to a line.
    ASSERT_TRUE(is_ok(save_header(a, c.markup)));
    const Json d = detail(a);
    std::vector<std::string> per_unit;
    for (const auto& l : d["lines"]) per_unit.push_back(l["perUnit"].get<std::string>());
    EXPECT_EQ(per_unit, c.per_unit);
    EXPECT_EQ(d["material"], c.material);
    EXPECT_EQ(d["direct"], c.direct);
    EXPECT_EQ(d["markup"], c.markup_amount);
    EXPECT_EQ(d["rate"], c.rate);
    EXPECT_EQ(d["labour"], "0.00");
    // The rate in the list row must agree with the detail's own rate, so a change to one
    // calculation has to reach the other.
    EXPECT_EQ(d["row"]["rate"], c.rate);
  }
  // The quantity of 2.5 occurs in one case alone, which makes it a usable key here. Blank
  // productivity has to be stored as NULL, because a stored 0 means something else: it brings the
  // line's perUnit and cost to 0.
  EXPECT_EQ(scalar("SELECT productivity_s IS NULL FROM rate_analysis_lines WHERE qty_s = 25000"), "1");
}

// The quantity and the rate each fit when stored at four places. Dividing by a productivity of
// 0.0001 multiplies the quantity by 10,000, and the rate multiplies it again, which is what leaves
// the range.
TEST_F(RateAnalysisTest, FiguresBeyondTheDecimalRangeAreRefusedNotACrash) {
  LineFigures huge{"labour", Decimal(922337203685477), Decimal(922337203685477), Decimal::from_scaled(1, 4), {}};
  // Called directly, the calculation throws; the commands below must turn the same condition into
  // an `invalid` error.
  EXPECT_THROW(line_cost(huge), DecimalError);

  const int32_t a = analysis_of(add_rate_item("Z"));
  // Saving succeeds because the inputs are checked one by one and their product is not worked out.
  // The overflow appears in the reads and the adoption that follow.
  add_line(a, line("labour", "922337203685477", "922337203685477", "0.0001"));
  EXPECT_EQ(kind_of(call("get_rate_analysis", {{"id", a}})), "invalid");
  // One analysis that cannot be worked out refuses the list of its whole project, not just its own
  // row.
  EXPECT_EQ(kind_of(call("list_rate_analyses", {{"projectId", project}})), "invalid");
  EXPECT_EQ(kind_of(call("adopt_rate_analysis", {{"id", a}, {"version", version()}})), "invalid");
}

// Most cases carry more than one fault, and the message shows which check comes first: the
// analysis, the kind, the quantity, the rate, the productivity, the waste and last the version.
// Reordering the checks in the command changes these messages.
TEST_F(RateAnalysisTest, LinesAreCheckedInOrderAndARefusalWritesNothing) {
  const int32_t a = analysis_of(add_rate_item("A1"));
  const int32_t before = version();
  struct Case {
    JsonIn line;
    // An empty analysis means the one made above. An `at_version` of 1 sends an out-of-date
    // version, so a waste message in such a case proves that the fields are checked before the
    // version.
    std::optional<int32_t> analysis, at_version;
    std::string message;
  };
  // The limits are pinned from both sides. Waste of 1000 passes its check and falls through to the
  // version conflict, while 1000.5 and -1 are refused. The large quantity is one unit in the
  // fourth place above the greatest 64-bit integer, 9223372036854775807. The kind is matched
  // exactly, so a capital letter or a leading space is refused.
  const std::vector<Case> cases = {
      {line("Labour", "x", "1"), 9999, std::nullopt, "Rate analysis not found."},
      {line("Labour", "x", "x"), std::nullopt, std::nullopt, "A line is labour, plant, material or subcontract."},
      {line(" labour", "1", "1"), std::nullopt, std::nullopt, "A line is labour, plant, material or subcontract."},
      {line("labour", "x", "x"), std::nullopt, std::nullopt, "Quantity must be a number."},
      {line("labour", "1", "x", "x"), std::nullopt, std::nullopt, "Rate must be a number."},
      {line("labour", "1", "1", "x", "x"), std::nullopt, std::nullopt, "Productivity must be a number."},
      {line("labour", "1", "1", "1", "x"), std::nullopt, 1, "Waste must be a number."},
      {line("labour", "1", "1", "1", "1000.5"), std::nullopt, 1, "Waste must be a percentage."},
      {line("labour", "1", "1", "1", "-1"), std::nullopt, 1, "Waste must be a percentage."},
      {line("labour", "922,337,203,685,477.5808", "1"), std::nullopt, std::nullopt, "Quantity is too large."},
      {line("labour", "1", "1", "1", "1000"), std::nullopt, 1, "Someone saved a newer copy of this project."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line.dump());
    EXPECT_EQ(message_of(save_line(c.analysis.value_or(a), c.line, c.at_version)), c.message);
  }
  // Neither the version nor the table may move after the whole run of refusals, so no case writes
  // before its last check.
  EXPECT_EQ(version(), before);
  EXPECT_EQ(count("SELECT COUNT(*) FROM rate_analysis_lines"), 0);

  // perUnit and cost are required though never read; the array form reads values in order.
  JsonIn no_cost = line("labour", "1", "1");
  no_cost.erase("cost");
  EXPECT_EQ(message_of(save_line(a, no_cost)),
            "rejected: invalid args `line` for command `save_rate_analysis_line`: missing field `cost`");
  // The positions are id, kind, description, unit, qty, rate, productivity, wastePct, perUnit and
  // cost. Grouping commas are accepted, 2.00005 rounds to 2.0001 and is stored as 20001, blank
  // productivity becomes NULL, and the two 99s are dropped.
  auto arr =
      save_line(a, Json::array({nullptr, "plant", "Crane", "hr", "1,250.5", "2.00005", "  ", nullptr, "99", "99"}));
  ASSERT_TRUE(is_ok(arr)) << message_of(arr);
  EXPECT_EQ(scalar("SELECT kind || '|' || description || '|' || qty_s || '|' || rate_s || '|' || "
                   "IFNULL(productivity_s, 'null') || '|' || sort FROM rate_analysis_lines"),
            "plant|Crane|12505000|20001|null|1");
}

TEST_F(RateAnalysisTest, ALineWithAKeyGivenTwiceIsRefusedNamingIt) {
  const int32_t a = analysis_of(add_rate_item("A1"));
  const int32_t before = version();
  // The arguments are built as raw text because a parsed JSON object holds one value per key, so
  // the repeated `qty` would be lost before the command saw it.
  auto args = [&](const std::string& line) {
    return R"({"analysisId":)" + std::to_string(a) + R"(,"version":)" + std::to_string(before) + R"(,"line":)" + line +
           "}";
  };
  const std::string fields =
      R"("kind":"labour","description":"","unit":"","qty":"2","rate":"3","perUnit":"","cost":"")";
  // A repeated key would otherwise keep its last value: a quantity of 20, not 2.
  EXPECT_EQ(
      message_of(call_command_from_text(state, "save_rate_analysis_line", args("{" + fields + R"(,"qty":"20"})"))),
      "rejected: invalid args `line` for command `save_rate_analysis_line`: duplicate field `qty`");
  EXPECT_EQ(version(), before);
  EXPECT_EQ(count("SELECT COUNT(*) FROM rate_analysis_lines"), 0);
  // The same text without the repeat goes through, using the version read at the start. That rules
  // out another fault in the text as the cause of the refusal.
  EXPECT_EQ(message_of(call_command_from_text(state, "save_rate_analysis_line", args("{" + fields + "}"))), "ok");
}

TEST_F(RateAnalysisTest, LinesAreUpdatedOnlyWithinTheirAnalysis) {
  const int32_t a = analysis_of(add_rate_item("A1"));
  const int32_t b = analysis_of(add_rate_item("B1"));
  const int32_t first = add_line(a, line("labour", "1", "10"));
  const int32_t second = add_line(a, line("plant", "-2.00005", "", "0"));
  const int32_t foreign = add_line(b, line("labour", "1", "5"));
  // Sort numbers count up from 1 within the analysis. Rounding goes away from zero on the negative
  // side too, so -2.00005 is stored as -20001. A blank rate becomes 0, and a productivity of "0"
  // is stored as 0, apart from the NULL of a line without one.
  EXPECT_EQ(
      scalar("SELECT group_concat(sort || ':' || qty_s || ':' || rate_s || ':' || IFNULL(productivity_s, 'none'), "
             "',') FROM (SELECT * FROM rate_analysis_lines WHERE analysis_id = ?1 ORDER BY id)",
             a),
      "1:10000:100000:none,2:-20001:0:0");

  JsonIn update = line("material", "3", "4", std::nullopt, "10");
  // An id in the line turns the save into an update. It replaces the kind along with the figures,
  // so the line moves from labour to material: 3 × 4 with 10% waste is 13.20.
  update["id"] = first;
  auto saved = save_line(a, update);
  ASSERT_TRUE(is_ok(saved)) << message_of(saved);
  EXPECT_EQ(saved.value, first);
  EXPECT_EQ(detail(a)["material"], "13.20");
  EXPECT_EQ(detail(a)["lines"][0]["id"], first);  // an update keeps its place

  // Another analysis's line, or none at all: refused, nothing written, version kept.
  const int32_t before = version();
  // A line of another analysis gets the same answer as a line that does not exist.
  for (int32_t id : {foreign, 9999}) {
    update["id"] = id;
    auto e = save_line(a, update);
    EXPECT_EQ(kind_of(e), "notFound");
    EXPECT_EQ(message_of(e), "Line not found.");
  }
  EXPECT_EQ(version(), before);
  EXPECT_EQ(detail(b)["lines"][0]["kind"], "labour");

  // Deleting: a missing line, then a line of a deleted analysis.
  auto del = [&](int32_t id) { return call("delete_rate_analysis_line", {{"id", id}, {"version", version()}}); };
  EXPECT_EQ(message_of(del(9999)), "Line not found.");
  ASSERT_TRUE(is_ok(del(second)));
  EXPECT_EQ(detail(a)["lines"].size(), 1u);
  ASSERT_TRUE(is_ok(call("delete_rate_analysis", {{"id", b}, {"version", version()}})));
  // Deleting an analysis marks it and leaves its line rows in place. The line is therefore still
  // found, and it is the deleted parent that refuses the call.
  EXPECT_EQ(message_of(del(foreign)), "Rate analysis not found.");
  EXPECT_EQ(count("SELECT COUNT(*) FROM rate_analysis_lines WHERE analysis_id = ?1", b), 1);
  EXPECT_EQ(message_of(call("get_rate_analysis", {{"id", b}})), "Rate analysis not found.");
  EXPECT_EQ(message_of(save_line(b, line("labour", "1", "1"))), "Rate analysis not found.");
}

TEST_F(RateAnalysisTest, VersionsCountDeletedAnalysesAndCopiesTakeTitleMarkupAndLines) {
  // A1 is created first but given the later position, so the list order checked further down
  // cannot come from the ids.
  const int32_t item = add_rate_item("A1", "10", 2);
  const int32_t earlier = add_rate_item("A0", "0", 1);
  const int32_t v1 = worked_example(item);
  // The title is trimmed on saving, while the notes keep their spaces and line break. A copy
  // starts with empty notes.
  ASSERT_TRUE(is_ok(save_header(v1, "15", "  Blockwork  ", "  keep\nthese  ")));
  const int32_t v2 = analysis_of(item, v1);
  Json copy = detail(v2);
  EXPECT_EQ(copy["row"]["version"], 2);
  EXPECT_EQ(copy["row"]["title"], "Blockwork");
  EXPECT_EQ(copy["markupPct"], "15");
  EXPECT_EQ(copy["notes"], "");
  EXPECT_EQ(copy["rate"], "108.92");
  EXPECT_EQ(copy["lines"].size(), 4u);
  EXPECT_EQ(scalar("SELECT notes FROM rate_analyses WHERE id = ?1", v1), "  keep\nthese  ");

  ASSERT_TRUE(is_ok(call("delete_rate_analysis", {{"id", v2}, {"version", version()}})));
  // Version 2 is deleted by now, yet its number is not handed out again: the next analysis is
  // version 3.
  const int32_t v3 = analysis_of(item, v2);  // a deleted source is still copied
  EXPECT_EQ(detail(v3)["row"]["version"], 3);
  EXPECT_EQ(detail(v3)["rate"], "108.92");

  // An unknown source, or one of another project, is refused: no analysis is made.
  const int32_t other = add_project("OTHER");
  const int32_t foreign_item = add_item({.bill = add_bill(Bill{.no = "X", .project = other}), .ref = "X"});
  // The row is inserted directly, giving a source that exists and is not deleted, so the project
  // is the reason left for refusing it.
  const int32_t foreign = insert(
      "INSERT INTO rate_analyses (uuid, project_id, item_id, title, markup_pct_s, created_at, updated_at) "
      "VALUES ('u-foreign', ?1, ?2, 'Foreign', 50000, 'now', 'now')",
      other, foreign_item);
  for (int32_t source : {9999, foreign})
    EXPECT_EQ(message_of(new_analysis(earlier, source)), "Rate analysis not found.");
  // The item still gets version 1 after the two refused attempts, as the list below shows with
  // A0/1.
  const Json empty = detail(analysis_of(earlier));
  EXPECT_EQ(empty["row"]["title"], "");
  EXPECT_TRUE(empty["lines"].empty());
  // By item order, newest version first; the deleted one is gone.
  std::vector<std::string> order;
  for (const auto& r : rows()) order.push_back(r["itemRef"].get<std::string>() + "/" + r["version"].dump());
  EXPECT_EQ(order, (std::vector<std::string>{"A0/1", "A1/3", "A1/1"}));

  EXPECT_EQ(message_of(new_analysis(foreign_item)), "BOQ item not found.");
  // Deleting an item blocks new analyses of it but leaves the existing ones in the list.
  exec("UPDATE boq_items SET deleted_at = 'x' WHERE id = " + std::to_string(earlier));
  EXPECT_EQ(message_of(new_analysis(earlier)), "BOQ item not found.");
  EXPECT_EQ(rows().size(), 3u);  // an analysis of a deleted item still lists

  // Only creations are audited here, with the item and the version.
  EXPECT_EQ(scalar("SELECT after FROM audit_events WHERE entity = 'rate_analysis' AND entity_id = ?1", v3),
            "{\"item\":" + std::to_string(item) + ",\"version\":3}");
  // Header saves and a deletion have taken place by this point, so the zero count shows that they
  // leave no audit event for this entity.
  EXPECT_EQ(count("SELECT COUNT(*) FROM audit_events WHERE entity = 'rate_analysis' AND action <> 'create'"), 0);
}

TEST_F(RateAnalysisTest, ReadsAndWritesFollowTheWindowAndMembership) {
  const int32_t a = worked_example(add_rate_item("A1"));
  EXPECT_EQ(message_of(save_header(a, "1000.5")), "Markup must be a percentage.");
  // Listing does not check that the project exists; for an administrator an unknown id simply
  // succeeds.
  EXPECT_TRUE(is_ok(call("list_rate_analyses", {{"projectId", 4242}})));  // an administrator, no such project

  sign_in_member("site", {"site"});
  // The analysis is looked up before the permission is checked, so an unknown id gives `notFound`
  // wording even to a user who may not read analyses.
  EXPECT_EQ(message_of(call("get_rate_analysis", {{"id", 9999}})), "Rate analysis not found.");
  EXPECT_EQ(message_of(call("get_rate_analysis", {{"id", a}})), "You do not have permission to do this.");
  EXPECT_EQ(message_of(call("list_rate_analyses", {{"projectId", project}})), "You do not have permission to do this.");

  create_user("outsider", {"estimator"});
  sign_in("outsider");
  EXPECT_EQ(message_of(call("list_rate_analyses", {{"projectId", project}})), "You are not a member of this project.");
  EXPECT_EQ(message_of(new_analysis(add_rate_item("B"))), "You are not a member of this project.");

  sign_in_member("viewer", {"estimator"}, "viewer");
  EXPECT_TRUE(is_ok(call("get_rate_analysis", {{"id", a}})));
  // The line has a bad kind and bad numbers, yet the read-only answer comes first, so write access
  // is settled before the input is looked at.
  EXPECT_EQ(message_of(save_line(a, line("Bad", "x", "x"))), "This edition is read-only.");
  EXPECT_EQ(message_of(call("delete_rate_analysis", {{"id", a}, {"version", version()}})),
            "This edition is read-only.");
}

}  // namespace
}  // namespace corvane::testing
