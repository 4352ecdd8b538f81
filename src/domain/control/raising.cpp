// The ten raising rules. Titles and details are the system's own texts; amounts
// and indices print as their sources give them, thresholds without trailing
// zeros.
#include "domain/control/raising.h"

#include <cctype>
#include <utility>

#include "util/numbers.h"

namespace corvane {
namespace {

// Below this CPI an issue is bad whatever the project's threshold.
const Decimal kCpiBadBelow = Decimal::from_scaled(95, 2);
// The limit is inclusive: a draft with 7 days left is raised, one with 8 is not.
constexpr int32_t kNoticeWarningDays = 7;
constexpr const char* kDash = " \u2014 ";

std::string sum_kind_upper(std::string_view s) {
  std::string out(s);
  // The cast to unsigned char is needed because toupper is undefined for negative values, which a
  // plain char may hold.
  for (char& c : out) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return out;
}

}  // namespace

// Reads back the keys that the rules below build, so a prefix changed in one place must change in
// the other. "cpi" and "spi" must match whole, the rest by prefix: "vo:12" gives Variations, and a
// key that fits neither way gives nullopt.
std::optional<IssueSource> issue_source_of_key(std::string_view key) {
  if (key == "cpi" || key == "spi") return IssueSource::EarnedValue;
  static constexpr std::pair<std::string_view, IssueSource> kPrefixes[] = {
      {"vo:", IssueSource::Variations},   {"notice:", IssueSource::Notices}, {"claims:", IssueSource::Claims},
      {"bonds:", IssueSource::Bonds},     {"ps:", IssueSource::Sums},        {"period:", IssueSource::Periods},
      {"sc:", IssueSource::Subcontracts},
  };
  for (const auto& [prefix, source] : kPrefixes) {
    if (key.starts_with(prefix)) return source;
  }
  return std::nullopt;
}

std::vector<RaisedIssue> performance_issues(const EvView& ev, const Decimal& cpi_threshold,
                                            const Decimal& spi_threshold) {
  std::vector<RaisedIssue> out;
  const std::string detail = "Earned value at " + ev.at_month.value_or("");
  const Decimal cpi = parse_amount_or_zero(ev.cpi);
  // An index of zero raises nothing, and one equal to the threshold is not below it.
  if (!cpi.is_zero() && cpi < cpi_threshold) {
    // The fields go in by position: key, title, detail, kind, level. With a threshold of 1, a CPI
    // of 0.95 is a warning and 0.94 is bad; with a threshold of 0.90, a CPI of 0.93 raises
    // nothing, since the level is chosen only once the threshold is crossed.
    out.push_back({"cpi", "CPI " + ev.cpi + " is below " + format_decimal(cpi_threshold), detail,
                   IssueKind::Performance, cpi < kCpiBadBelow ? IssueLevel::Bad : IssueLevel::Warn});
  }
  const Decimal spi = parse_amount_or_zero(ev.spi);
  if (!spi.is_zero() && spi < spi_threshold) {
    // A low SPI stays a warning however far it falls; only the CPI has a second limit.
    out.push_back({"spi", "SPI " + ev.spi + " is below " + format_decimal(spi_threshold), detail,
                   IssueKind::Performance, IssueLevel::Warn});
  }
  return out;
}

std::vector<RaisedIssue> variation_issues(const std::vector<VariationRow>& rows, int64_t vo_age) {
  std::vector<RaisedIssue> out;
  for (const auto& v : rows) {
    // The age must exceed the limit: at a limit of 30 days, day 30 is skipped and day 31 is
    // raised. A variation without an age is skipped too.
    if (!v.age_days || *v.age_days <= vo_age) continue;
    out.push_back({"vo:" + std::to_string(v.id), v.reference + " pending for " + std::to_string(*v.age_days) + " days",
                   v.title + kDash + v.amount, IssueKind::Variation, IssueLevel::Warn});
  }
  return out;
}

std::vector<RaisedIssue> notice_issues(const std::vector<Notice>& notices) {
  std::vector<RaisedIssue> out;
  for (const auto& n : notices) {
    // The key is made from the id, so a notice without one cannot be raised.
    if (!n.id || !n.time_bar_state) continue;
    const TimeBar& bar = *n.time_bar_state;
    // Both branches use this one key, so a notice keeps its key when it passes from due soon to
    // time-barred, and only its title and level change.
    const std::string key = "notice:" + std::to_string(*n.id);
    if (bar.state == TimeBarState::Barred) {
      out.push_back({key, "Notice " + n.no + " is time-barred (" + std::to_string(bar.days) + " day(s))", n.subject,
                     IssueKind::Notice, IssueLevel::Bad});
    } else if (bar.state == TimeBarState::Open && bar.days <= kNoticeWarningDays &&
               n.status.value() == NoticeStatus::Draft) {
      // Only drafts get here: once a notice has another status, an approaching time bar is no
      // longer raised, whereas the barred branch above does not look at the status.
      out.push_back({key, "Notice " + n.no + " is due in " + std::to_string(bar.days) + " day(s)", n.subject,
                     IssueKind::Notice, IssueLevel::Warn});
    }
  }
  return out;
}

std::vector<RaisedIssue> register_issues(const std::vector<RegisterRowView>& rows, std::string_view register_key,
                                         IssueKind kind) {
  std::vector<RaisedIssue> out;
  for (const auto& r : rows) {
    // Flags of any other level, and rows without a flag level, raise nothing.
    if (!r.flag_level || (*r.flag_level != FlagLevel::Bad && *r.flag_level != FlagLevel::Warn)) continue;
    // The caller's register key becomes the prefix, so issue_source_of_key finds the source only
    // for keys it lists, such as "claims" or "bonds".
    out.push_back({std::string(register_key) + ":" + std::to_string(r.id), r.reference + kDash + r.flag.value_or(""),
                   "", kind, *r.flag_level == FlagLevel::Bad ? IssueLevel::Bad : IssueLevel::Warn});
  }
  return out;
}

std::vector<RaisedIssue> sum_issues(const std::vector<SumRow>& sums) {
  std::vector<RaisedIssue> out;
  for (const auto& s : sums) {
    if (!s.check) continue;
    // The key carries the item's id, so two sums on one item would share a key.
    out.push_back({"ps:" + std::to_string(s.item_id),
                   sum_kind_upper(enum_text(s.kind)) + " " + s.reference + ": instructed " + s.instructed +
                       " against an allowance of " + s.allowance,
                   s.description, IssueKind::Sum, IssueLevel::Bad});
  }
  return out;
}

std::vector<RaisedIssue> payment_issues(const std::vector<PeriodSummary>& periods) {
  std::vector<RaisedIssue> out;
  for (const auto& p : periods) {
    for (const Overdue stage : p.overdue) {
      const bool payment = stage == Overdue::Payment;
      // A period can be overdue at more than one stage and gives an issue for each; the stage's
      // text at the end of the key keeps those of one period apart.
      out.push_back({"period:" + std::to_string(p.id) + ":" + std::string(enum_text(stage)),
                     std::string(payment ? "Payment of IPC " : "IPC ") + std::to_string(p.no) + " is overdue",
                     "Cut-off " + p.cutoff + ", outstanding " + p.outstanding, IssueKind::Payment,
                     payment ? IssueLevel::Bad : IssueLevel::Warn});
    }
  }
  return out;
}

std::vector<RaisedIssue> subcontract_issues(const std::vector<SubcontractRow>& rows) {
  std::vector<RaisedIssue> out;
  for (const auto& s : rows) {
    // One issue stands for the subcontract, however many of its certificates are overdue, as the
    // key holds only the subcontract's id.
    if (!s.overdue) continue;
    out.push_back({"sc:" + std::to_string(s.id), "Subcontract " + s.reference + " has an overdue certificate payment",
                   s.subcontractor, IssueKind::Subcontract, IssueLevel::Warn});
  }
  return out;
}

}  // namespace corvane
