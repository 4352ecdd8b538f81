// Saving headers and lines: what is stored, the refusals in their order, and
// that a refused save leaves neither a row nor a version bump behind.
#include <vector>

#include "support/variation_fixture.h"

namespace corvane::testing {
namespace {

// The two helpers read a stored row straight from the tables as one '|'-separated string, so a
// test can compare the whole row at once and see the stored form, not the one the calls return.
class VariationSaveTest : public VariationFixture {
 protected:
  // In SQL, joining text with NULL gives NULL for the whole string, so the optional bill is turned
  // into the word NULL first.
  std::string header_row(int32_t id) {
    return scalar(
        "SELECT ref || '|' || title || '|' || reason || '|' || date || '|' || status || '|' || integration || '|' "
        "|| IFNULL(bill_id, 'NULL') FROM variations WHERE id = ?1",
        id);
  }
  // Quantities and rates are stored as whole numbers scaled by 10,000, so 12.5 reads as 125000.
  // The sort number stands last on purpose: other tests take it with back(), which works while it
  // has one digit.
  std::string line_row(int32_t id) {
    return scalar(
        "SELECT IFNULL(boq_item_id, 'NULL') || '|' || description || '|' || unit || '|' || qty_s || '|' || rate_s "
        "|| '|' || mode || '|' || sort FROM variation_items WHERE id = ?1",
        id);
  }
};

// Reference and title are trimmed and the date is brought to its padded form, while the reason
// keeps its spaces. The audit entry holds the header as it was sent, spaces and "2024-3-7"
// included.
TEST_F(VariationSaveTest, HeaderIsStoredTrimmedAndAuditedAsReceived) {
  const int32_t v = version();
  auto e = save_header({.ref = "  VO-07 ", .title = " Drainage ", .reason = " as is ", .date = " 2024-3-7 "});
  ASSERT_TRUE(is_ok(e)) << message_of(e);
  const int32_t id = e.value.get<int32_t>();
  EXPECT_EQ(version(), v + 1);
  EXPECT_EQ(header_row(id), "VO-07|Drainage| as is |2024-03-07|draft|separate|NULL");
  EXPECT_EQ(last_variation_audit(),
            "create|" + std::to_string(id) +
                "|none|{\"billId\":null,\"date\":\" 2024-3-7 \",\"id\":null,\"integration\":\"separate\","
                "\"reason\":\" as is \",\"ref\":\"  VO-07 \",\"title\":\" Drainage \"}");

  // A change keeps the status of a pending variation.
  add_line(id, {.qty = "1", .rate = "1"});
  must_move(id, "submit");
  // A save replaces the whole header and does not merge it: the reason and date left out here take
  // the fixture's defaults, so the earlier " as is " and 2024-03-07 are gone from the row. The
  // status is not part of the header and stays pending.
  e = save_header({.id = id, .ref = "VO-07", .title = "Drains", .integration = "same", .bill = bill_b});
  ASSERT_TRUE(is_ok(e)) << message_of(e);
  EXPECT_EQ(e.value, Json(id));
  EXPECT_EQ(header_row(id), "VO-07|Drains||2026-03-01|pending|same|" + std::to_string(bill_b));
  // Seven characters cover "update|", so just the action is compared.
  EXPECT_EQ(last_variation_audit().substr(0, 7), "update|");
}

// A variation keeps its bill for added work deleted since, as a record keeps
// a deleted item: the delete question counts it, the form names it marked,
// and the header saves unchanged with it; no variation takes it anew.
TEST_F(VariationSaveTest, AVariationSavesWithItsDeletedBill) {
  const int32_t gone = add_bill("G", 5);
  auto e = save_header({.ref = "VO-09", .integration = "same", .bill = gone});
  ASSERT_TRUE(is_ok(e)) << message_of(e);
  const int32_t id = e.value.get<int32_t>();
  const auto links = call("count_bill_links", {{"billId", gone}});
  ASSERT_TRUE(is_ok(links)) << message_of(links);
  EXPECT_EQ(links.value.dump(), R"({"variations":1,"distributionMonths":0,"engineering":false})");
  // A variation that names the bill is counted for the question but does not block the delete.
  const auto deleted = call("delete_bill", {{"billId", gone}, {"version", version()}});
  ASSERT_TRUE(is_ok(deleted)) << message_of(deleted);

  EXPECT_EQ(detail(id)["row"]["billLabel"], "G \u2013 Bill G (deleted)");
  // The deleted bill passes here because this variation already holds it. The two saves after it
  // are refused for the same bill: one would create a variation with it, the other would give it
  // to a variation that had none.
  e = save_header({.id = id, .ref = "VO-09", .title = "Kept", .integration = "same", .bill = gone});
  ASSERT_TRUE(is_ok(e)) << message_of(e);
  EXPECT_EQ(header_row(id), "VO-09|Kept||2026-03-01|draft|same|" + std::to_string(gone));
  EXPECT_EQ(message_of(save_header({.ref = "VO-10", .integration = "same", .bill = gone})), "Record not found.");
  const int32_t other = create_variation({.ref = "VO-11"});
  EXPECT_EQ(message_of(save_header({.id = other, .ref = "VO-11", .integration = "same", .bill = gone})),
            "Record not found.");
}

// The delete question counts whatever names the bill: its variations, its
// months of time distribution and the engineering fee that builds into it.
TEST_F(VariationSaveTest, TheBillDeleteQuestionCountsEverythingThatNamesTheBill) {
  // One bill per kind of link, plus one with none, so a count that leaks from one kind or one bill
  // into another shows up in a case below.
  const int32_t plain = add_bill("P", 6);
  const int32_t varied = add_bill("V", 7);
  const int32_t spread = add_bill("S", 8);
  const int32_t eng = add_bill("E", 9);
  ASSERT_TRUE(is_ok(save_header({.ref = "VO-20", .integration = "same", .bill = varied})));
  // Two months for the same bill must count as 2: the months are counted, not the bills that have
  // some.
  for (const char* month : {"2026-01", "2026-02"})
    insert("INSERT INTO time_distribution (project_id, bill_id, month, pct_s) VALUES (?1, ?2, ?3, 500000)", project,
           spread, std::string(month));
  // The settings hold one row per project, so the insert turns into an update if the project
  // already has one. That is also why this link is reported as true or false and not as a number.
  insert(
      "INSERT INTO eng_settings (project_id, bill_id) VALUES (?1, ?2) ON CONFLICT (project_id) DO UPDATE SET "
      "bill_id = excluded.bill_id",
      project, eng);
  const struct {
    int32_t bill;
    const char* links;
  } cases[] = {
      {plain, R"({"variations":0,"distributionMonths":0,"engineering":false})"},
      {varied, R"({"variations":1,"distributionMonths":0,"engineering":false})"},
      {spread, R"({"variations":0,"distributionMonths":2,"engineering":false})"},
      {eng, R"({"variations":0,"distributionMonths":0,"engineering":true})"},
  };
  for (const auto& c : cases) {
    const auto links = call("count_bill_links", {{"billId", c.bill}});
    ASSERT_TRUE(is_ok(links)) << message_of(links);
    EXPECT_EQ(links.value.dump(), c.links);
  }
}

// Cases with two faults at once fix the order of the checks, since the message tells which one was
// met first. A blank title is reported before a bad integration, and a deleted bill before a bad
// date.
TEST_F(VariationSaveTest, HeaderRefusalsComeInOrderAndWriteNothing) {
  const int32_t other_project = create_project("V-2");
  const int32_t foreign_bill = add_bill({.no = "X", .project = other_project});
  const int32_t gone_bill = add_bill("G", 5);
  insert("UPDATE bills SET deleted_at = 'x' WHERE id = ?1", gone_bill);
  // The approved variation serves two cases: changing it is refused as locked, and its reference
  // "VO-A" is the one already in use.
  const int32_t approved = create_variation({.ref = "VO-A"});
  add_line(approved, {.qty = "1", .rate = "1"});
  must_move(approved, "submit");
  must_move(approved, "approve");
  // The row is written straight into the table for the other project; its id exists, so the
  // refusal has to come from comparing projects and not from a failed lookup.
  const int32_t foreign = insert(
      "INSERT INTO variations (uuid, project_id, ref, title, date, created_at, updated_at) "
      "VALUES ('u-foreign', ?1, 'F-1', 'F', '2026-01-01', 'x', 'x')",
      other_project);
  struct Case {
    const char* name;
    Header header;
    std::string kind, message;
    bool stale = false;
  };
  // A deleted bill and a bill of another project get different messages, and the bill is checked
  // even though the default integration is separate. The stale case sends an otherwise valid
  // header, so the version is all that can refuse it.
  const std::vector<Case> cases = {
      {"blank title before a bad integration",
       {.title = "  ", .integration = "Same"},
       "invalid",
       "VO reference and title are required."},
      {"blank reference", {.ref = ""}, "invalid", "VO reference and title are required."},
      {"integration is case-sensitive",
       {.integration = "Same"},
       "invalid",
       "Choose how the VO is integrated: separate VO bill or the same bill."},
      {"integration is not trimmed",
       {.integration = " same"},
       "invalid",
       "Choose how the VO is integrated: separate VO bill or the same bill."},
      {"deleted bill before a bad date", {.date = "x", .bill = gone_bill}, "notFound", "Record not found."},
      {"bill of another project", {.bill = foreign_bill}, "notFound", "Bill not found."},
      {"impossible date", {.date = "2024-02-30"}, "invalid", "VO date must be a date (YYYY-MM-DD)."},
      {"day first", {.date = "07/03/2024"}, "invalid", "VO date must be a date (YYYY-MM-DD)."},
      {"stale version", {}, "conflict", "Someone saved a newer copy of this project.", true},
      {"unknown variation", {.id = 9999}, "notFound", "Record not found."},
      {"variation of another project", {.id = foreign}, "notFound", "Variation not found."},
      {"approved variation",
       {.id = approved, .ref = "VO-A"},
       "invalid",
       "An approved variation is locked. Reopen it to change it."},
      {"reference in use", {.ref = "VO-A"}, "invalid", "This value is already in use."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The version, the number of variations and the number of audit entries are taken before the
    // save and compared after it, so a refusal that wrote any of them and did not roll back is
    // caught.
    const int32_t v = version();
    const int64_t rows = count("SELECT COUNT(*) FROM variations");
    const int64_t audits = variation_audits();
    // A version one behind the current one stands for a project that was saved by someone else in
    // the meantime.
    auto e = save_header(c.header, c.stale ? std::optional<int32_t>(v - 1) : std::nullopt);
    EXPECT_EQ(kind_of(e), c.kind);
    EXPECT_EQ(message_of(e), c.message);
    EXPECT_EQ(version(), v);
    EXPECT_EQ(count("SELECT COUNT(*) FROM variations"), rows);
    EXPECT_EQ(variation_audits(), audits);
  }
}

TEST_F(VariationSaveTest, AccessComesBeforeValidation) {
  // The variation and its line are made before the loop changes the signed-in user.
  const int32_t id = create_variation();
  const int32_t line = add_line(id, {});
  for (const auto& c : access_refusals()) {
    SCOPED_TRACE(c.username);
    sign_in_as(c.username, c.roles, c.edition, c.member);
    const int32_t v = version();
    // Each call is also wrong in itself: a blank title, an unknown mode, approval of a draft. The
    // answer must still be the access refusal, so none of these checks may move ahead of it. All
    // three calls run while the list is built, before the first comparison.
    for (const auto& e : {save_header({.title = ""}), save_line(id, {.mode = "bad"}), move(id, "approve")}) {
      EXPECT_EQ(kind_of(e), "forbidden");
      EXPECT_EQ(message_of(e), c.message);
    }
    // A line named by its id alone tells a non-member nothing of it.
    const auto removed = call("delete_vo_line", {{"id", line}, {"version", v - 1}});
    // A member without the right learns that it is missing, but a non-member gets the same answer
    // as for a line that does not exist. Building a std::string makes this a comparison of text,
    // not of pointers.
    const bool outsider = c.message == std::string("You are not a member of this project.");
    EXPECT_EQ(kind_of(removed), outsider ? "notFound" : "forbidden");
    EXPECT_EQ(message_of(removed), outsider ? "Line not found." : c.message);
    EXPECT_EQ(version(), v);
  }
}

TEST_F(VariationSaveTest, LinesStoreMagnitudesItemTextsAndSortNumbers) {
  const int32_t id = create_variation();
  const std::string a = std::to_string(item_a);
  struct Case {
    const char* name;
    Line line;
    std::string row;
  };
  // The quantity loses its sign and the rate keeps it: "-12.5" at "-3" is stored as 125000 and
  // -30000. The smallest stored step is 0.0001, so 0.00005 scales to 0.5 and rounds up to 1. Lines
  // on an item take the item's unit "m" over the "kg" that was sent, and its description if their
  // own is blank.
  const std::vector<Case> cases = {
      {"added work trimmed, negative quantity kept as its magnitude",
       {.qty = "-12.5", .rate = "-3", .description = "  Pipe  ", .unit = " m2 "},
       "NULL|Pipe|m2|125000|-30000|add|1"},
      {"blank quantity and rate are zero; a blank unit is accepted",
       {.qty = "", .rate = " ", .unit = ""},
       "NULL|Added work||0|0|add|2"},
      {"tiny quantity rounds half away from zero",
       {.qty = "0.00005", .rate = "1,000"},
       "NULL|Added work|m|1|10000000|add|3"},
      {"omission takes the item's description and unit",
       {.mode = "omit", .qty = "5", .rate = "1", .item = item_a, .description = " ", .unit = "kg"},
       a + "|Item A.1|m|50000|10000|omit|4"},
      {"rate change keeps its own description, the item's unit",
       {.mode = "rate", .qty = "2", .rate = "14", .item = item_a, .description = " New rate ", .unit = "kg"},
       a + "|New rate|m|20000|140000|rate|5"},
  };
  // The lines gather on one variation, so the last field runs from 1 to 5 in the order of the
  // cases; moving or adding a case changes the numbers after it.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const int32_t v = version();
    const int32_t line = add_line(id, c.line);
    EXPECT_EQ(line_row(line), c.row);
    EXPECT_EQ(version(), v + 1);
  }
  // Five line saves have raised the version five times by now, yet the single entry is the one
  // from creating the variation.
  EXPECT_EQ(variation_audits(), 1) << "only the header save is audited";
}

TEST_F(VariationSaveTest, SortNumbersFollowTheHighestLine) {
  const int32_t id = create_variation();
  add_line(id, {});
  const int32_t two = add_line(id, {});
  add_line(id, {});
  ASSERT_TRUE(is_ok(call("delete_vo_line", {{"id", two}, {"version", version()}})));
  const int32_t fourth = add_line(id, {});
  EXPECT_EQ(line_row(fourth).back(), '4') << "a gap is not filled";
  ASSERT_TRUE(is_ok(call("delete_vo_line", {{"id", fourth}, {"version", version()}})));
  EXPECT_EQ(line_row(add_line(id, {})).back(), '4') << "the top number is given again";
}

TEST_F(VariationSaveTest, ChangingALineKeepsItsPlace) {
  const int32_t id = create_variation();
  const int32_t line = add_line(id, {.qty = "1", .rate = "2"});
  add_line(id, {});
  // Passing the id changes the line in place. The added work becomes an omission with the item's
  // texts, and the sort number stays 1 although a second line follows it; a line saved as new
  // would have received 3.
  auto e = save_line(id, {.mode = "omit", .qty = "4", .rate = "0", .item = item_a, .description = "", .id = line});
  ASSERT_TRUE(is_ok(e)) << message_of(e);
  EXPECT_EQ(e.value, Json(line));
  EXPECT_EQ(line_row(line), std::to_string(item_a) + "|Item A.1|m|40000|0|omit|1");
}

// Several cases carry a second fault to fix the order: the variation's state is checked before the
// mode, the description before the quantity, and the quantity before the rate.
TEST_F(VariationSaveTest, LineRefusalsComeInOrderAndWriteNothing) {
  const int32_t other_project = create_project("V-2");
  const int32_t foreign_item = add_item({.bill = add_bill({.no = "X", .project = other_project}), .ref = "X.1"});
  const int32_t gone_item = add_item({.bill = bill_a, .ref = "A.9"});
  insert("UPDATE boq_items SET deleted_at = 'x' WHERE id = ?1", gone_item);
  const int32_t id = create_variation();
  const int32_t other = create_variation({.ref = "VO-02"});
  // This line belongs to another variation, and one case tries to save it through the wrong one.
  const int32_t others_line = add_line(other, {});
  const int32_t approved = create_variation({.ref = "VO-03"});
  add_line(approved, {});
  must_move(approved, "submit");
  must_move(approved, "approve");
  const int32_t deleted = create_variation({.ref = "VO-04"});
  must_move(deleted, "delete");
  struct Case {
    const char* name;
    int32_t variation;
    Line line;
    std::string kind, message;
    bool stale = false;
  };
  // Omissions and rate changes must name an item. Added work need not, but an item it does name
  // has to exist in the same project. The overlarge quantity is beyond a signed 64-bit integer
  // even before scaling, and is refused by its size although its sign would be dropped.
  const std::vector<Case> cases = {
      {"deleted variation", deleted, {.mode = "bad"}, "notFound", "Record not found."},
      {"approved before a bad mode",
       approved,
       {.mode = "bad"},
       "invalid",
       "An approved variation is locked. Reopen it to change it."},
      {"mode is case-sensitive", id, {.mode = "Add"}, "invalid", "A line adds work, omits work, or changes a rate."},
      {"mode is not trimmed", id, {.mode = "omit "}, "invalid", "A line adds work, omits work, or changes a rate."},
      {"rate change without an item",
       id,
       {.mode = "rate"},
       "invalid",
       "Omissions and rate changes refer to an existing BOQ item."},
      {"omission of a deleted item", id, {.mode = "omit", .item = gone_item}, "notFound", "Not found."},
      {"omission of another project's item",
       id,
       {.mode = "omit", .item = foreign_item},
       "notFound",
       "BOQ item not found."},
      {"added work in another project's item", id, {.item = foreign_item}, "notFound", "BOQ item not found."},
      {"added work in an unknown item", id, {.item = 9999}, "notFound", "BOQ item not found."},
      {"added work without a description",
       id,
       {.qty = "x", .description = "  "},
       "invalid",
       "Describe the added work."},
      {"quantity not a number", id, {.qty = "1.2.3", .rate = "x"}, "invalid", "Quantity must be a number."},
      {"quantity too large", id, {.qty = "-100000000000000000000"}, "invalid", "Quantity is too large."},
      {"rate not a number", id, {.rate = "abc"}, "invalid", "Rate must be a number."},
      {"stale version", id, {}, "conflict", "Someone saved a newer copy of this project.", true},
      {"a line of another variation", id, {.id = others_line}, "notFound", "Line not found."},
      {"an unknown line", id, {.id = 9999}, "notFound", "Line not found."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const int32_t v = version();
    // A line wrongly changed in place would leave the row count as it was, so its content is
    // compared too.
    const std::string before = line_row(others_line);
    const int64_t lines = count("SELECT COUNT(*) FROM variation_items");
    auto e = save_line(c.variation, c.line, c.stale ? std::optional<int32_t>(v - 1) : std::nullopt);
    EXPECT_EQ(kind_of(e), c.kind);
    EXPECT_EQ(message_of(e), c.message);
    EXPECT_EQ(version(), v);
    EXPECT_EQ(count("SELECT COUNT(*) FROM variation_items"), lines);
    EXPECT_EQ(line_row(others_line), before);
  }
}

TEST_F(VariationSaveTest, DeletingLinesRefusesInOrder) {
  // The variations here take their own references because create_variation uses "VO-01" by
  // default, and the one made last relies on it.
  const int32_t approved = create_variation({.ref = "VO-03"});
  const int32_t approved_line = add_line(approved, {});
  must_move(approved, "submit");
  must_move(approved, "approve");
  const int32_t deleted = create_variation({.ref = "VO-04"});
  // Deleting a variation leaves its line findable: the refusal below is "Record not found." for
  // the variation, not "Line not found."
  const int32_t deleted_line = add_line(deleted, {});
  must_move(deleted, "delete");
  const int32_t id = create_variation();
  const int32_t line = add_line(id, {});
  struct Case {
    const char* name;
    int32_t line;
    std::string kind, message;
    bool stale = false;
  };
  const std::vector<Case> cases = {
      {"unknown line", 9999, "notFound", "Line not found."},
      {"line of a deleted variation", deleted_line, "notFound", "Record not found."},
      {"approved variation", approved_line, "invalid", "An approved variation is locked."},
      {"stale version", line, "conflict", "Someone saved a newer copy of this project.", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The version is read per case and must be unchanged after the refusal; the stale case sends
    // one less on a line that could otherwise be deleted.
    const int32_t v = version();
    auto e = call("delete_vo_line", {{"id", c.line}, {"version", c.stale ? v - 1 : v}});
    EXPECT_EQ(kind_of(e), c.kind);
    EXPECT_EQ(message_of(e), c.message);
    EXPECT_EQ(version(), v);
  }
  // The same line that was refused with a stale version is now deleted with the current one, which
  // shows that the version alone stood in the way.
  const int32_t v = version();
  auto e = call("delete_vo_line", {{"id", line}, {"version", v}});
  ASSERT_TRUE(is_ok(e)) << message_of(e);
  EXPECT_EQ(e.value, Json(nullptr));
  EXPECT_EQ(version(), v + 1);
  // The second attempt sends the raised version, so the answer comes from the missing line and
  // cannot be a conflict.
  EXPECT_EQ(message_of(call("delete_vo_line", {{"id", line}, {"version", v + 1}})), "Line not found.");
}

}  // namespace
}  // namespace corvane::testing
