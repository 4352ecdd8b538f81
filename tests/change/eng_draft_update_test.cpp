// The draft update from the engineering bill: each linked stage's progress at
// the application's cut-off becomes its item's applied quantity; stages
// without an item, or with an item outside the live BoQ, are passed over.
#include "support/eng_fixture.h"

namespace corvane::testing {
namespace {

class EngDraftUpdateTest : public EngFixture {
 protected:
  Envelope update(int32_t period) {
    return call("update_draft", {{"periodId", period}, {"version", version()}, {"source", "engineering"}});
  }
};

TEST_F(EngDraftUpdateTest, LinkedStagesApplyTheirProgressAtTheCutOff) {
  set_settings("1000");
  const int32_t bill = add_bill("1");
  const int32_t design = add_item({.bill = bill, .ref = "E1", .qty = "4", .rate = "100"});
  const int32_t site = add_item({.bill = bill, .ref = "E2", .qty = "3", .rate = "100"});
  const int32_t gone = add_item({.bill = bill, .ref = "E3", .qty = "5", .rate = "100"});
  insert("UPDATE boq_items SET deleted_at = updated_at WHERE id = ?1", gone);

  // Submitted by the cut-off earns half; the approval after it does not count.
  const int32_t s1 = add_stage({.name = "Design", .share = "50", .item = design});
  add_deliverable({.stage = s1, .submitted = "2026-01-10", .approved = "2026-02-10"});
  const int32_t s2 = add_stage({.name = "Site", .share = "25", .sort = 1, .item = site});
  add_deliverable({.stage = s2, .planned = "2026-01-05"});
  const int32_t s3 = add_stage({.name = "Deleted item", .share = "25", .sort = 2, .item = gone});
  add_deliverable({.stage = s3, .submitted = "2026-01-10", .approved = "2026-01-11"});
  add_stage({.name = "No item", .sort = 3});

  const int32_t period = add_period({.cutoff = "2026-01-31"});
  const auto r = update(period);
  ASSERT_TRUE(is_ok(r)) << message_of(r);
  EXPECT_EQ(r.value["items"], 2);
  EXPECT_EQ(r.value["version"], version());
  EXPECT_EQ(scalar("SELECT sub_qty_s FROM period_quantities WHERE period_id = ?1 AND boq_item_id = ?2", period, design),
            "20000");
  EXPECT_EQ(scalar("SELECT sub_qty_s FROM period_quantities WHERE period_id = ?1 AND boq_item_id = ?2", period, site),
            "0");
  EXPECT_EQ(count("SELECT COUNT(*) FROM period_quantities WHERE boq_item_id = ?1", gone), 0);
}

// Progress below what the submitted application before certified leaves the
// certified quantity in place.
TEST_F(EngDraftUpdateTest, ProgressNeverClaimsLessThanAnEarlierCertificate) {
  set_settings("1000");
  const int32_t design = add_item({.bill = add_bill("1"), .ref = "E1", .qty = "4", .rate = "100"});
  const int32_t s1 = add_stage({.name = "Design", .share = "50", .item = design});
  add_deliverable({.stage = s1, .submitted = "2026-01-10"});
  set_qty(add_period({.no = 1, .cutoff = "2026-01-15", .status = "submitted"}), design, "3", "3");
  const int32_t period = add_period({.no = 2, .cutoff = "2026-01-31"});
  const auto r = update(period);
  ASSERT_TRUE(is_ok(r)) << message_of(r);
  EXPECT_EQ(r.value["kept"], Json::array({design}));
  EXPECT_EQ(scalar("SELECT sub_qty_s FROM period_quantities WHERE period_id = ?1 AND boq_item_id = ?2", period, design),
            "30000");
}

}  // namespace
}  // namespace corvane::testing
