// The commercial audit's checks and what they share: the inputs prepared
// once per run, the list the findings gather in until the run is stored, and
// the form amounts take inside finding texts. Each group of checks lives in
// an audit_*.cpp of its own and runs in the order of the audit areas.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "auth/session.h"
#include "domain/boq/records.h"
#include "domain/change/sum_records.h"
#include "domain/control/audit.h"
#include "domain/registers/records.h"
#include "domain/reports/report.h"
#include "domain/valuation/records.h"
#include "util/date.h"
#include "util/decimal.h"
#include "util/result.h"
#include "util/sqlite.h"

namespace corvane {

// A finding as a check hands it over; the amount is already clamped at zero
// and rounded to cents.
struct PendingFinding {
  AuditArea audit{};
  AuditSeverity severity{};
  std::optional<int32_t> item_id;
  Decimal amount;
  bool info_only = false;
  std::string text;
  std::string fix;
};
using AuditFindings = std::vector<PendingFinding>;

// Appends one finding: a negative amount counts as none at risk, and the
// amount is rounded half away from zero to cents.
void add_finding(AuditFindings& out, AuditArea audit, AuditSeverity severity, std::optional<int32_t> item_id,
                 const Decimal& amount, bool info_only, std::string text, std::string fix);

// An amount inside a finding's text: grouped by thousands, two decimals
// ("12,500.00", "-3.50", "0.00").
std::string audit_money_text(const Decimal& amount);

// What every check reads, built once per run.
struct AuditInputs {
  int32_t project_id = 0;
  Date cutoff;
  const BoqView* boq = nullptr;
  std::unordered_map<int32_t, Decimal> rate_by_item;  // every item, summary ones included
  std::unordered_map<int32_t, const ItemRow*> item_by_id;
  std::vector<const PeriodSummary*> applications;  // cut-off on or before C, in number order
  const PeriodDetail* latest_detail = nullptr;     // the last of them, valued; none without one
  std::unordered_map<int32_t, Decimal> measured;   // item -> measured quantity to C
};

// The final account statement as the reports compose it. The reports read
// cost control's figures, so the audit's caller hands in how to compose it;
// the final-account checks ask for it in their turn, keeping the order of the
// checks and of their errors.
using ComposeFinalAccount = std::function<Result<ReportDoc>()>;

// R1 to R4; loads the dayworks register for the dayworks checks.
Status check_revenue(Connection& conn, const Session& s, const AuditInputs& in, RegisterView& dayworks,
                     AuditFindings& out);
// F1 to F4; answers the provisional-sum statement to C for the sums checks.
Result<std::vector<SumRow>> check_final_account(Connection& conn, const Session& s, const AuditInputs& in,
                                                const ComposeFinalAccount& final_account, AuditFindings& out);
// S1 to S3 over each subcontract's latest certificate to C.
Status check_subcontracts(Connection& conn, const Session& s, const AuditInputs& in, AuditFindings& out);
// P1 to P4 over the statement the final-account checks loaded.
Status check_sums(Connection& conn, const Session& s, const AuditInputs& in, const std::vector<SumRow>& sums,
                  AuditFindings& out);
// D1 to D3 over the register the revenue checks loaded.
void check_dayworks(const RegisterView& dayworks, AuditFindings& out);

// Access, the cut-off, the inputs, every check in order, then the run, its
// findings and its audit event stored together; answers the stored run.
Result<AuditRun> run_audit(Connection& conn, const Session& s, int32_t project_id,
                           const std::optional<std::string>& cutoff, const ComposeFinalAccount& final_account);

}  // namespace corvane
