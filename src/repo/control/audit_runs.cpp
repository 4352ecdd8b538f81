// Commercial audit runs: running the checks and storing what they found,
// reading a stored run back, and its narrative. A run never changes after it
// is stored except for its narrative, so everything shown (the order of the
// findings, the totals by area) is derived on every read.
#include "repo/control/audit_runs.h"

#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "auth/audit.h"
#include "repo/boq/reads.h"
#include "repo/control/audit_checks.h"
#include "repo/measure/reads.h"
#include "repo/project_write.h"
#include "repo/valuation/reads.h"
#include "util/clock.h"
#include "util/numbers.h"

namespace corvane {

namespace {

// A finding with its amount still in cents beside the formatted text, so load_audit_run can add up
// whole numbers without parsing the text back.
struct StoredFinding {
  AuditFinding finding;
  int64_t cents = 0;
};

// Checks no access; load_audit_run does that before calling. Sorts by severity and then by amount,
// largest first: high 50, medium 900 and high 200 come back as high 200, high 50, medium 900. The
// left join keeps findings that have no item.
Result<std::vector<StoredFinding>> read_findings(Connection& conn, int32_t run_id) {
  // Equal severity and amount keep the order the checks stored them in.
  CVZ_TRY_ASSIGN(Statement st,
                 conn.query("SELECT f.audit, f.severity, f.item_id, i.ref, f.amount_at_risk_c, f.info_only, f.text, "
                            "f.fix FROM audit_findings f LEFT JOIN boq_items i ON i.id = f.item_id WHERE f.run_id = ?1 "
                            "ORDER BY CASE f.severity WHEN 'high' THEN 0 WHEN 'medium' THEN 1 WHEN 'low' THEN 2 ELSE 3 "
                            "END, f.amount_at_risk_c DESC, f.id",
                            run_id));
  std::vector<StoredFinding> out;
  while (true) {
    CVZ_TRY_ASSIGN(const bool row, st.step());
    if (!row) break;
    StoredFinding f;
    f.finding.audit = enum_from_text<AuditArea>(st.text_view(0)).value_or(AuditArea::Revenue);
    // A severity text the enum does not know reads as Info, which agrees with the query, where
    // anything but high, medium and low sorts last.
    f.finding.severity = enum_from_text<AuditSeverity>(st.text_view(1)).value_or(AuditSeverity::Info);
    CVZ_TRY_ASSIGN(f.finding.item_id, st.checked_opt_int32(2));
    f.finding.item_ref = st.opt_text(3);
    f.cents = st.int64(4);
    f.finding.amount_at_risk = format_cents(f.cents);
    f.finding.info_only = st.boolean(5);
    f.finding.text = st.text(6);
    f.finding.fix = st.text(7);
    out.push_back(std::move(f));
  }
  return out;
}

}  // namespace

// The project is known only from the run's own row, so that row has to be read before access can
// be checked. An unknown id therefore gives not found whoever asks, and nothing from the row is
// returned until the check has passed.
Result<AuditRun> load_audit_run(Connection& conn, const Session& s, int32_t run_id) {
  AuditRun run;
  run.id = run_id;
  int32_t project_id = 0;
  {
    CVZ_TRY_ASSIGN(Statement st, conn.query("SELECT project_id, cutoff, created_at, narrative FROM audit_runs "
                                            "WHERE id = ?1",
                                            run_id));
    CVZ_TRY_ASSIGN(const bool row, st.step());
    if (!row) return CommandError::not_found("Audit run not found.");
    CVZ_TRY_ASSIGN(project_id, st.checked_int32(0));
    run.cutoff = st.text(1);
    run.created_at = st.text(2);
    run.narrative = st.text(3);
  }
  CVZ_TRY_STATUS(require_module_access(conn, s, WindowKey::CommercialAudit, Access::Read, true, project_id));
  CVZ_TRY_ASSIGN(std::vector<StoredFinding> stored, read_findings(conn, run_id));

  // Sums of stored cents are exact; the Decimal keeps a long run of large
  // amounts from wrapping a 64-bit sum.
  Decimal total;
  // Indexed by the area's enum value, so those values must run from 0 without gaps and each needs
  // its entry in AUDIT_AREAS. An area added to the enum alone would index past the end.
  std::vector<std::pair<int32_t, Decimal>> by_area(AUDIT_AREAS.size());
  run.findings.reserve(stored.size());
  for (auto& f : stored) {
    const auto area = static_cast<std::size_t>(f.finding.audit);
    by_area[area].first += 1;
    // An information-only finding counts towards its area but adds no money, even when an amount
    // is stored with it.
    if (!f.finding.info_only) {
      const Decimal amount = money_from_cents(f.cents);
      total += amount;
      by_area[area].second += amount;
    }
    run.findings.push_back(std::move(f.finding));
  }
  run.total_at_risk = format_money(total);
  run.by_audit.reserve(AUDIT_AREAS.size());
  // Goes over the areas and not the findings, which fixes the order and gives an area without
  // findings a row with a count of 0.
  for (const auto& entry : AUDIT_AREAS) {
    const auto& [count, amount] = by_area[static_cast<std::size_t>(entry.key)];
    run.by_audit.push_back({std::string(entry.label), count, format_money(amount)});
  }
  return run;
}

Result<std::optional<AuditRun>> latest_audit_run(Connection& conn, const Session& s, int32_t project_id) {
  CVZ_TRY_STATUS(require_module_access(conn, s, WindowKey::CommercialAudit, Access::Read, true, project_id));
  CVZ_TRY_ASSIGN(Statement st,
                 conn.query("SELECT id FROM audit_runs WHERE project_id = ?1 ORDER BY id DESC LIMIT 1", project_id));
  CVZ_TRY_ASSIGN(const bool row, st.step());
  // A project without runs is a normal answer, not an error, unlike an unknown run id in
  // load_audit_run.
  if (!row) return std::optional<AuditRun>();
  CVZ_TRY_ASSIGN(const int32_t run_id, st.checked_int32(0));
  CVZ_TRY_ASSIGN(AuditRun run, load_audit_run(conn, s, run_id));
  return std::optional<AuditRun>(std::move(run));
}

// Needs write access, where reading a run needs only read access. The row is looked up first, both
// to learn the project and because an UPDATE matching no row would otherwise pass as success. An
// empty text clears the narrative, and the report then leaves its block out.
Status save_audit_narrative(Connection& conn, const Session& s, int32_t run_id, const std::string& text) {
  int32_t project_id = 0;
  {
    CVZ_TRY_ASSIGN(Statement st, conn.query("SELECT project_id FROM audit_runs WHERE id = ?1", run_id));
    CVZ_TRY_ASSIGN(const bool row, st.step());
    if (!row) return CommandError::not_found("Audit run not found.");
    CVZ_TRY_ASSIGN(project_id, st.checked_int32(0));
  }
  CVZ_TRY_STATUS(require_module_access(conn, s, WindowKey::CommercialAudit, Access::Write, true, project_id));
  return conn.execute("UPDATE audit_runs SET narrative = ?2 WHERE id = ?1", run_id, text);
}

void add_finding(AuditFindings& out, AuditArea audit, AuditSeverity severity, std::optional<int32_t> item_id,
                 const Decimal& amount, bool info_only, std::string text, std::string fix) {
  // A finding never carries a negative amount at risk: 12.345 is kept as 12.35, while -40 becomes
  // 0. The finding is added either way.
  const Decimal at_risk = amount.signum() > 0 ? amount.round_half_away(2) : Decimal();
  out.push_back({audit, severity, item_id, at_risk, info_only, std::move(text), std::move(fix)});
}

std::string audit_money_text(const Decimal& amount) { return format_amount_text(format_money(amount), true); }

namespace {

// The applications whose cut-off is on or before C (a cut-off that is not a
// date counts as none), and of them the last, valued in full. One load of
// the project's valuation answers both.
Status load_applications(Connection& conn, const Session& s, AuditInputs& in, ValuationAnswers& answers) {
  // Each match replaces the one before, so at most one id is returned: the last in the view's
  // order, not the one with the latest date. With cut-offs of 31 January, 28 February and 31 March
  // and C at 15 March, February is chosen.
  auto choose = [&in](const PeriodsView& view) {
    std::vector<int32_t> latest;
    for (const auto& p : view.periods) {
      const auto date = Date::parse_iso(p.cutoff);
      if (date && *date <= in.cutoff) latest = {p.id};
    }
    return latest;
  };
  CVZ_TRY_ASSIGN(answers, load_valuation_answers(conn, s, in.project_id, ChoosePeriods(choose)));
  // These pointers, and latest_detail below, point into answers, so the caller must keep answers
  // alive and unchanged for as long as it uses in.
  for (const auto& p : answers.view.periods) {
    const auto date = Date::parse_iso(p.cutoff);
    if (date && *date <= in.cutoff) in.applications.push_back(&p);
  }
  // With no application on or before the cut-off there are no details, latest_detail is not set,
  // and check_revenue skips its measured and certified comparisons.
  if (!answers.details.empty()) in.latest_detail = &answers.details.front();
  return {};
}

// The run, its findings in the order the checks gave them, and one audit
// event, all or nothing. An amount too large to store in cents is stored
// as 0: the finding itself still stands.
Result<int32_t> store_run(Connection& conn, const Session& s, int32_t project_id, const Date& cutoff,
                          const AuditFindings& findings) {
  const std::string created_at = now_timestamp();
  return with_workspace_write(conn, [&]() -> Result<int32_t> {
    CVZ_TRY_STATUS(
        conn.execute("INSERT INTO audit_runs (project_id, cutoff, created_at, created_by) VALUES (?1, ?2, ?3, ?4)",
                     project_id, cutoff.to_string(), created_at, s.user_id));
    // Must be read before the findings go in, since each of their inserts changes the last row id.
    const auto run_id = static_cast<int32_t>(conn.last_insert_rowid());
    for (const auto& f : findings) {
      const int64_t cents = scale_money(f.amount).value_or(0);
      CVZ_TRY_STATUS(conn.execute(
          "INSERT INTO audit_findings (run_id, audit, severity, item_id, amount_at_risk_c, "
          "info_only, text, fix) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8)",
          run_id, enum_text(f.audit), enum_text(f.severity), f.item_id, cents, f.info_only, f.text, f.fix));
    }
    // The event records only how many findings there were; their texts stay in audit_findings.
    const nlohmann::json after = {{"findings", findings.size()}};
    CVZ_TRY_STATUS(audit_event(conn, s.user_id, project_id, "audit_run", run_id, "run", std::nullopt, after));
    return run_id;
  });
}

}  // namespace

// Gathers the inputs, runs the checks in a fixed order and stores the result. Any error on the way
// returns before store_run, so a failed audit leaves no run behind.
Result<AuditRun> run_audit(Connection& conn, const Session& s, int32_t project_id,
                           const std::optional<std::string>& cutoff, const ComposeFinalAccount& final_account) {
  CVZ_TRY_STATUS(require_module_access(conn, s, WindowKey::CommercialAudit, Access::Read, true, project_id));
  AuditInputs in;
  in.project_id = project_id;
  CVZ_TRY_ASSIGN(in.cutoff, parse_cutoff(cutoff));
  // The checks draw on BoQ rates and items, so a user who may read audits but not the BoQ cannot
  // start a run.
  CVZ_TRY_STATUS(require_module_access(conn, s, WindowKey::Boq, Access::Read, true, project_id));

  CVZ_TRY_ASSIGN(const BoqView boq, build_boq_view(conn, s.user_id, project_id));
  // in keeps the address of boq, and item_by_id keeps addresses of its items, so boq has to
  // outlive every check below and its item list must not change.
  in.boq = &boq;
  in.rate_by_item.reserve(boq.items.size());
  in.item_by_id.reserve(boq.items.size());
  for (const auto& item : boq.items) {
    in.rate_by_item[item.id] = parse_amount_or_zero(item.rate);
    in.item_by_id[item.id] = &item;
  }
  // Declared here and not inside load_applications because in points into it until the last check
  // is done.
  ValuationAnswers valuation;
  CVZ_TRY_STATUS(load_applications(conn, s, in, valuation));
  CVZ_TRY_ASSIGN(in.measured, sum_measured_qty_by_item(conn, project_id, in.cutoff));

  AuditFindings findings;
  RegisterView dayworks;
  // The order matters: this call fills dayworks, which check_dayworks reads at the end, and
  // check_final_account returns the sums that check_sums needs. The order findings are added in
  // also settles ties when a run is read back.
  CVZ_TRY_STATUS(check_revenue(conn, s, in, dayworks, findings));
  CVZ_TRY_ASSIGN(const std::vector<SumRow> sums, check_final_account(conn, s, in, final_account, findings));
  CVZ_TRY_STATUS(check_subcontracts(conn, s, in, findings));
  CVZ_TRY_STATUS(check_sums(conn, s, in, sums, findings));
  check_dayworks(dayworks, findings);

  CVZ_TRY_ASSIGN(const int32_t run_id, store_run(conn, s, project_id, in.cutoff, findings));
  // Reads the stored run back instead of converting findings, so the caller gets the same order,
  // rounding and totals as any later reader.
  return load_audit_run(conn, s, run_id);
}

}  // namespace corvane
