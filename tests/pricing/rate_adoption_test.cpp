// Adopting an analysed rate into its BoQ item: one undoable BoQ edit, then the
// stamp and the audit row; and every way it is refused with nothing changed.
#include <gtest/gtest.h>

#include "support/rate_analysis_fixture.h"

namespace corvane::testing {
namespace {

class RateAdoptionTest : public RateAnalysisFixture {
 protected:
  Envelope adopt(int32_t analysis, std::optional<int32_t> at_version = std::nullopt) {
    return call("adopt_rate_analysis", {{"id", analysis}, {"version", at_version.value_or(version())}});
  }
  std::string rate_of(int32_t item) { return scalar("SELECT rate_s FROM boq_items WHERE id = ?1", item); }
  std::string stamp_of(int32_t analysis) {
    return scalar("SELECT IFNULL(adopted_at, 'none') FROM rate_analyses WHERE id = ?1", analysis);
  }
};

TEST_F(RateAdoptionTest, TheAnalysedRateBecomesTheItemsRateAsOneUndoableEdit) {
  const int32_t item = add_rate_item("A1", "125");
  const int32_t v1 = worked_example(item);
  const int32_t v2 = analysis_of(item);  // no lines: rate 0.00
  const int32_t before = version();

  ASSERT_TRUE(is_ok(adopt(v1))) << message_of(adopt(v1));
  EXPECT_EQ(rate_of(item), "1089200");
  EXPECT_EQ(version(), before + 1);
  EXPECT_NE(stamp_of(v1), "none");
  const Json row = rows()[1];
  EXPECT_EQ(row["id"], v1);
  EXPECT_EQ(row["rate"], "108.92");
  EXPECT_EQ(row["boqRate"], "108.92");
  EXPECT_EQ(row["adoptedAt"], stamp_of(v1));
  EXPECT_EQ(scalar("SELECT after FROM audit_events WHERE entity = 'rate_analysis' AND action = 'adopt'"),
            "{\"rate\":\"108.92\"}");
  EXPECT_EQ(count("SELECT COUNT(DISTINCT batch_id) FROM edit_log"), 1);

  // One undo in the BoQ brings the old rate back; the stamp stays.
  auto undone = call("undo_boq", {{"projectId", project}, {"version", version()}, {"redo", false}});
  ASSERT_TRUE(is_ok(undone)) << message_of(undone);
  EXPECT_EQ(rate_of(item), "1250000");
  EXPECT_NE(stamp_of(v1), "none");

  // Version 2 adopted later: both stamped, the item carries version 2's rate.
  ASSERT_TRUE(is_ok(adopt(v2)));
  EXPECT_EQ(rate_of(item), "0");
  EXPECT_NE(stamp_of(v1), "none");
  EXPECT_GE(stamp_of(v2), stamp_of(v1));
}

TEST_F(RateAdoptionTest, RefusalsChangeNothing) {
  const int32_t item = add_rate_item("A1", "125");
  const int32_t a = worked_example(item);
  const std::string audits_of_analyses = "SELECT COUNT(*) FROM audit_events WHERE entity = 'rate_analysis'";
  const int64_t audits = count(audits_of_analyses);
  auto unchanged = [&] {
    EXPECT_EQ(rate_of(item), "1250000");
    EXPECT_EQ(stamp_of(a), "none");
    EXPECT_EQ(count(audits_of_analyses), audits);
  };

  EXPECT_EQ(message_of(adopt(a, 1)), "Someone saved a newer copy of this project.");
  unchanged();
  EXPECT_EQ(message_of(adopt(9999)), "Rate analysis not found.");

  // Write access to the analyses but only read access to the BoQ.
  exec(
      "UPDATE role_modules SET access = 'read' WHERE module = 'boq' AND role_id = "
      "(SELECT id FROM roles WHERE key = 'estimator')");
  sign_in_member("estimator", {"estimator"});
  auto e = adopt(a);
  EXPECT_EQ(kind_of(e), "forbidden");
  EXPECT_EQ(message_of(e), "You do not have permission to do this.");
  unchanged();
  sign_in_admin();

  exec("UPDATE boq_items SET deleted_at = 'x' WHERE id = " + std::to_string(item));
  EXPECT_EQ(message_of(adopt(a)), "BOQ item A1 was deleted.");
  unchanged();
  ASSERT_TRUE(is_ok(call("delete_rate_analysis", {{"id", a}, {"version", version()}})));
  EXPECT_EQ(message_of(adopt(a)), "Rate analysis not found.");
}

}  // namespace
}  // namespace corvane::testing
