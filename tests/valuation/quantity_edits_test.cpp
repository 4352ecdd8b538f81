// Quantity edits of a payment application through set_period_quantities:
// the forms of an edit, the previous cumulative they build on, the audit
// trail, and every refusal leaving nothing behind.
#include <vector>

#include "support/valuation_fixture.h"

namespace corvane::testing {
namespace {

// Edits the quantities of a second payment application and checks what lands in the database.
// SetUp stores item A with a BoQ quantity of 3 and a certified application no. 1 that holds 2
// applied and 1 certified for it. The tests then add the application to edit, send edits through
// set_quantities and compare the stored row, written as applied/certified, along with the project
// version and the audit trail. Expected figures rest on those numbers, so a change in SetUp shifts
// them: 50 percent gives 1.5, and 0.5 for this period gives 2.5.
class QuantityEditsTest : public QuantitiesFixture {
 protected:
  void SetUp() override {
    QuantitiesFixture::SetUp();
    item = add_item({.bill = bill, .ref = "A", .qty = "3"});
    previous = add_period({.no = 1, .cutoff = "2025-01-31", .status = "certified"});
    set_qty(previous, item, "2", "1");  // applied 2, certified 1
  }
  // Builds an edit of item A with at most one form. A null key leaves the form out altogether,
  // which is not the same input as a key with a blank value; value is read only when key is given.
  JsonIn edit(const char* which, const char* key, const char* value) {
    JsonIn e = {{"itemId", item}, {"which", which}};
    if (key) e[key] = value;
    return e;
  }
  // Every stored row, to see that a refused call changed none.
  std::string all_quantities() {
    // group_concat over no rows gives NULL, which IFNULL turns into an empty text. The inner ORDER
    // BY lets two snapshots be compared as plain text. Of the quantities only the applied and
    // certified columns are in it; a change to another column would not show.
    return scalar(
        "SELECT IFNULL(group_concat(period_id || ':' || boq_item_id || '=' || sub_qty_s || '/' || appr_qty_s, ' '), "
        "'') FROM (SELECT * FROM period_quantities ORDER BY period_id, boq_item_id)");
  }

