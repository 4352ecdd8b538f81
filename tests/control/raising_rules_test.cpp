// The raising rules on records as their loaders give them: when each rule
// holds, and the key, kind, level and texts it raises.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "domain/control/raising.h"
#include "util/numbers.h"

namespace corvane {
namespace {

// Dereferences the parse result unchecked, so the text must be a valid decimal.
Decimal raised_decimal(const char* text) { return *parse_decimal(text); }

// key|kind|level|title|detail per issue.
std::vector<std::string> lines(const std::vector<RaisedIssue>& issues) {
  std::vector<std::string> out;
  for (const auto& i : issues) {
    out.push_back(i.key + "|" + std::string(enum_text(i.kind)) + "|" + std::string(enum_text(i.level)) + "|" + i.title +
                  "|" + i.detail);
  }
  return out;
}

TEST(RaisingRulesTest, PerformanceIndicesBelowTheirThresholds) {
  struct Case {
    const char *cpi, *spi, *cpi_threshold;
    std::vector<std::string> raised;
  };
  // An index equal to its threshold raises nothing, and neither does a zero, empty or unreadable
  // one; -0.5 does count as below 0. The CPI level does not follow the distance to the threshold:
  // 0.94 against 0.95 is bad, 0.97 against 1.00 is only a warning. SPI is a warning even at 0.2.
  // Thresholds are printed without trailing zeros, so "1.00" reads as 1.
  const Case cases[] = {
      {"0.95", "0.9", "0.95", {}},
      {"0", "", "0.95", {}},
      {"0.94",
       "0.2",
       "0.95",
       {"cpi|performance|bad|CPI 0.94 is below 0.95|Earned value at 2026-03",
        "spi|performance|warn|SPI 0.2 is below 0.9|Earned value at 2026-03"}},
      {"0.97", "1", "1.00", {"cpi|performance|warn|CPI 0.97 is below 1|Earned value at 2026-03"}},
      {"0.9", "1", "1.0", {"cpi|performance|bad|CPI 0.9 is below 1|Earned value at 2026-03"}},
      {"-0.5", "abc", "0", {"cpi|performance|bad|CPI -0.5 is below 0|Earned value at 2026-03"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.cpi) + " / " + c.spi);
    EvView ev;
    ev.cpi = c.cpi;
    ev.spi = c.spi;
    ev.at_month = "2026-03";
    EXPECT_EQ(lines(performance_issues(ev, raised_decimal(c.cpi_threshold), raised_decimal("0.90"))), c.raised);
  }
  // With no month set the issue is still raised, and its detail simply ends after "at ".
  EvView no_month;
  no_month.cpi = "0.5";
  EXPECT_EQ(lines(performance_issues(no_month, raised_decimal("0.95"), raised_decimal("0.9"))),
            std::vector<std::string>{"cpi|performance|bad|CPI 0.5 is below 0.95|Earned value at "});
}

TEST(RaisingRulesTest, RecordsOfEachSourceThatNeedAttention) {
  // The limit of 60 days must be exceeded: 61 raises, 60 does not. A variation with no age is
  // passed over.
  std::vector<VariationRow> variations(3);
  variations[0] = {.id = 17, .reference = "VO-1", .title = "Extra slab", .amount = "1200.00", .age_days = 61};
  variations[1] = {.id = 18, .reference = "VO-2", .age_days = 60};
  variations[2] = {.id = 19, .reference = "VO-3"};
  EXPECT_EQ(lines(variation_issues(variations, 60)),
            std::vector<std::string>{"vo:17|variation|warn|VO-1 pending for 61 days|Extra slab \u2014 1200.00"});

  // Builds a notice from the fields that vary. The day count takes its meaning from the state:
  // days past the bar when Barred, days left when Open.
  auto notice = [](int32_t id, const char* status, TimeBarState state, int32_t days) {
    Notice n;
    n.id = id;
    n.no = "N-" + std::to_string(id);
    n.subject = "Late drawings";
    n.status = std::string(status);
    n.time_bar_state = TimeBar{state, days};
    return n;
  };
  // A barred notice is raised even though it was sent. An open one is raised while it is a draft
  // with 0 to 7 days left, so 8 days is too early and a sent notice with 2 days left needs
  // nothing. The Late draft raises no issue.
  const std::vector<Notice> notices = {
      notice(1, "sent", TimeBarState::Barred, 3), notice(2, "draft", TimeBarState::Open, 7),
      notice(3, "draft", TimeBarState::Open, 8),  notice(4, "sent", TimeBarState::Open, 2),
      notice(5, "draft", TimeBarState::Late, 4),  notice(6, "draft", TimeBarState::Open, 0),
  };
  EXPECT_EQ(lines(notice_issues(notices)),
            (std::vector<std::string>{"notice:1|notice|bad|Notice N-1 is time-barred (3 day(s))|Late drawings",
                                      "notice:2|notice|warn|Notice N-2 is due in 7 day(s)|Late drawings",
                                      "notice:6|notice|warn|Notice N-6 is due in 0 day(s)|Late drawings"}));

  // The level decides, not the flag text: Warn and Bad raise, Info and a missing level do not.
  // CL-4 has a level but no text, so its title ends after the dash. The "claims" argument becomes
  // the key's prefix.
  std::vector<RegisterRowView> rows(4);
  rows[0] = {.id = 12, .reference = "CL-1", .flag = "Notice due in 3 day(s)", .flag_level = FlagLevel::Warn};
  rows[1] = {.id = 13, .reference = "CL-2", .flag = "Notice due in 10 day(s)", .flag_level = FlagLevel::Info};
  rows[2] = {.id = 14, .reference = "CL-3"};
  rows[3] = {.id = 15, .reference = "CL-4", .flag_level = FlagLevel::Bad};
  EXPECT_EQ(lines(register_issues(rows, "claims", IssueKind::Claim)),
            (std::vector<std::string>{"claims:12|claim|warn|CL-1 \u2014 Notice due in 3 day(s)|",
                                      "claims:15|claim|bad|CL-4 \u2014 |"}));

  // The check mark alone selects the sum; the amounts are just quoted in the title. The key uses
  // item_id, and PrimeCost is shown as "PC".
  std::vector<SumRow> sums(2);
  sums[0] = {.item_id = 208,
             .reference = "PS1",
             .description = "Landscaping",
             .kind = SumKind::PrimeCost,
             .allowance = "500.00",
             .instructed = "650.00",
             .check = true};
  sums[1] = {.item_id = 209, .reference = "PS2", .check = false};
  EXPECT_EQ(lines(sum_issues(sums)),
            std::vector<std::string>{"ps:208|sum|bad|PC PS1: instructed 650.00 against an allowance of 500.00|"
                                     "Landscaping"});

  // One period gives an issue for each overdue entry, so the key needs a third part to keep them
  // apart. The key holds the id, 9, while the title shows the number, 3. A late payment is bad, a
  // late Ipa a warning.
  std::vector<PeriodSummary> periods(2);
  periods[0] = {
      .id = 9, .no = 3, .cutoff = "2026-02-28", .outstanding = "10.00", .overdue = {Overdue::Ipa, Overdue::Payment}};
  periods[1] = {.id = 10, .no = 4};
  EXPECT_EQ(lines(payment_issues(periods)),
            (std::vector<std::string>{
                "period:9:ipa|payment|warn|IPC 3 is overdue|Cut-off 2026-02-28, outstanding 10.00",
                "period:9:payment|payment|bad|Payment of IPC 3 is overdue|Cut-off 2026-02-28, outstanding 10.00"}));

  // The key is built from the id and the title from the reference, so renaming a subcontract does
  // not change which issue it belongs to.
  std::vector<SubcontractRow> subcontracts(2);
  subcontracts[0] = {.id = 5, .reference = "SC-5", .subcontractor = "Steel Co", .overdue = true};
  subcontracts[1] = {.id = 6, .reference = "SC-6"};
  EXPECT_EQ(lines(subcontract_issues(subcontracts)),
            std::vector<std::string>{"sc:5|subcontract|warn|Subcontract SC-5 has an overdue certificate payment|"
                                     "Steel Co"});
}

TEST(RaisingRulesTest, KeysNameTheirSource) {
  // The text before the first colon names the source, which is why "period:9:ipa" still resolves.
  // "cpi" and "spi" have no colon and must match whole, so "cpix" has no source. An unknown prefix
  // gives nullopt, not a default.
  const std::pair<const char*, std::optional<IssueSource>> cases[] = {
      {"cpi", IssueSource::EarnedValue},   {"spi", IssueSource::EarnedValue},
      {"vo:17", IssueSource::Variations},  {"notice:4", IssueSource::Notices},
      {"claims:12", IssueSource::Claims},  {"bonds:3", IssueSource::Bonds},
      {"ps:208", IssueSource::Sums},       {"period:9:ipa", IssueSource::Periods},
      {"sc:5", IssueSource::Subcontracts}, {"cpix", std::nullopt},
      {"audit:1", std::nullopt},
  };
  for (const auto& [key, source] : cases) {
    SCOPED_TRACE(key);
    EXPECT_EQ(issue_source_of_key(key), source);
  }
}

}  // namespace
}  // namespace corvane
