// The subcontractor pool: listing, saving with its checks in order, the
// delete guard, access, and that no change outlives a failed audit row.
#include <gtest/gtest.h>

#include "support/subcontract_fixture.h"

namespace corvane::testing {
namespace {

// These tests drive the subcontractor pool through its list, save and delete commands, then look
// at the table and the audit trail to see what was really written. The pool belongs to no project,
// so access rests on role and edition, while the delete guard looks at subcontracts across
// projects. Entries are deleted by stamping deleted_at, which is why several tests set up a
// deleted entry and expect it to be hidden, not found and left unchanged.
class DirectoryTest : public SubcontractFixture {
 protected:
  // Without an id the key is left out altogether, which makes the save a create; with one it is an
  // update.
  static JsonIn entry(const std::string& name, int rating = 0, std::optional<int32_t> id = std::nullopt) {
    JsonIn e = {{"name", name},   {"trade", "Steel"}, {"contact", ""},    {"phone", ""}, {"email", ""},
                {"crNo", "CR-1"}, {"vatNo", ""},      {"rating", rating}, {"notes", ""}};
    if (id) e["id"] = *id;
    return e;
  }
  Envelope save(const JsonIn& e) { return call("save_subcontractor", {{"subcontractor", e}}); }
  // Keeps the order of the reply, so comparing the result also checks the sorting.
  std::vector<std::string> names() {
    std::vector<std::string> out;
    for (const auto& s : ok("list_subcontractors", JsonIn::object())) out.push_back(s["name"]);
    return out;
  }
};

TEST_F(DirectoryTest, ListsLiveEntriesByNameIgnoringAsciiCase) {
  EXPECT_EQ(ok("list_subcontractors", JsonIn::object()), Json::array());
  add_subcontractor("beta");
  add_subcontractor("Alpha");
  add_subcontractor("alpha2");
  add_subcontractor("Gone", true);
  EXPECT_EQ(names(), (std::vector<std::string>{"Alpha", "alpha2", "beta"}));
  const Json first = ok("list_subcontractors", JsonIn::object())[0];
  EXPECT_EQ(first["rating"], 0);
  // Pins the number of fields, so one added or dropped shows up here.
  EXPECT_EQ(first.size(), 10u);
}

// The table gets the trimmed name, but the audit row keeps the input with its spaces and a null
// id, because the new id was not part of what was sent.
TEST_F(DirectoryTest, SaveTrimsTheNameAndAuditsTheEntryAsSent) {
  auto r = save(entry("  Acme Ltd  ", 5));
  ASSERT_TRUE(is_ok(r)) << message_of(r);
  const int32_t id = r.value.get<int32_t>();
  EXPECT_EQ(scalar("SELECT name FROM subcontractors WHERE id = ?1", id), "Acme Ltd");
  EXPECT_EQ(last_audit("subcontractor"),
            "create|" + std::to_string(id) +
                R"(|none|{"contact":"","crNo":"CR-1","email":"","id":null,"name":"  Acme Ltd  ","notes":"","phone":"",)"
                R"("rating":5,"trade":"Steel","vatNo":""})");

  ASSERT_TRUE(is_ok(save(entry("Acme", 0, id))));
  // One name in the list shows that the update changed the row in place and added none.
  EXPECT_EQ(names(), (std::vector<std::string>{"Acme"}));
  EXPECT_EQ(last_audit("subcontractor").substr(0, 7), "update|");
}

TEST_F(DirectoryTest, SaveRefusalsInOrder) {
  const int32_t gone = add_subcontractor("Gone", true);
  struct Case {
    JsonIn input;
    const char* message;
  };
  // The blank name with rating 9 shows that the name is checked before the rating. A no-break
  // space counts as blank, and id 0 is looked up like any other id, not taken as a new entry.
  const Case cases[] = {
      {entry(" \t\u00a0"), "Subcontractor name is required."},
      {entry(" ", 9), "Subcontractor name is required."},
      {entry("A", -1), "Rating is 0 to 5."},
      {entry("A", 6), "Rating is 0 to 5."},
      {entry("A", 0, gone), "Subcontractor not found."},
      {entry("A", 0, 0), "Subcontractor not found."},
  };
  for (const auto& c : cases) EXPECT_EQ(message_of(save(c.input)), c.message) << c.input.dump();
  EXPECT_EQ(audits("subcontractor"), 0);
}

// With nobody signed in, the reply is still about the missing argument, so arguments are decoded
// before the session is checked.
TEST_F(DirectoryTest, TheMissingEntryIsRefusedBeforeTheSessionIsLookedAt) {
  ASSERT_TRUE(is_ok(call("logout")));
  EXPECT_EQ(
      message_of(call("save_subcontractor")),
      "rejected: invalid args `subcontractor` for command `save_subcontractor`: command save_subcontractor missing "
      "required key subcontractor");
}

TEST_F(DirectoryTest, DeleteGuardCountsLiveSubcontractsOfAnyProject) {
  const int32_t acme = add_subcontractor("Acme");
  // Closed and in another project, this subcontract still blocks the delete; only its own deletion
  // lifts the guard.
  const int32_t sc = add_subcontract({.subcontractor = acme, .status = "closed", .project = create_project("P2")});
  EXPECT_EQ(message_of(call("delete_subcontractor", {{"id", acme}})),
            "This subcontractor has subcontracts. Close them instead of deleting the subcontractor.");
  exec("UPDATE subcontracts SET deleted_at = 'x' WHERE id = " + std::to_string(sc));
  ASSERT_TRUE(is_ok(call("delete_subcontractor", {{"id", acme}})));
  EXPECT_EQ(last_audit("subcontractor"), "delete|" + std::to_string(acme) + "|none|none");
  EXPECT_EQ(names(), std::vector<std::string>{});
}

TEST_F(DirectoryTest, DeletingNoLiveEntryIsNotFoundAndWritesNothing) {
  const int32_t gone = add_subcontractor("Gone", true);
  const std::string stamp = scalar("SELECT deleted_at FROM subcontractors WHERE id = ?1", gone);
  for (const int32_t id : {gone, 999}) {
    const auto r = call("delete_subcontractor", {{"id", id}});
    EXPECT_EQ(kind_of(r), "notFound");
    EXPECT_EQ(message_of(r), "Subcontractor not found.");
  }
  // A second delete must not stamp the entry again, or the time of the first would be lost.
  EXPECT_EQ(scalar("SELECT deleted_at FROM subcontractors WHERE id = ?1", gone), stamp);
  EXPECT_EQ(audits("subcontractor"), 0);
}

TEST_F(DirectoryTest, AFailedAuditRowUndoesTheChange) {
  const int32_t acme = add_subcontractor("Acme");
  // From here on the audit insert fails, so each command has to roll back a change it has already
  // made.
  refuse_audit_rows();
  EXPECT_EQ(kind_of(save(entry("New"))), "database");
  EXPECT_EQ(kind_of(save(entry("Renamed", 0, acme))), "database");
  EXPECT_EQ(kind_of(call("delete_subcontractor", {{"id", acme}})), "database");
  // The count has no filter on deleted_at, so a leftover row from the failed create would show
  // even if it were marked deleted.
  EXPECT_EQ(count("SELECT COUNT(*) FROM subcontractors"), 1);
  // IFNULL is needed because joining text to NULL in SQL gives NULL.
  EXPECT_EQ(scalar("SELECT name || '|' || IFNULL(deleted_at, 'live') FROM subcontractors"), "Acme|live");
}

TEST_F(DirectoryTest, AccessIsTheModulesAloneAndCheckedFirst) {
  const int32_t acme = add_subcontractor("Acme");
  add_subcontract({.subcontractor = acme});
  add_reader_role();
  struct Case {
    const char* user;
    std::vector<std::string> roles;
    const char* edition;
    const char* write_message;
  };
  const Case cases[] = {
      {"reader", {"screader"}, "full", "You do not have permission to do this."},
      {"viewer", {"subcon"}, "viewer", "This edition is read-only."},
  };
  for (const auto& c : cases) {
    sign_in_as(c.user, c.roles, c.edition, false);  // the pool needs no membership
    EXPECT_EQ(names(), std::vector<std::string>{"Acme"}) << c.user;
    EXPECT_EQ(message_of(save(entry("B"))), c.write_message) << c.user;
    // Acme has a subcontract, so the delete guard would refuse as well; getting the access message
    // shows that access is checked first.
    EXPECT_EQ(message_of(call("delete_subcontractor", {{"id", acme}})), c.write_message) << c.user;
  }
  sign_in_as("costs", {"cost"}, "full", false);
  EXPECT_EQ(message_of(call("list_subcontractors")), "You do not have permission to do this.");
}

}  // namespace
}  // namespace corvane::testing
