// Whatever road reaches the BoQ, an issued certificate reads as issued in
// every reader, while the draft is valued from the BoQ as it now stands.
#include "support/issued_contract.h"

namespace corvane::testing {
namespace {

class IssuedReadersTest : public IssuedContract {};

// The paths are taken one after another on the one contract; after each,
// every reader answers what it answered before the first.
TEST_F(IssuedReadersTest, EveryReaderShowsTheCertificatesAsIssuedWhateverReachesTheBoq) {
  const Json issued = read_all();
  // The certificate shows the lump sum at its BoQ quantity and the
  // instructed amount to the cent, in its own bills.
  const Json second = issued["get_period"][1];
  ASSERT_EQ(item_of(second, lump)["apprPct"], "120");
  EXPECT_EQ(item_of(second, lump)["apprValue"], "4500.00");
  EXPECT_EQ(item_of(second, sum)["apprValue"], "1000.00");
  // Its bills add up to its work and variations.
  Decimal bills;
  for (const auto& b : second["bills"]) bills += parse_amount_or_zero(b["certified"].get<std::string>());
  const auto line = [&](const char* l) { return parse_amount_or_zero(second["certified"][l].get<std::string>()); };
  EXPECT_EQ(bills, line("a") + line("b"));
  EXPECT_EQ(bills, Decimal(14813));
  // The final account counts the lump sum at its BoQ amount, the provisional
  // sum through its adjustment, in the bills the certificate held them in.
  EXPECT_EQ(issued["the final account statement"], Json({{"1 Bill 1", "5375.00"}, {"2 Bill 2", "7418.00"}}));
  EXPECT_EQ(issued["the sums statement"], Json({{"1.03", "1000.00"}}));
  for (const auto& path : paths()) {
    SCOPED_TRACE(path.name);
    path.take();
    if (HasFatalFailure()) return;
    const Json now = read_all();
    for (const auto& [reader, answer] : issued.items()) EXPECT_EQ(now[reader], answer) << reader;
    if (path.draft_shows) path.draft_shows(detail(draft));
  }
}

// Reopening drops the rows a certificate was issued with: it is valued from
// today's BoQ until it is certified again, and then keeps the rows of that
// day. The certificate before it keeps its own throughout.
TEST_F(IssuedReadersTest, AReopenedCertificateIsValuedFromTodaysBoqUntilCertifiedAgain) {
  const auto ref_in = [&](int32_t period) { return item_of(detail(period), blinding)["ref"].get<std::string>(); };
  const auto kept_rows = [&](int32_t period) {
    return count("SELECT COUNT(*) FROM issued_items WHERE period_id = ?1", period) +
           count("SELECT COUNT(*) FROM issued_bills WHERE period_id = ?1", period);
  };
  must("renumber_bill", {{"projectId", project}, {"billId", works}});
  EXPECT_EQ(ref_in(certified), "2.01");
  move(certified, "reopen", "2026-06-01");
  EXPECT_EQ(ref_in(certified), "001.01");
  EXPECT_EQ(kept_rows(certified), 0);
  move(certified, "certify", "2026-06-02");
  EXPECT_GT(kept_rows(certified), 0);
  must("edit_boq_cells",
       {{"projectId", project}, {"edits", {{{"itemId", blinding}, {"field", "ref"}, {"value", "X"}}}}});
  EXPECT_EQ(ref_in(certified), "001.01");
  EXPECT_EQ(ref_in(paid), "2.01");
}

}  // namespace
}  // namespace corvane::testing
