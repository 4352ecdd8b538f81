// The audit's provisional-sum checks through the dispatcher, and the access
// every loader of the audit applies: a refusal ends the run with nothing
// stored, except the quotations', which only take the lowest-quotation check
// away.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/audit_fixture.h"

namespace corvane::testing {
namespace {

using Lines = std::vector<std::string>;

// Sets up sums and instructions on top of the audit fixture; the sign-in is left to each test
// because several of them are about who may run the audit.
class AuditSumsTest : public AuditFixture {
 protected:
  // A provisional (or prime-cost) sum item worth `allowance`.
  int32_t add_sum(const std::string& ref, const std::string& allowance, const std::string& description = "Sum") {
    // The quantity of 1 makes the rate equal to the allowance, so a certified quantity reads as a
    // share of the sum.
    return add_item(
        {.bill = bill, .ref = ref, .qty = "1", .rate = allowance, .basis = "ps", .description = description});
  }
  // Takes the amount as decimal text and stores cents. All instructions share the reference "I";
  // the date decides whether the audit counts them.
  void instruct(int32_t item, const std::string& amount, const std::string& date = "2026-02-01") {
    const std::string now = now_timestamp();
    insert(
        "INSERT INTO ps_instructions (uuid, project_id, item_id, ref, date, amount_c, created_at, updated_at) "
        "VALUES (?1, ?2, ?3, 'I', ?4, ?5, ?6, ?6)",
        new_ulid(), project, item, date, cents(amount), now);
  }
  std::string id(int32_t v) { return std::to_string(v); }
};

// Instructed exceeds the allowance by 60,000 - 50,000 = 10,000.00, and certified is 1.3 x 50,000 =
// 65,000.00, which is 5,000.00 above the instructions.
TEST_F(AuditSumsTest, InstructedCertifiedAndSpentAgainstTheSum) {
  sign_in_admin();
  const int32_t sum = add_sum("4.2.1", "50000");
  instruct(sum, "60000");
  // Counted, it would raise the instructions to 65,000.00, equal to the certified amount, and the
  // second finding would vanish.
  instruct(sum, "5000", "2026-04-15");  // after the cut-off
  const int32_t p = add_period({.no = 1, .cutoff = "2026-03-31", .status = "certified"});
  set_qty(p, sum, "1.3", "1.3");
  const int32_t pc = add_sum("P.1", "3000", "Prime cost sum for fittings");
  // Spend of 2,000.00 on a sum of 3,000.00 with no instruction gives no finding.
  add_expense({.item = pc, .actual = "2000"});
  run_ok();
  EXPECT_EQ(
      stored_findings("ps"),
      (Lines{"ps|medium|" + id(sum) + "|1000000|0|PS 4.2.1: instructed 60,000.00 exceeds the allowance 50,000.00.",
             "ps|high|" + id(sum) + "|500000|0|PS 4.2.1: certified 65,000.00 exceeds instructed 60,000.00."}));
}

// The two counted expenses make 100.00 + 50.26 = 150.26, which is 5026 cents over the instruction.
// One of them falls on the cut-off itself, so that day is included.
TEST_F(AuditSumsTest, SpendCountsApprovedAndPaidExpensesToTheCutoff) {
  sign_in_admin();
  const int32_t sum = add_sum("S.1", "1000");
  instruct(sum, "100");
  add_expense({.item = sum, .actual = "100.00", .date = "2026-03-31", .status = "approved"});
  add_expense({.item = sum, .actual = "50.26", .date = "2026-03-01", .status = "paid"});
  add_expense({.item = sum, .actual = "70.00", .status = "draft"});
  add_expense({.item = sum, .actual = "30.00", .status = "rejected"});
  add_expense({.item = sum, .actual = "10.00", .date = "2026-04-01"});
  add_expense({.actual = "900.00"});  // on no item
  run_ok();
  EXPECT_EQ(stored_findings("ps"),
            Lines{"ps|medium|" + id(sum) + "|5026|0|PS S.1: spend 150.26 exceeds instructed 100.00."});
}

// Each package gives its lowest priced offer: 100 x 10 + 150 x 10 = 2,500.00. Gamma, without a
// price, adds nothing and does not hold the others back. The finding is information only, at 0
// cents.
TEST_F(AuditSumsTest, QuotationsOnTheSameItemAddUpAndNeedReadAccess) {
  const int32_t sum = add_sum("Q.1", "5000");
  instruct(sum, "2000");
  add_package_line("Alpha", sum, "10", {"120", "100"});        // lowest 100 x 10
  add_package_line("Beta", sum, "10", {std::nullopt, "150"});  // lowest 150 x 10
  add_package_line("Gamma", sum, "10", {std::nullopt});        // nothing priced
  add_package_line("Delta", std::nullopt, "10", {"999"});      // on no item
  const std::string p4 =
      "ps|low|" + id(sum) + "|0|1|PS Q.1: the lowest quotation 2,500.00 is above the instructed 2,000.00.";

  sign_in_admin();
  run_ok();
  EXPECT_EQ(stored_findings("ps"), Lines{p4});

  auto modules = audit_modules();
  // Relies on audit_modules() listing the quotations last. The run must still succeed without them
  // and lose only this finding.
  modules.pop_back();  // no quotations
  sign_in_reading("noquotes", modules);
  run_ok();
  EXPECT_EQ(stored_findings("ps"), Lines{});
}

// Takes away one module at a time. Quotations are not in the list, because lacking them does not
// refuse the run.
TEST_F(AuditSumsTest, ARefusedLoaderEndsTheRunWithNothingStored) {
  const std::vector<std::string> all = audit_modules();
  for (const std::string missing :
       {"commercial_audit", "boq", "payment_applications", "variations", "registers", "ps_sums", "subcontractors"}) {
    SCOPED_TRACE(missing);
    std::vector<std::string> modules;
    for (const auto& m : all)
      if (m != missing) modules.push_back(m);
    sign_in_reading("no-" + missing, modules);
    EXPECT_EQ(message_of(run()), "You do not have permission to do this.");
  }
  // Read access is enough, in the read-only edition too.
  sign_in_reading("viewer", all, "viewer");
  EXPECT_TRUE(is_ok(run()));
  // Exactly one run, the viewer's: none of the refused attempts before it left a row.
  EXPECT_EQ(count("SELECT COUNT(*) FROM audit_runs"), 1);
  EXPECT_EQ(count("SELECT COUNT(*) FROM audit_events WHERE entity = 'audit_run'"), 1);
}

// The role covers every module the audit reads, so only the missing membership can cause the
// refusal.
TEST_F(AuditSumsTest, ANonMemberIsRefusedBeforeAnythingIsRead) {
  add_role("everything", audit_modules());
  create_user("outsider", {"everything"});
  sign_in("outsider");
  EXPECT_EQ(message_of(run()), "You are not a member of this project.");
  EXPECT_EQ(count("SELECT COUNT(*) FROM audit_runs"), 0);
}

}  // namespace
}  // namespace corvane::testing
