// Reading a stored commercial audit run back. A run never changes after it
// is stored except for its narrative, so everything shown (the order of the
// findings, the totals by area) is derived on every read.
#include "repo/control/audit_runs.h"

#include <string>
#include <utility>
#include <vector>

#include "util/numbers.h"

namespace corvane {

namespace {

struct StoredFinding {
  AuditFinding finding;
  int64_t cents = 0;
};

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
  std::vector<std::pair<int32_t, Decimal>> by_area(AUDIT_AREAS.size());
  run.findings.reserve(stored.size());
  for (auto& f : stored) {
    const auto area = static_cast<std::size_t>(f.finding.audit);
    by_area[area].first += 1;
    if (!f.finding.info_only) {
      const Decimal amount = money_from_cents(f.cents);
      total += amount;
      by_area[area].second += amount;
    }
    run.findings.push_back(std::move(f.finding));
  }
  run.total_at_risk = format_money(total);
  run.by_audit.reserve(AUDIT_AREAS.size());
  for (const auto& entry : AUDIT_AREAS) {
    const auto& [count, amount] = by_area[static_cast<std::size_t>(entry.key)];
    run.by_audit.push_back({std::string(entry.label), count, format_money(amount)});
  }
  return run;
}

}  // namespace corvane
