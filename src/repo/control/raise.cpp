// The raising run. Each source is read once with the caller's own access; a
// source that cannot be read (no access, a failing read) raises nothing, and
// the issues it raised before are left as they stand: a source not read says
// nothing about whether its conditions still hold, so a refresh by a user
// who sees only some sources never resolves the others' issues.
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "domain/control/raising.h"
#include "repo/admin/reads.h"
#include "repo/change/reads.h"
#include "repo/common/checks.h"
#include "repo/control/issues.h"
#include "repo/control/reads.h"
#include "repo/project_write.h"
#include "repo/registers/reads.h"
#include "repo/schedule/reads.h"
#include "repo/subcontract/reads.h"
#include "repo/valuation/reads.h"
#include "util/clock.h"
#include "util/ulid.h"

namespace corvane {
namespace {

// What one run found, and which sources it could read.
struct RaisingRun {
  std::vector<RaisedIssue> raised;
  std::set<IssueSource> read;

  // Runs the rule on the source's records when its loader answers.
  template <class T, class Rule>
  void take(IssueSource source, Result<T>&& loaded, Rule&& rule) {
    if (!loaded.ok()) return;
    read.insert(source);
    for (auto& issue : rule(loaded.value())) raised.push_back(std::move(issue));
  }
};

RaisingRun gather_issues(Connection& conn, const Session& s, int32_t project_id, const Thresholds& t) {
  RaisingRun run;
  run.take(IssueSource::EarnedValue, build_earned_value_view(conn, s, project_id),
           [&](const EvView& ev) { return performance_issues(ev, t.cpi, t.spi); });
  run.take(IssueSource::Variations, load_variation_rows(conn, s, project_id),
           [&](const auto& rows) { return variation_issues(rows, t.vo_age); });
  run.take(IssueSource::Notices, load_notices(conn, s, project_id),
           [](const auto& notices) { return notice_issues(notices); });
  run.take(IssueSource::Claims, load_register_view(conn, s, project_id, "claims"),
           [](const RegisterView& v) { return register_issues(v.rows, "claims", IssueKind::Claim); });
  run.take(IssueSource::Bonds, load_register_view(conn, s, project_id, "bonds"),
           [](const RegisterView& v) { return register_issues(v.rows, "bonds", IssueKind::Bond); });
  run.take(IssueSource::Sums, load_ps_statement(conn, s, project_id, std::nullopt),
           [](const auto& sums) { return sum_issues(sums); });
  run.take(IssueSource::Periods, load_periods_view(conn, s, project_id),
           [](const PeriodsView& v) { return payment_issues(v.periods); });
  run.take(IssueSource::Subcontracts, load_subcontract_rows(conn, s, project_id),
           [](const auto& rows) { return subcontract_issues(rows); });
  return run;
}

// Inserts or refreshes one raised issue; answers whether it was new.
Result<bool> write_raised(Connection& conn, int32_t project_id, const RaisedIssue& issue, const std::string& now) {
  CVZ_TRY_ASSIGN(Statement found,
                 conn.query("SELECT id, status FROM issues WHERE project_id = ?1 AND key = ?2", project_id, issue.key));
  CVZ_TRY_ASSIGN(const bool exists, found.step());
  const std::string_view level = enum_text(issue.level);
  if (exists) {
    CVZ_TRY_ASSIGN(const int32_t id, found.checked_int32(0));
    // A resolved condition that holds again is reopened; closed stays closed.
    const std::string status = found.text_view(1) == "resolved" ? "open" : found.text(1);
    CVZ_TRY_STATUS(conn.execute(
        "UPDATE issues SET level = ?2, title = ?3, detail = ?4, status = ?5, updated_at = ?6 WHERE id = ?1", id, level,
        issue.title, issue.detail, status, now));
    return false;
  }
  CVZ_TRY_STATUS(
      conn.execute("INSERT INTO issues (uuid, project_id, key, kind, level, title, detail, created_at, updated_at) "
                   "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?8)",
                   new_ulid(), project_id, issue.key, enum_text(issue.kind), level, issue.title, issue.detail, now));
  return true;
}

// Resolves the active issues of the sources read whose keys this run did not raise.
Status sweep_issues(Connection& conn, int32_t project_id, const RaisingRun& run, const std::string& now) {
  std::set<std::string> raised_keys;
  for (const auto& issue : run.raised) raised_keys.insert(issue.key);
  std::vector<int32_t> resolved;
  {
    CVZ_TRY_ASSIGN(Statement st, conn.query("SELECT id, key FROM issues WHERE project_id = ?1 AND status IN "
                                            "('open', 'assigned')",
                                            project_id));
    while (true) {
      CVZ_TRY_ASSIGN(const bool row, st.step());
      if (!row) break;
      const std::string key = st.text(1);
      if (raised_keys.contains(key)) continue;
      const auto source = issue_source_of_key(key);
      if (!source || !run.read.contains(*source)) continue;
      CVZ_TRY_ASSIGN(const int32_t id, st.checked_int32(0));
      resolved.push_back(id);
    }
  }
  for (const int32_t id : resolved) {
    CVZ_TRY_STATUS(
        conn.execute("UPDATE issues SET status = 'resolved', closed_at = ?2, updated_at = ?2 WHERE id = ?1", id, now));
  }
  return {};
}

}  // namespace

Result<int32_t> raise_issues(Connection& conn, const Session& s, int32_t project_id) {
  CVZ_TRY_STATUS(require_module_access(conn, s, WindowKey::Thresholds, Access::Write, true, project_id));
  CVZ_TRY_ASSIGN(const Thresholds thresholds, load_thresholds(conn, project_id));
  const RaisingRun run = gather_issues(conn, s, project_id, thresholds);

  const std::string now = now_timestamp();
  return with_workspace_write(conn, [&]() -> Result<int32_t> {
    // An administrator passes the access test for any id: a project that
    // does not exist raises nothing and is said to be missing.
    CVZ_TRY_STATUS(check_project_exists(conn, project_id));
    int32_t created = 0;
    for (const auto& issue : run.raised) {
      CVZ_TRY_ASSIGN(const bool is_new, write_raised(conn, project_id, issue, now));
      if (is_new) ++created;
    }
    CVZ_TRY_STATUS(sweep_issues(conn, project_id, run, now));
    return created;
  });
}

}  // namespace corvane