  int32_t item = 0;
  int32_t previous = 0;
};

// A null form passes the choice on to the next one, so qty 0.4 is used, while a blank thisPeriod
// still counts as given and adds nothing to the previous 2. pct is taken of the BoQ quantity 3, so
// 150 gives 4.5 without a cap. Quantities are kept to four decimals, which is why 0.00005 becomes
// 0.0001.
TEST_F(QuantityEditsTest, EachFormOfEditSetsItsSideOnly) {
  struct Case {
    const char* name;
    const char* status;
    JsonIn edit;
    std::string stored;  // applied/certified afterwards
  };
  const JsonIn null = nullptr;
  const std::vector<Case> cases = {
      {"qty is the cumulative", "draft", edit("sub", "qty", "2.75"), "2.75/0.7"},
      {"pct of the BoQ quantity", "draft", edit("sub", "pct", "50"), "1.5/0.7"},
      {"pct above 100 is taken", "draft", edit("sub", "pct", "150"), "4.5/0.7"},
      {"thisPeriod adds to the previous applied", "draft", edit("sub", "thisPeriod", "0.5"), "2.5/0.7"},
      {"thisPeriod certified adds to the previous certified", "submitted", edit("appr", "thisPeriod", "0.5"),
       "0.5/1.5"},
      {"qty on the certified side", "submitted", edit("appr", "qty", "1.25"), "0.5/1.25"},
      {"pct wins over thisPeriod and qty",
       "draft",
       {{"itemId", item}, {"which", "sub"}, {"qty", "2"}, {"pct", "100"}, {"thisPeriod", "1"}},
       "3/0.7"},
      {"thisPeriod wins over qty",
       "draft",
       {{"itemId", item}, {"which", "sub"}, {"qty", "0.1"}, {"thisPeriod", "1"}},
       "3/0.7"},
      {"null forms count as not given",
       "draft",
       {{"itemId", item}, {"which", "sub"}, {"qty", "0.4"}, {"pct", nullptr}, {"thisPeriod", nullptr}},
       "0.4/0.7"},
      {"blank thisPeriod keeps the previous", "draft", edit("sub", "thisPeriod", "  "), "2/0.7"},
      {"blank qty sets zero", "draft", edit("sub", "qty", ""), "0/0.7"},
      {"blank pct sets zero", "draft", edit("sub", "pct", " "), "0/0.7"},
      {"no form sets zero", "draft", edit("sub", nullptr, nullptr), "0/0.7"},
      {"separators and spaces", "draft", edit("sub", "qty", " 1,234.5 "), "1234.5/0.7"},
      {"scientific notation", "draft", edit("sub", "qty", "1.5e1"), "15/0.7"},
      {"half away from zero", "draft", edit("sub", "qty", "0.00005"), "0.0001/0.7"},
      {"array form", "draft", JsonIn::array({item, "sub", null, "50", null}), "1.5/0.7"},
      {"which as a one-key object",
       "submitted",
       {{"itemId", item}, {"which", {{"appr", nullptr}}}, {"qty", "2"}},
       "0.5/2"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Replaces application no. 2 for each case but leaves no. 1 alone, since thisPeriod builds on
    // its row.
    exec("DELETE FROM periods WHERE no = 2");
    const int32_t target = add_period({.no = 2, .cutoff = "2025-02-28", .status = c.status});
    // Both sides start with values that differ, so the side not edited must come back as 0.5 or
    // 0.7; a write that reset it would show 0.
    set_qty(target, item, "0.5", "0.7");
    const int32_t v = version();
    auto e = set_quantities(target, JsonIn::array({c.edit}));
    ASSERT_TRUE(is_ok(e)) << message_of(e);
    EXPECT_EQ(e.value["version"], v + 1);
    EXPECT_EQ(version(), v + 1);
    EXPECT_EQ(stored(target, item), c.stored);
    EXPECT_EQ(stored(previous, item), "2/1");
  }
}

// With nothing to build on, thisPeriod counts from zero, so 0.5 is stored as 0.5. An imported past
// certificate has no item quantities and so gives the same result as no application at all.
TEST_F(QuantityEditsTest, ThisPeriodWithoutAPreviousQuantityIsTheCumulative) {
  struct Case {
    const char* name;
    std::optional<Period> before;  // the application before the one edited, if any
  };
  const std::vector<Case> cases = {
      {"first application", std::nullopt},
      {"after an imported past certificate", Period{.no = 1, .cutoff = "2025-01-31", .status = "paid", .hist = kHist}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Removes the application from SetUp too; if it stayed, its applied 2 would make the result
    // 2.5.
    exec("DELETE FROM periods");
    if (c.before) add_period(*c.before);
    const int32_t target = add_period({.no = 2, .cutoff = "2025-02-28"});
    auto e = set_quantities(target, JsonIn::array({edit("sub", "thisPeriod", "0.5")}));
    ASSERT_TRUE(is_ok(e)) << message_of(e);
    EXPECT_EQ(stored(target, item), "0.5/0");
  }
}

TEST_F(QuantityEditsTest, PreviousIsTheLiveApplicationJustBeforeWhateverItsStatus) {
  const int32_t second = add_period({.no = 2, .cutoff = "2025-02-28", .status = "submitted"});
  set_qty(second, item, "2.5", "0");
  const int32_t deleted = add_period({.no = 3, .cutoff = "2025-03-31", .status = "certified"});
  set_qty(deleted, item, "2.9", "2.9");
  // Deletion is a mark in deleted_at; the row and its quantities stay in the tables, so the search
  // for the previous application has to skip it by that mark.
  exec("UPDATE periods SET deleted_at = '2025-04-01T00:00:00+00:00' WHERE id = " + str(deleted));
  const int32_t target = add_period({.no = 4, .cutoff = "2025-04-30"});
  auto e = set_quantities(target, JsonIn::array({edit("sub", "thisPeriod", "0.25")}));
  ASSERT_TRUE(is_ok(e)) << message_of(e);
  EXPECT_EQ(stored(target, item), "2.75/0");
}

// Item B starts at 1 applied here and 3 in the application before. Its two edits give 3 + 1 = 4
// and 3 + 2 = 5; building on the earlier edit would give 6. The three edits share one version step
// and one audit event.
TEST_F(QuantityEditsTest, OneAuditEventListsEveryEditInOrder) {
  const int32_t other = add_item({.bill = bill, .ref = "B", .qty = "10"});
  set_qty(previous, other, "3", "0");
  const int32_t target = add_period({.no = 2, .cutoff = "2025-02-28"});
  set_qty(target, other, "1", "4");
  const int32_t v = version();
  // The same item twice: the later edit wins, and each thisPeriod builds on
  // the previous application, not on the earlier edit.
  auto e = set_quantities(target, JsonIn::array({
                                      edit("sub", "qty", "1"),
                                      {{"itemId", other}, {"which", "sub"}, {"thisPeriod", "1"}},
                                      {{"itemId", other}, {"which", "sub"}, {"thisPeriod", "2"}},
                                  }));
  ASSERT_TRUE(is_ok(e)) << message_of(e);
  EXPECT_EQ(e.value["version"], v + 1);
  EXPECT_EQ(stored(target, item), "1/0");  // a new row holds 0 on the other side
  EXPECT_EQ(stored(target, other), "5/4");
  EXPECT_EQ(quantity_audits(), 1);
  // The two edits of B chain in the list: the second has 4 as its before, the value the first one
  // left, although 4 is not what ends up stored. A row that did not exist has null before, not 0.
  // Quantities appear as decimal text, and which holds the column name rather than the word sent.
  EXPECT_EQ(last_quantity_audit(),
            str(target) + "|" + str(project) + "|edit|none|" +
                "[{\"after\":\"1\",\"before\":null,\"item\":" + str(item) + ",\"which\":\"sub_qty_s\"}," +
                "{\"after\":\"4\",\"before\":\"1\",\"item\":" + str(other) + ",\"which\":\"sub_qty_s\"}," +
                "{\"after\":\"5\",\"before\":\"4\",\"item\":" + str(other) + ",\"which\":\"sub_qty_s\"}]");
  // The application's own row is left as it was.
  EXPECT_EQ(scalar("SELECT updated_at = created_at FROM periods WHERE id = " + str(target)), "1");
}

// An empty list succeeds but is no write: the version in the answer is the unchanged one, no audit
// event is added and no row is created for the item.
TEST_F(QuantityEditsTest, AnEmptyEditListChangesNothing) {
  const int32_t target = add_period({.no = 2, .cutoff = "2025-02-28"});
  const int32_t v = version();
  auto e = set_quantities(target, JsonIn::array());
  ASSERT_TRUE(is_ok(e)) << message_of(e);
  EXPECT_EQ(e.value["version"], v);
  EXPECT_EQ(version(), v);
  EXPECT_EQ(quantity_audits(), 0);
  EXPECT_EQ(stored(target, item), "none");
}

// A variation item may carry a negative cumulative, which an ordinary item is refused. The second
// call takes -12.5 percent of the BoQ quantity 1, and its -0.125 replaces the earlier -1 instead
// of adding to it.
TEST_F(QuantityEditsTest, VariationItemsMayGoBelowZero) {
  const int32_t vo = add_item({.bill = bill, .ref = "V", .qty = "1", .variation = 3});
  const int32_t target = add_period({.no = 2, .cutoff = "2025-02-28"});
  auto e = set_quantities(target, JsonIn::array({{{"itemId", vo}, {"which", "sub"}, {"qty", "-1"}}}));
  ASSERT_TRUE(is_ok(e)) << message_of(e);
  EXPECT_EQ(stored(target, vo), "-1/0");
  e = set_quantities(target, JsonIn::array({{{"itemId", vo}, {"which", "sub"}, {"pct", "-12.5"}}}));
  ASSERT_TRUE(is_ok(e)) << message_of(e);
  EXPECT_EQ(stored(target, vo), "-0.125/0");
  EXPECT_EQ(last_quantity_audit().substr(last_quantity_audit().find("[")),
            "[{\"after\":\"-0.125\",\"before\":\"-1\",\"item\":" + str(vo) + ",\"which\":\"sub_qty_s\"}]");
}

// Each case sets up its own application no. 2, sends the edits and expects a kind, a message and a
// database that looks as before. Several cases have two faults at once and so fix the order of the
// checks: past certificate first, then the version, then the edits one by one.
TEST_F(QuantityEditsTest, RefusalsLeaveNothingBehind) {
  const int32_t summary = add_item({.bill = bill, .ref = "S", .summary = true});
  const int32_t large = add_item({.bill = bill, .ref = "L", .qty = "1000000"});
  const int32_t gone = add_item({.bill = bill, .ref = "D", .qty = "1"});
  exec("UPDATE boq_items SET deleted_at = '2025-01-01T00:00:00+00:00' WHERE id = " + str(gone));
  const int32_t closed_bill = add_bill("2");
  const int32_t in_closed_bill = add_item({.bill = closed_bill, .ref = "C", .qty = "1"});
  // Only the bill is marked here; the item in it has no mark of its own, so the lookup has to
  // check the bill as well as the item.
  exec("UPDATE bills SET deleted_at = '2025-01-01T00:00:00+00:00' WHERE id = " + str(closed_bill));
  // add_bill takes no project, so the project field is switched to the second one while its bill
  // and item are made. It must be put back, as the cases below work on the first project.
  const int32_t mine = project;
  project = create_project("V-2");
  const int32_t foreign = add_item({.bill = add_bill("1"), .ref = "F", .qty = "1"});
  project = mine;

  auto qty = [](int32_t id, const char* which, const char* key, const char* value) {
    return JsonIn{{"itemId", id}, {"which", which}, {key, value}};
  };
  const JsonIn good = qty(item, "sub", "qty", "1");
  struct Case {
    const char* name;
    Period target;
    JsonIn edits;
    std::string kind, message;
    int stale = 0;  // added to the version sent
  };
  const std::string not_draft = "Applied quantities can only change while the application is a draft.";
  const std::string not_submitted = "Certified quantities can only change while the application is submitted.";
  const std::string negative = "A cumulative quantity cannot be negative.";
  const Period draft = {.no = 2, .cutoff = "2025-02-28"};
  const Period past = {.no = 2, .cutoff = "2025-02-28", .status = "certified", .hist = kHist};
  // Some cases turn on exact figures. -0.00001 would round to 0 at four decimals, so the sign has
  // to be checked before rounding. thisPeriod -2.5 gives 2 - 2.5 = -0.5. A hist that cannot be
  // read still marks a past certificate, so its presence decides. The item with quantity 1000000
  // makes a percentage that can be read overflow once it is applied.
  const std::vector<Case> cases = {
      {"past certificate, no edits", past, JsonIn::array(), "invalid",
       "Imported past certificates have no item quantities."},
      {"past certificate whose values do not read",
       {.no = 2, .cutoff = "2025-02-28", .status = "paid", .hist = R"({"a":"0"})"},
       JsonIn::array({good}),
       "invalid",
       "Imported past certificates have no item quantities."},
      {"past certificate before the version lock", past, JsonIn::array({good}), "invalid",
       "Imported past certificates have no item quantities.", -1},
      {"stale version before a refused edit", draft, JsonIn::array({qty(summary, "sub", "qty", "1")}), "conflict",
       "Someone saved a newer copy of this project.", 1},
      {"unknown item", draft, JsonIn::array({qty(999999, "sub", "qty", "1")}), "notFound", "BOQ item not found."},
      {"another project's item", draft, JsonIn::array({qty(foreign, "sub", "qty", "1")}), "notFound",
       "BOQ item not found."},
      {"deleted item", draft, JsonIn::array({qty(gone, "sub", "qty", "1")}), "notFound", "BOQ item not found."},
      {"item of a deleted bill", draft, JsonIn::array({qty(in_closed_bill, "sub", "qty", "1")}), "notFound",
       "BOQ item not found."},
      {"summary item after a good edit", draft, JsonIn::array({good, qty(summary, "sub", "qty", "1")}), "invalid",
       "Summary items are valued through their sub-items."},
      {"certified side of a draft", draft, JsonIn::array({qty(item, "appr", "qty", "1")}), "invalid", not_submitted},
      {"applied side of a submitted application",
       {.no = 2, .cutoff = "2025-02-28", .status = "submitted"},
       JsonIn::array({good}),
       "invalid",
       not_draft},
      {"applied side of a certified application",
       {.no = 2, .cutoff = "2025-02-28", .status = "certified"},
       JsonIn::array({good}),
       "invalid",
       not_draft},
      {"certified side of a paid application",
       {.no = 2, .cutoff = "2025-02-28", .status = "paid"},
       JsonIn::array({qty(item, "appr", "qty", "1")}),
       "invalid",
       not_submitted},
      {"percentage not a number", draft, JsonIn::array({qty(item, "sub", "pct", "half")}), "invalid",
       "Percentage must be a number."},
      {"quantity not a number", draft, JsonIn::array({qty(item, "sub", "qty", "1.2.3")}), "invalid",
       "Quantity must be a number."},
      {"this period not a number", draft, JsonIn::array({qty(item, "sub", "thisPeriod", "x")}), "invalid",
       "Quantity must be a number."},
      {"negative cumulative", draft, JsonIn::array({qty(item, "sub", "qty", "-1")}), "invalid", negative},
      {"negative that would round to zero", draft, JsonIn::array({qty(item, "sub", "qty", "-0.00001")}), "invalid",
       negative},
      {"this period below the previous", draft, JsonIn::array({qty(item, "sub", "thisPeriod", "-2.5")}), "invalid",
       negative},
      {"beyond a 64-bit scaled integer", draft, JsonIn::array({qty(item, "sub", "qty", "100000000000000000000")}),
       "invalid", "Quantity is too large."},
      {"percentage beyond the decimal range", draft,
       JsonIn::array({qty(large, "sub", "pct", "79228162514264337593543950335")}), "invalid",
       "Percentage gives a quantity that is too large."},
      {"the first failing edit decides", draft,
       JsonIn::array({qty(item, "appr", "qty", "1"), qty(999999, "sub", "qty", "1")}), "invalid", not_submitted},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    exec("DELETE FROM periods WHERE no = 2");
    const int32_t target = add_period(c.target);
    set_qty(target, item, "0.5", "0.7");
    const std::string rows = all_quantities();
    const int32_t v = version();
    const int64_t audits = quantity_audits();
    auto e = set_quantities(target, c.edits, v + c.stale);
    EXPECT_EQ(kind_of(e), c.kind);
    EXPECT_EQ(message_of(e), c.message);
    // A conflict also tells the caller the stored version, which is v and not the number sent.
    if (c.kind == "conflict") {
      EXPECT_EQ(e.value["currentVersion"], v);
    }
    EXPECT_EQ(all_quantities(), rows);
    EXPECT_EQ(version(), v);
    EXPECT_EQ(quantity_audits(), audits);
  }
}

TEST_F(QuantityEditsTest, MissingOrDeletedApplicationIsNotFound) {
  const int32_t target = add_period({.no = 2, .cutoff = "2025-02-28"});
  exec("UPDATE periods SET deleted_at = '2025-03-01T00:00:00+00:00' WHERE id = " + str(target));
  for (const int32_t id : {target, 999999}) {
    auto e = set_quantities(id, JsonIn::array({edit("sub", "qty", "1")}));
    EXPECT_EQ(kind_of(e), "notFound");
    EXPECT_EQ(message_of(e), "Payment application not found.");
  }
  EXPECT_EQ(stored(target, item), "none");
}

// Each refused user lacks one thing: a role that may write, the membership, or an edition that can
// write. The writer comes last because that edit stores a row and moves the version, and the
// earlier cases expect no row at all.
TEST_F(QuantityEditsTest, AccessNeedsWriteOnApplicationsAndMembership) {
  const int32_t target = add_period({.no = 2, .cutoff = "2025-02-28"});
  struct Case {
    const char* user;
    const char* role;
    const char* edition;
    bool member;
    std::string message;  // "ok" when allowed
  };
  const std::vector<Case> cases = {
      {"reader", "subcon", "full", true, "You do not have permission to do this."},
      {"outsider", "payment", "full", false, "You are not a member of this project."},
      {"viewer", "payment", "viewer", true, "This edition is read-only."},
      {"writer", "payment", "full", true, "ok"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.user);
    const int32_t user = create_user(c.user, {c.role}, c.edition);
    if (c.member) add_member(project, user);
    sign_in(c.user);
    const int32_t v = version();
    auto e = set_quantities(target, JsonIn::array({edit("sub", "qty", "1")}));
    EXPECT_EQ(message_of(e), c.message);
    if (c.message != "ok") {
      EXPECT_EQ(kind_of(e), "forbidden");
      EXPECT_EQ(version(), v);
      EXPECT_EQ(stored(target, item), "none");
    }
  }
}

// These edits fail while the arguments are read, so the answer starts with the command's argument
// error and not with one of the messages about quantities.
TEST_F(QuantityEditsTest, UnreadableEditsAreRefusedBeforeTheBody) {
  const int32_t target = add_period({.no = 2, .cutoff = "2025-02-28"});
  const std::string prefix = "rejected: invalid args `edits` for command `set_period_quantities`: ";
  struct Case {
    const char* name;
    JsonIn edits;
  };
  // The array form needs a place for each of the five members, so four are refused even though the
  // last would be null. A quantity must be text; the number 2 is not converted.
  const std::vector<Case> cases = {
      {"a number as quantity", JsonIn::array({{{"itemId", item}, {"which", "sub"}, {"qty", 2}}})},
      {"an unknown side", JsonIn::array({{{"itemId", item}, {"which", "both"}, {"qty", "2"}}})},
      {"no side", JsonIn::array({{{"itemId", item}, {"qty", "2"}}})},
      {"no item", JsonIn::array({{{"which", "sub"}, {"qty", "2"}}})},
      {"an array of four", JsonIn::array({JsonIn::array({item, "sub", "2", nullptr})})},
      {"not a list", {{"itemId", item}, {"which", "sub"}}},
  };
  const int32_t v = version();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto e = set_quantities(target, c.edits, v);
    EXPECT_EQ(message_of(e).substr(0, prefix.size()), prefix) << c.edits.dump();
  }
  // set_quantities takes the edits as an argument, so leaving the key out needs a direct call.
  auto e = call("set_period_quantities", {{"periodId", target}, {"version", v}});
  EXPECT_EQ(message_of(e),
            "rejected: invalid args `edits` for command `set_period_quantities`: command "
            "set_period_quantities missing required key edits");
  EXPECT_EQ(version(), v);
  EXPECT_EQ(quantity_audits(), 0);
}

}  // namespace
}  // namespace corvane::testing
