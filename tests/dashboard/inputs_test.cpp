// The dashboard's manual inputs through the commands: the catalogue the list
// sends, the values each kind stores and refuses, the order of the checks,
// references of new rows, whole-row updates, deletes and the audit trail.
#include <gtest/gtest.h>

#include "support/dashboard_inputs_fixture.h"

namespace corvane::testing {
namespace {

// Adds nothing to the fixture; it gives these tests their own suite name while sharing the helpers
// with the workbook tests.
class DashboardInputsTest : public DashboardInputsFixture {};

TEST_F(DashboardInputsTest, CatalogueAndEmptyView) {
  auto r = list();
  ASSERT_TRUE(is_ok(r)) << message_of(r);
  const Json& types = r.value["types"];
  std::vector<std::string> keys;
  std::vector<size_t> field_counts;
  for (const Json& t : types) {
    keys.push_back(t["key"].get<std::string>());
    field_counts.push_back(t["fields"].size());
    // Members are collected in the order they are iterated and compared as a list, so this pins
    // their order as well as their names, and an extra member, such as a database column, would
    // fail.
    std::vector<std::string> members;
    for (auto it = t.begin(); it != t.end(); ++it) members.push_back(it.key());
    EXPECT_EQ(members, (std::vector<std::string>{"key", "label", "fields"}));
  }
  EXPECT_EQ(keys, (std::vector<std::string>{"early_warnings", "anticipated_variations", "concerns", "remarks",
                                            "other_info"}));
  // The counts line up with the keys checked just above, type by type. Adding a field to a type
  // changes its number here, and also the 13 values expected of a full early warning row.
  EXPECT_EQ(field_counts, (std::vector<size_t>{13, 9, 8, 4, 4}));
  // Columns never travel: the money field goes by its key, with no options.
  EXPECT_EQ(types[0]["fields"][6].dump(),
            R"({"key":"potential_cost","label":"Potential cost","kind":"money","options":[]})");
  EXPECT_EQ(types[3]["fields"][1]["options"].dump(),
            R"(["Executive","Commercial","Programme","Payment","Quality & safety","Other"])");
  // A type without rows still has its own empty array, so a reader of the list can index by type
  // without testing for a missing member.
  EXPECT_EQ(r.value["rows"].dump(),
            R"({"anticipated_variations":[],"concerns":[],"early_warnings":[],"other_info":[],"remarks":[]})");
}

TEST_F(DashboardInputsTest, ValuesByKind) {
  struct Case {
    const char* kind;
    // The key a client sends is not always the column's name: "by" is stored in by_name,
    // "estimated" in estimated_c. Each case names both.
    const char* key;
    const char* typed;
    const char* column;
    // SQL null is read back as the text "NULL", which keeps an empty field apart from a stored
    // zero. A null pointer in this member marks the case as a refusal.
    const char* stored;  // nullptr: refused with `message`
    const char* listed;  // the list's text
    const char* message;
  };
  // Money is kept in hundredths: 1,234.567 rounds to 123457 and is listed as 1234.57. Percentages
  // are kept in ten-thousandths of a point: 60 gives 600000. Without a percent sign a value up to
  // 1 is a fraction, so 0.6 is 60 and 1 is 100, while "1%" stays 1. Days are cut towards zero,
  // 12.9 to 12 and -3.9 to -3. Slashed dates are day first, and a plain number is a day serial
  // whose fraction is dropped.
  const Case cases[] = {
      {"early_warnings", "title", "  Late design  ", "title", "Late design", "Late design", nullptr},
      {"early_warnings", "likelihood", "medium", "likelihood", "Medium", "Medium", nullptr},
      {"early_warnings", "likelihood", "Very high", "likelihood", "High", "High", nullptr},
      {"early_warnings", "likelihood", "", "likelihood", "High", "High", nullptr},
      {"early_warnings", "potential_cost", "1,234.567", "potential_cost_c", "123457", "1234.57", nullptr},
      {"early_warnings", "potential_cost", "-0.05", "potential_cost_c", "-5", "-0.05", nullptr},
      {"early_warnings", "potential_cost", "1e3", "potential_cost_c", "100000", "1000.00", nullptr},
      {"early_warnings", "potential_cost", ",,", "potential_cost_c", "0", "0.00", nullptr},
      {"early_warnings", "potential_cost", "", "potential_cost_c", "NULL", "", nullptr},
      {"early_warnings", "potential_cost", "12abc", "", nullptr, nullptr, "Potential cost must be a number."},
      {"early_warnings", "potential_cost", "0,5", "", nullptr, nullptr, "Potential cost must be a number."},
      {"early_warnings", "potential_cost", "99999999999999999", "", nullptr, nullptr, "Potential cost is too large."},
      {"early_warnings", "potential_delay", "12.9", "potential_delay", "12", "12", nullptr},
      {"early_warnings", "potential_delay", "-3.9", "potential_delay", "-3", "-3", nullptr},
      {"early_warnings", "potential_delay", "0", "potential_delay", "0", "0", nullptr},
      {"early_warnings", "potential_delay", "1,000", "", nullptr, nullptr, "Potential delay (days) must be a number."},
      {"early_warnings", "raised_date", "2024-03-05T10:00:00", "raised_date", "2024-03-05", "2024-03-05", nullptr},
      {"early_warnings", "raised_date", "2024-3-5", "raised_date", "2024-03-05", "2024-03-05", nullptr},
      {"early_warnings", "raised_date", "5/3/2024", "raised_date", "2024-03-05", "2024-03-05", nullptr},
      {"early_warnings", "raised_date", "45292.75", "raised_date", "2024-01-01", "2024-01-01", nullptr},
      {"early_warnings", "raised_date", "0", "", nullptr, nullptr, "Raised: \"0\" is not a date."},
      {"early_warnings", "raised_date", "2958466", "", nullptr, nullptr, "Raised: \"2958466\" is not a date."},
      {"early_warnings", "raised_date", "2024-02-30", "", nullptr, nullptr, "Raised: \"2024-02-30\" is not a date."},
      {"anticipated_variations", "likelihood", "60", "likelihood_s", "600000", "60", nullptr},
      {"anticipated_variations", "likelihood", "60 %", "likelihood_s", "600000", "60", nullptr},
      {"anticipated_variations", "likelihood", "0.6", "likelihood_s", "600000", "60", nullptr},
      {"anticipated_variations", "likelihood", "1", "likelihood_s", "1000000", "100", nullptr},
      {"anticipated_variations", "likelihood", "1%", "likelihood_s", "10000", "1", nullptr},
      {"anticipated_variations", "likelihood", "0.5%", "likelihood_s", "5000", "0.5", nullptr},
      {"anticipated_variations", "likelihood", "12.345678", "likelihood_s", "123457", "12.3457", nullptr},
      {"anticipated_variations", "likelihood", "0", "likelihood_s", "0", "0", nullptr},
      {"anticipated_variations", "likelihood", "100.5", "", nullptr, nullptr, "Likelihood % must be a percentage."},
      {"anticipated_variations", "likelihood", "-1", "", nullptr, nullptr, "Likelihood % must be a percentage."},
      {"anticipated_variations", "likelihood", "%", "", nullptr, nullptr, "Likelihood % must be a percentage."},
      {"anticipated_variations", "estimated", "2500", "estimated_c", "250000", "2500.00", nullptr},
      {"remarks", "by", "QS", "by_name", "QS", "QS", nullptr},
      {"remarks", "category", "quality & SAFETY", "category", "Quality & safety", "Quality & safety", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.key) + "=" + c.typed);
    const int32_t before = version();
    // Sending a reference keeps the automatic numbering out of these cases. Remarks have no such
    // field, and there the extra key is simply ignored.
    auto r = save(c.kind, {{c.key, c.typed}, {"ref", "X"}});
    if (!c.stored) {
      EXPECT_EQ(message_of(r), c.message);
      EXPECT_EQ(kind_of(r), "invalid");
      // A refused save must leave no trace: the version stays as it was, so other clients are not
      // told of a change that never happened.
      EXPECT_EQ(version(), before);
      continue;
    }
    ASSERT_TRUE(is_ok(r)) << message_of(r);
    const int32_t id = r.value.get<int32_t>();
    const std::string table = std::string("dash_") + c.kind;
    EXPECT_EQ(stored(table, id, c.column), c.stored);
    const Json listed = rows(c.kind);
    // Rows from earlier cases stay in the project, so the list of a kind grows as the loop runs.
    // The newest row is the last one, which is why the back is read and not the front.
    EXPECT_EQ(listed.back()["values"][c.key], c.listed);
  }
}

TEST_F(DashboardInputsTest, FirstFieldInFieldOrderDecides) {
  // Potential cost comes before Action due among the fields, whatever the map's order.
  auto r = save("early_warnings", {{"action_due", "soon"}, {"potential_cost", "lots"}});
  EXPECT_EQ(message_of(r), "Potential cost must be a number.");
  // The counterpart of the case above: Raised comes before Potential cost among the fields, so now
  // the date is reported. Together the two show that neither the kind of value nor the order of
  // sending decides.
  auto dated = save("early_warnings", {{"raised_date", "later"}, {"potential_cost", "lots"}});
  EXPECT_EQ(message_of(dated), "Raised: \"later\" is not a date.");
}

// The first case breaks every check at once and each later one mends the check that was reported
// before it. The message therefore shows which check ran first: access, then type, then version,
// then values.
TEST_F(DashboardInputsTest, ChecksInOrderAccessTypeVersionValues) {
  struct Case {
    const char* name;
    const char* access;  // the signed-in user's access to the dashboard
    const char* kind;
    bool stale;
    const char* message;
  };
  // The unknown type is "Remarks" with a capital: the commands match the type's key exactly,
  // unlike an uploaded workbook, whose sheet names match in any letter case.
  const Case cases[] = {
      {"read only", "read", "nothing", true, "You do not have permission to do this."},
      {"unknown type", "write", "Remarks", true, "Unknown input type."},
      {"stale version", "write", "remarks", true, "Someone saved a newer copy of this project."},
      {"bad value", "write", "remarks", false, "Date: \"someday\" is not a date."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The reference minus the start of the array is the case's index. It keeps the user names
    // distinct, since three cases share the same access.
    sign_in_with_access(std::string("u_") + c.access + std::to_string(&c - cases), c.access);
    const int32_t before = version();
    // No row id means a new row. The date is unreadable in every case, so even the last one, with
    // the right access, type and version, must be refused before anything is written.
    auto r = save(c.kind, {{"date", "someday"}}, std::nullopt, c.stale ? before - 1 : before);
    EXPECT_EQ(message_of(r), c.message);
    EXPECT_EQ(version(), before);
    EXPECT_EQ(count("SELECT COUNT(*) FROM dash_remarks"), 0);
  }
}

TEST_F(DashboardInputsTest, AccessToTheList) {
  // Stored before any other user signs in, so that the cases below differ only in who reads the
  // row.
  saved("concerns", {{"area", "Roof"}});
  struct Case {
    const char* access;
    bool member;
    const char* message;  // nullptr: listed
  };
  // Access to the dashboard and membership of the project are both required: read access does not
  // help an outsider, and a member without dashboard access is refused as well. Each refusal has
  // its own message.
  const Case cases[] = {
      {"read", true, nullptr},
      {"read", false, "You are not a member of this project."},
      {"", true, "You do not have permission to do this."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.access) + (c.member ? " member" : " outsider"));
    sign_in_with_access("user" + std::to_string(&c - cases), c.access, c.member);
    auto r = list();
    if (!c.message) {
      ASSERT_TRUE(is_ok(r)) << message_of(r);
      EXPECT_EQ(r.value["rows"]["concerns"].size(), 1u);
    } else {
      EXPECT_EQ(message_of(r), c.message);
    }
  }
}

TEST_F(DashboardInputsTest, NewReferencesAreNumberedAndFree) {
  const int32_t first = saved("early_warnings", {{"title", "A"}});
  const int32_t second = saved("early_warnings", {{"title", "B"}});
  // A reference of blanks counts as empty and gets the next number, as if it had not been sent.
  const int32_t third = saved("early_warnings", {{"title", "C"}, {"ref", "  "}});
  EXPECT_EQ(stored("dash_early_warnings", first, "ref") + "," + stored("dash_early_warnings", second, "ref") + "," +
                stored("dash_early_warnings", third, "ref"),
            "EW-001,EW-002,EW-003");
  const int32_t kept = saved("anticipated_variations", {{"title", "V"}, {"ref", "AV-7"}});
  // The number starts from the count of rows, not from the highest reference: one row exists, so
  // this becomes AV-002 although AV-7 is already there. A reference that was sent is stored as it
  // is.
  const int32_t av = saved("anticipated_variations", {{"title", "W"}});
  EXPECT_EQ(stored("dash_anticipated_variations", kept, "ref") + "," + stored("dash_anticipated_variations", av, "ref"),
            "AV-7,AV-002");
  const int32_t concern = saved("concerns", {{"area", "Roof"}});
  EXPECT_EQ(count("SELECT COUNT(*) FROM dash_concerns WHERE id = ?1 AND area = 'Roof'", concern), 1);

  // Two rows left after a delete: the count gives EW-003, which a row holds.
  ASSERT_TRUE(is_ok(remove("early_warnings", second)));
  // EW-001 and EW-003 remain, so the first number tried is 2 + 1 = 3. That one is taken and the
  // search moves on to 4.
  const int32_t fourth = saved("early_warnings", {{"title", "D"}});
  EXPECT_EQ(stored("dash_early_warnings", fourth, "ref"), "EW-004");
  // References compare trimmed and in any letter case, as an upload matches them.
  exec("UPDATE dash_early_warnings SET ref = ' ew-005 ' WHERE ref = 'EW-003'");
  // Three rows give 3 + 1 = 4, which is taken, and 5 is held by " ew-005 " once trimmed and
  // compared without case. The first free number is 6.
  const int32_t fifth = saved("early_warnings", {{"title", "E"}});
  EXPECT_EQ(stored("dash_early_warnings", fifth, "ref"), "EW-006");
}

TEST_F(DashboardInputsTest, UpdateRewritesEveryField) {
  const int32_t id = saved("early_warnings", {{"ref", "EW-9"},
                                              {"title", "Late design"},
                                              {"likelihood", "Low"},
                                              {"potential_cost", "100"},
                                              {"raised_date", "2024-01-02"},
                                              {"status", "Closed"}});
  // Only two fields are sent, yet all are written: what is left out is treated as empty. Choices
  // fall back to their default, High and Open, and the cost and date become null. A client must
  // therefore send the whole row back, not just its changes.
  ASSERT_EQ(saved("early_warnings", {{"title", "Late design, revised"}, {"ref", ""}}, id), id);
  const Json values = rows("early_warnings")[0]["values"];
  EXPECT_EQ(values.size(), 13u);
  EXPECT_EQ(values["title"], "Late design, revised");
  EXPECT_EQ(values["ref"], "");  // no number on an update
  EXPECT_EQ(values["likelihood"], "High");
  EXPECT_EQ(values["status"], "Open");
  EXPECT_EQ(
      stored("dash_early_warnings", id, "potential_cost_c") + "|" + stored("dash_early_warnings", id, "raised_date"),
      "NULL|NULL");
}

TEST_F(DashboardInputsTest, PercentageSentBackUnchangedKeepsItsValue) {
  const int32_t id = saved("anticipated_variations", {{"title", "V"}, {"likelihood", "0.5%"}});
  // The whole set of values is taken from the list and sent back untouched, as a form would do
  // when it is saved without edits.
  Json values = rows("anticipated_variations")[0]["values"];
  ASSERT_EQ(values["likelihood"], "0.5");
  ASSERT_EQ(saved("anticipated_variations", values, id), id);
  // The list shows 0.5 without a percent sign, and read afresh that would be a fraction: 50 %,
  // stored as 500000. The text equals what the list gives for the stored value, so 5000 has to
  // stay.
  EXPECT_EQ(stored("dash_anticipated_variations", id, "likelihood_s"), "5000");
  // A changed text is read afresh, as a fraction where it is one.
  saved("anticipated_variations", {{"title", "V"}, {"likelihood", "0.6"}}, id);
  EXPECT_EQ(stored("dash_anticipated_variations", id, "likelihood_s"), "600000");
}

TEST_F(DashboardInputsTest, RowsOutsideTheProjectAreNotFound) {
  const int32_t other = create_project("D-2");
  const int32_t theirs = insert(
      "INSERT INTO dash_remarks (project_id, text, updated_at) VALUES (?1, 'Theirs', '2024-01-01T00:00:00+00:00')",
      other);
  // Taken after the second project and its row exist, so that setting them up cannot disturb the
  // comparison at the end.
  const std::string audits = scalar("SELECT COUNT(*) FROM audit_events");
  const int32_t before = version();
  // One id belongs to a row of another project, the other to no row at all. Both must get the same
  // answer, so that the reply does not tell a caller which ids exist elsewhere.
  for (const int32_t id : {theirs, theirs + 100}) {
    SCOPED_TRACE(id);
    auto updated = save("remarks", {{"text", "Mine"}}, id);
    EXPECT_EQ(kind_of(updated) + "|" + message_of(updated), "notFound|Row not found.");
    auto removed = remove("remarks", id);
    EXPECT_EQ(kind_of(removed) + "|" + message_of(removed), "notFound|Row not found.");
  }
  EXPECT_EQ(version(), before);
  EXPECT_EQ(scalar("SELECT COUNT(*) FROM audit_events"), audits);
  EXPECT_EQ(stored("dash_remarks", theirs, "text"), "Theirs");
}

TEST_F(DashboardInputsTest, WritesRaiseTheVersionAndAudit) {
  const int32_t before = version();
  // The unknown key does not stop the save and is not stored, but it does appear in the audit
  // entry, which holds what was sent, blanks around the text included.
  const int32_t id = saved("remarks", {{"text", " Site closed "}, {"nope", "x"}});
  EXPECT_EQ(version(), before + 1);
  // The values as sent, before normalising.
  EXPECT_EQ(last_audit(), "dash_remarks|" + std::to_string(id) + R"(|save|{"nope":"x","text":" Site closed "})");
  ASSERT_TRUE(is_ok(remove("remarks", id)));
  // A delete raises the version by one, just as a save does. A client that still holds the earlier
  // number will be refused as stale.
  EXPECT_EQ(version(), before + 2);
  EXPECT_EQ(last_audit(), "dash_remarks|" + std::to_string(id) + "|delete|none");
  EXPECT_EQ(count("SELECT COUNT(*) FROM dash_remarks"), 0);
}

}  // namespace
}  // namespace corvane::testing
