// Building the engineering bill's items from the stages, again and again:
// refs and sorts by position, items rewritten in place, new stages appended,
// items of gone stages and hand-made items swept unless claimed.
#include <string>
#include <vector>

#include "support/eng_fixture.h"

namespace corvane::testing {
namespace {

class EngBillTest : public EngFixture {
 protected:
  Envelope build(std::optional<int32_t> v = std::nullopt) {
    return call("build_eng_bill", {{"projectId", project}, {"version", v.value_or(version())}});
  }
  int32_t bill() { return std::stoi(scalar("SELECT bill_id FROM eng_settings WHERE project_id = ?1", project)); }
  // ref:description:rate:sort of the bill's live items, in sort order.
  std::string items() {
    return scalar(
        "SELECT IFNULL(group_concat(ref || ':' || description || ':' || (rate_s / 10000.0) || ':' || sort, ','), '') "
        "FROM (SELECT * FROM boq_items WHERE bill_id = ?1 AND deleted_at IS NULL ORDER BY sort, id)",
        bill());
  }
};

TEST_F(EngBillTest, RepeatedBuildsKeepRewriteAppendAndSweep) {
  set_settings("1000000");
  const int32_t a = add_stage({.name = "Concept", .share = "12.5", .sort = 0});
  add_stage({.name = "Design", .share = "50", .sort = 1});
  add_stage({.name = "Tender", .share = "37.5", .sort = 2});
  const int32_t v = version();
  auto e = build();
  ASSERT_TRUE(is_ok(e)) << message_of(e);
  EXPECT_EQ(e.value, nullptr);
  EXPECT_EQ(version(), v + 1);
  EXPECT_EQ(scalar("SELECT no || '|' || name || '|' || kind || '|' || pay FROM bills WHERE id = ?1", bill()),
            "ENG|Engineering services|eng|eng");
  EXPECT_EQ(items(), "ENG.01:Concept:125000.0:0,ENG.02:Design:500000.0:10,ENG.03:Tender:375000.0:20");
  EXPECT_EQ(scalar("SELECT rate_s || '|' || qty_s || '|' || unit || '|' || basis FROM boq_items WHERE ref = 'ENG.01'"),
            "1250000000|10000|stage|eng");
  EXPECT_EQ(scalar("SELECT entity_id || '|' || action || '|' || after FROM audit_events WHERE entity = 'eng_bill'"),
            std::to_string(bill()) + R"(|build|{"stages":3})");
  const Json built = view("2025-01-01");
  for (const auto& s : built["stages"]) EXPECT_FALSE(s["boqItemId"].is_null());
  const int32_t item_a = built["stages"][0]["boqItemId"].get<int32_t>();

  // A changed share is rewritten in place, a new stage appended, a hand-made item swept.
  exec("UPDATE eng_stages SET share_pct_s = 200000, name = 'Concept design' WHERE id = " + std::to_string(a));
  add_stage({.name = "Site", .share = "0", .sort = 3});
  const int32_t hand = add_item({.bill = bill(), .ref = "X", .qty = "1", .rate = "5", .sort = 99});
  ASSERT_TRUE(is_ok(build()));
  EXPECT_EQ(items(),
            "ENG.01:Concept design:200000.0:0,ENG.02:Design:500000.0:10,ENG.03:Tender:375000.0:20,ENG.04:Site:0.0:30");
  EXPECT_EQ(view("2025-01-01")["stages"][0]["boqItemId"], item_a);
  EXPECT_EQ(scalar("SELECT deleted_at IS NOT NULL FROM boq_items WHERE id = ?1", hand), "1");

  // The item of a deleted stage goes unless claimed; a claimed hand-made item stays.
  const int32_t claimed_hand = add_item({.bill = bill(), .ref = "Y", .qty = "1", .rate = "7", .sort = 98});
  set_qty(add_period({.no = 1}), claimed_hand, "1", "0");
  ASSERT_TRUE(is_ok(call("delete_stage", {{"id", a}, {"version", version()}})));
  ASSERT_TRUE(is_ok(build()));
  EXPECT_EQ(items(), "ENG.02:Design:500000.0:10,ENG.03:Tender:375000.0:20,ENG.04:Site:0.0:30,Y:Item Y:7.0:98");
  // A stage whose item was deleted by hand gets a new one from its present position.
  exec("UPDATE boq_items SET deleted_at = '2026-01-01T00:00:00+00:00' WHERE ref = 'ENG.04'");
  ASSERT_TRUE(is_ok(build()));
  EXPECT_EQ(items(), "ENG.02:Design:500000.0:10,ENG.03:Tender:375000.0:20,ENG.03:Site:0.0:20,Y:Item Y:7.0:98");
}

TEST_F(EngBillTest, TheBillIsRememberedAdoptedOrMade) {
  set_settings("1000");
  add_stage({.name = "Only", .share = "100"});
  // The first live bill of kind "eng" by sort is adopted and given pay "eng".
  add_named_bill("Measured", "measured", std::nullopt, 0);
  add_named_bill("Late eng", "eng", std::nullopt, 5);
  const int32_t adopted = add_named_bill("Early eng", "eng", std::nullopt, 2);
  ASSERT_TRUE(is_ok(build()));
  EXPECT_EQ(bill(), adopted);
  EXPECT_EQ(scalar("SELECT pay FROM bills WHERE id = ?1", adopted), "eng");
  // The remembered bill is used while it lives, even after its kind changed.
  exec("UPDATE bills SET kind = 'measured' WHERE id = " + std::to_string(adopted));
  ASSERT_TRUE(is_ok(build()));
  EXPECT_EQ(bill(), adopted);
  // Once it is gone the next bill of the kind takes over; the stage gets a new item there.
  exec("UPDATE bills SET deleted_at = '2026-01-01T00:00:00+00:00' WHERE id = " + std::to_string(adopted));
  exec("UPDATE boq_items SET deleted_at = '2026-01-01T00:00:00+00:00' WHERE bill_id = " + std::to_string(adopted));
  ASSERT_TRUE(is_ok(build()));
  EXPECT_EQ(scalar("SELECT name FROM bills WHERE id = ?1", bill()), "Late eng");
  EXPECT_EQ(items(), "ENG.01:Only:1000.0:0");
  // A stage item moved to another bill is updated where it is and not swept.
  const int32_t other = add_bill("9", 9);
  exec("UPDATE boq_items SET bill_id = " + std::to_string(other) + " WHERE bill_id = " + std::to_string(bill()));
  exec("UPDATE eng_stages SET name = 'Renamed'");
  ASSERT_TRUE(is_ok(build()));
  EXPECT_EQ(items(), "");
  EXPECT_EQ(scalar("SELECT description FROM boq_items WHERE bill_id = ?1 AND deleted_at IS NULL", other), "Renamed");
}

TEST_F(EngBillTest, RefusalsComeBeforeAnythingIsWritten) {
  add_stage({.name = "Only", .share = "100"});
  struct Case {
    const char* fee;
    std::optional<int32_t> version;
    const char* answer;
  };
  const int32_t v = version();
  const std::vector<Case> cases = {
      {"0", v - 1, "Set the fee first."},
      {"-5", std::nullopt, "Set the fee first."},
      {"10", v - 1, "Someone saved a newer copy of this project."},
  };
  for (const auto& c : cases) {
    set_settings(c.fee);
    EXPECT_EQ(message_of(build(c.version)), c.answer) << c.fee;
  }
  EXPECT_EQ(version(), v);
  EXPECT_EQ(count("SELECT COUNT(*) FROM bills WHERE kind = 'eng'"), 0);
  // Write access to both the engineering bill and the BoQ.
  const int32_t user = create_user("commercial", {"commercial"});
  add_member(project, user);
  exec("DELETE FROM role_modules WHERE module = 'boq' AND role_id = (SELECT id FROM roles WHERE key = 'commercial')");
  sign_in("commercial");
  EXPECT_EQ(message_of(build()), "You do not have permission to do this.");
}

TEST_F(EngBillTest, WithoutStagesTheBillIsStillMadeAndSwept) {
  set_settings("1000");
  ASSERT_TRUE(is_ok(build()));
  const int32_t hand = add_item({.bill = bill(), .ref = "X", .qty = "1", .rate = "5"});
  ASSERT_TRUE(is_ok(build()));
  EXPECT_EQ(scalar("SELECT deleted_at IS NOT NULL FROM boq_items WHERE id = ?1", hand), "1");
  EXPECT_EQ(scalar("SELECT after FROM audit_events WHERE entity = 'eng_bill' ORDER BY id DESC LIMIT 1"),
            R"({"stages":0})");
}

}  // namespace
}  // namespace corvane::testing
