// The milestone list and its saves and deletions.
#include <string>
#include <vector>

#include "support/sums_fixture.h"

namespace corvane::testing {
namespace {

// Lists milestones and checks how saving and deleting change them. Each test links milestones to
// items of the bill made in SetUp; the list then works out a milestone's value from its item and
// its quantities from the latest application. Saves go through a helper that sends the current
// version, and their results are read back through the list and the audit events. A successful
// save raises the version by one, and a refused one leaves it alone.
class MilestoneListTest : public SumsFixture {
 protected:
  void SetUp() override {
    SumsFixture::SetUp();
    bill = add_named_bill("Milestones", "milestone");
  }
  Json listed() {
    auto e = call("list_milestones", {{"projectId", project}});
    EXPECT_TRUE(is_ok(e)) << message_of(e);
    return e.value;
  }
  // "no value claimed certified" of every milestone, "-" for null.
  std::string summary() {
    std::string out;
    // Null becomes "-", which keeps a missing quantity apart from a stored "0".
    auto text = [](const Json& v) { return v.is_null() ? std::string("-") : v.get<std::string>(); };
    for (const auto& m : listed()) {
      if (!out.empty()) out += ", ";
      out +=
          m["no"].get<std::string>() + " " + text(m["value"]) + " " + text(m["claimed"]) + " " + text(m["certified"]);
    }
    return out;
  }
  // The blanks around the texts show which fields a save trims and which it keeps.
  JsonIn milestone(const std::string& no = "M1") {
    return {{"no", no}, {"description", " Roof "}, {"evidence", " Photos "}, {"evidenceRef", " EV-1 "}};
  }
  // The version is read afresh unless a test passes one to provoke a conflict.
  Envelope save(const JsonIn& m, std::optional<int32_t> v = std::nullopt) {
    return call("save_milestone", {{"projectId", project}, {"version", v.value_or(version())}, {"milestone", m}});
  }

