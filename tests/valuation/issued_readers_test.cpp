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
  for (const auto& path : paths()) {
    SCOPED_TRACE(path.name);
    path.take();
    if (HasFatalFailure()) return;
    const Json now = read_all();
    for (const auto& [reader, answer] : issued.items()) EXPECT_EQ(now[reader], answer) << reader;
    if (path.draft_shows) path.draft_shows(detail(draft));
  }
}

}  // namespace
}  // namespace corvane::testing