  int32_t bill = 0;
};

// Milestones without a planned date come first, then by date, then by number compared as text: M10
// stands before M2, and M0 before M1 on the same day.
TEST_F(MilestoneListTest, OrderValuesAndQuantitiesOfTheLatestApplication) {
  EXPECT_EQ(listed().dump(), "[]");
  // Half a cent rounds away from zero: 0.125 gives 0.13 and, on the next item, -0.125 gives -0.13.
  const int32_t a = add_item({.bill = bill, .ref = "A", .qty = "1", .rate = "0.125"});
  const int32_t b = add_item({.bill = bill, .ref = "B", .qty = "1", .rate = "-0.125"});
  const int32_t c = add_item({.bill = bill, .ref = "C", .qty = "0", .rate = "500"});
  const int32_t d = add_item({.bill = bill, .ref = "D", .qty = "1", .rate = "500"});
  add_milestone({.no = "M3", .item = a, .planned = "2025-03-01"});
  add_milestone({.no = "M2", .item = b});
  add_milestone({.no = "M10", .item = c});
  add_milestone({.no = "M1", .item = d, .planned = "2025-01-15"});
  // Without an item there is no value at all, which differs from the 0.00 of an item with quantity
  // 0.
  add_milestone({.no = "M0", .planned = "2025-01-15"});
  // No application: values without quantities.
  EXPECT_EQ(summary(), "M10 0.00 - -, M2 -0.13 - -, M0 - - -, M1 500.00 - -, M3 0.13 - -");
  // Application 1 (paid) then 2 (draft): the latest one counts whatever its status.
  const int32_t p1 = add_period({.no = 1, .cutoff = "2026-01-31", .status = "paid"});
  const int32_t p2 = add_period({.no = 2, .cutoff = "2026-02-28", .status = "draft"});
  set_qty(p1, a, "1", "1");
  set_qty(p1, d, "1", "1");
  // Application 2 gets a row for A only. M1 must then show no quantities, although application 1
  // holds some for D: there is no falling back to an earlier application.
  set_qty(p2, a, "2.5", "0");
  EXPECT_EQ(summary(), "M10 0.00 - -, M2 -0.13 - -, M0 - - -, M1 500.00 - -, M3 0.13 2.5 0");
  // With application 2 deleted, application 1 is the latest again and its quantities return for M1
  // and M3.
  exec("UPDATE periods SET deleted_at = '2026-03-01T00:00:00Z' WHERE id = " + std::to_string(p2));
  // A deleted item still shows the value its milestone pays.
  exec("UPDATE boq_items SET deleted_at = '2026-03-01T00:00:00Z' WHERE id = " + std::to_string(d));
  EXPECT_EQ(summary(), "M10 0.00 - -, M2 -0.13 - -, M0 - - -, M1 500.00 1 1, M3 0.13 1 1");
  const Json first = listed()[0];
  EXPECT_EQ(first.dump(), "{\"id\":" + first["id"].dump() +
                              ",\"no\":\"M10\",\"description\":\"\",\"itemId\":" + std::to_string(c) +
                              ",\"plannedDate\":null,\"achievedDate\":null,\"evidence\":\"\",\"evidenceRef\":\"\","
                              "\"value\":\"0.00\",\"claimed\":null,\"certified\":null}");
}

// Several records carry two faults at once, so the message shows which check runs first: number,
// item, planned date, achieved date.
TEST_F(MilestoneListTest, SaveRefusalsComeInOrder) {
  const int32_t item = add_item({.bill = bill, .ref = "A", .qty = "1", .rate = "1"});
  const int32_t p2 = create_project("V-2");
  // This item exists, but under another project, and is reported as not found.
  const int32_t foreign_item = add_item({.bill = add_bill(Bill{.no = "F", .project = p2}), .ref = "F"});
  const int32_t gone = add_item({.bill = bill, .ref = "G"});
  exec("UPDATE boq_items SET deleted_at = '2026-01-01T00:00:00Z' WHERE id = " + std::to_string(gone));
  // Changes fields of an otherwise valid record, so a case fails for no other reason than those it
  // names.
  auto with = [&](std::initializer_list<std::pair<const char*, JsonIn>> changes) {
    JsonIn m = milestone();
    for (const auto& [k, v] : changes) m[k] = v;
    return m;
  };
  struct Case {
    JsonIn m;
    const char* kind;
    const char* message;
  };
  const std::vector<Case> cases = {
      {with({{"no", "   "}, {"itemId", foreign_item}}), "invalid", "Milestone number is required."},
      {with({{"itemId", foreign_item}, {"plannedDate", "x"}}), "notFound", "BOQ item not found."},
      {with({{"itemId", gone}}), "notFound", "Record not found."},
      {with({{"itemId", item}, {"plannedDate", "2024-13-01"}, {"achievedDate", "x"}}), "invalid",
       "Planned date must be a date (YYYY-MM-DD)."},
      {with({{"achievedDate", "01/02/2025"}}), "invalid", "Achieved date must be a date (YYYY-MM-DD)."},
  };
  const int32_t v = version();
  for (const auto& c : cases) {
    auto e = save(c.m);
    EXPECT_EQ(kind_of(e), c.kind) << c.m.dump();
    EXPECT_EQ(message_of(e), c.message) << c.m.dump();
  }
  // The record is valid here; the old version alone causes the refusal.
  EXPECT_EQ(kind_of(save(milestone(), v - 1)), "conflict");
  EXPECT_EQ(version(), v);
  EXPECT_EQ(count("SELECT COUNT(*) FROM milestones"), 0);
  sign_in_member("subcon", {"subcon"});
  // The blank number would be refused too, so this shows that permission is checked before the
  // record.
  EXPECT_EQ(message_of(save(with({{"no", " "}}))), "You do not have permission to do this.");
}

TEST_F(MilestoneListTest, SavesStoreTrimmedNumbersAndDatesAndChangeTheirOwn) {
  const int32_t item = add_item({.bill = bill, .ref = "A", .qty = "2", .rate = "250"});
  JsonIn m = milestone(" M1 ");
  m["itemId"] = item;
  m["plannedDate"] = " ";
  m["achievedDate"] = " 2025-02-03 ";
  // Value and claimed are sent but not stored: the list answers 500.00, which is 2 × 250, and no
  // claimed quantity.
  m["value"] = "999";
  m["claimed"] = "5";
  auto e = save(m);
  ASSERT_TRUE(is_ok(e)) << message_of(e);
  const int32_t id = e.value.get<int32_t>();
  // The number, the reference and the achieved date come back trimmed and the blank planned date
  // as null, while the description and the evidence keep their blanks.
  EXPECT_EQ(listed()[0].dump(),
            "{\"id\":" + std::to_string(id) +
                ",\"no\":\"M1\",\"description\":\" Roof \","
                "\"itemId\":" +
                std::to_string(item) +
                ",\"plannedDate\":null,\"achievedDate\":\"2025-02-03\",\"evidence\":\" Photos \","
                "\"evidenceRef\":\"EV-1\",\"value\":\"500.00\",\"claimed\":null,\"certified\":null}");
  // The audit event records the number as it was sent, blanks included.
  EXPECT_EQ(scalar("SELECT after FROM audit_events WHERE entity = 'milestone' ORDER BY id DESC LIMIT 1"),
            "{\"achieved\":\"2025-02-03\",\"no\":\" M1 \"}");
  // A change keeps the id; the array form of the record is accepted.
  const int32_t v = version();
  // The eleven values stand in the order of the listed fields, from id to certified. The null in
  // fourth place is the item, so this save also unlinks the milestone.
  auto changed = save(JsonIn{id, "M1", "Roof", nullptr, "2025-04-01", nullptr, "", "", nullptr, nullptr, nullptr});
  ASSERT_TRUE(is_ok(changed)) << message_of(changed);
  EXPECT_EQ(changed.value, id);
  EXPECT_EQ(version(), v + 1);
  EXPECT_EQ(scalar("SELECT after FROM audit_events WHERE entity = 'milestone' ORDER BY id DESC LIMIT 1"),
            "{\"achieved\":null,\"no\":\"M1\"}");
  // With the link gone the value is null, not the last amount worked out.
  EXPECT_EQ(listed()[0]["value"], nullptr);
  EXPECT_EQ(listed()[0]["plannedDate"], "2025-04-01");
  // Another project's milestone is refused inside the write: nothing changes.
  const int32_t p2 = create_project("V-2");
  // The row is inserted directly under the second project, then its id is sent in a save for the
  // first.
  const int32_t foreign = insert(
      "INSERT INTO milestones (uuid, project_id, no, created_at, updated_at) VALUES ('u-foreign', ?1, 'F', 'now', "
      "'now')",
      p2);
  JsonIn other = milestone();
  other["id"] = foreign;
  auto refused = save(other);
  EXPECT_EQ(kind_of(refused), "notFound");
  EXPECT_EQ(message_of(refused), "Milestone not found.");
  EXPECT_EQ(version(), v + 1);
  // Deletion: once only.
  auto del = call("delete_milestone", {{"id", id}, {"version", version()}});
  ASSERT_TRUE(is_ok(del)) << message_of(del);
  EXPECT_EQ(del.value, nullptr);
  EXPECT_EQ(listed().size(), 0u);
  // The version sent is current, so the refusal is about the missing record and not a conflict.
  EXPECT_EQ(message_of(call("delete_milestone", {{"id", id}, {"version", version()}})), "Record not found.");
  // An id that no longer exists is refused; the save does not create the milestone anew.
  other["id"] = id;
  EXPECT_EQ(message_of(save(other)), "Record not found.");
}

// Malformed records are turned down while they are being read, before any rule about their
// contents.
TEST_F(MilestoneListTest, ArgumentShapes) {
  JsonIn no_ref = milestone();
  no_ref.erase("evidenceRef");
  JsonIn string_item = milestone();
  string_item["itemId"] = "12";
  JsonIn float_item = milestone();
  // A whole number written as a float is still not accepted as an id.
  float_item["itemId"] = 12.0;
  JsonIn number_value = milestone();
  // A save ignores the value, but its type is checked all the same: it must be text, as in the
  // list.
  number_value["value"] = 5;
  struct Case {
    JsonIn m;
    const char* part;
  };
  // The array form with ten elements is one short of the eleven a record needs.
  const std::vector<Case> cases = {
      {no_ref, "evidenceRef"},
      {string_item, "invalid type"},
      {float_item, "invalid type"},
      {number_value, "invalid type"},
      {JsonIn{nullptr, "M1", "", nullptr, nullptr, nullptr, "", "", nullptr, nullptr}, "invalid length 10"},
      {JsonIn(5), "invalid type"},
  };
  for (const auto& c : cases) {
    const std::string m = message_of(save(c.m));
    EXPECT_EQ(m.rfind("rejected: ", 0), 0u) << c.m.dump() << " " << m;
    // The prefix shows that the arguments were rejected, and this part shows that it happened for
    // the expected reason.
    EXPECT_NE(m.find(c.part), std::string::npos) << c.m.dump() << " " << m;
  }
  EXPECT_EQ(count("SELECT COUNT(*) FROM milestones"), 0);
}

}  // namespace
}  // namespace corvane::testing
