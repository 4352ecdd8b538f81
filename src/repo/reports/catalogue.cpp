// The 37 catalogue rows. Keys, titles and groups are shown as written; the
// register reports name their register after the "reg_" prefix.
#include "repo/reports/catalogue.h"

#include <algorithm>
#include <array>
#include <string>

namespace corvane {

namespace {

using Rk = ReportKey;
using Wk = WindowKey;
// Short names keep the table below readable. The three flags in each row are positional and of one
// type, so two swapped by mistake still compile.
constexpr bool kYes = true;
constexpr bool kNo = false;

// The other windows a builder reads: the applications' figures need the
// contract terms (projects), the measurement reports take their item
// references from the BoQ, and so on.
constexpr std::array<WindowKey, 1> kBoq = {Wk::Boq};
// For the two payment application reports. Their own window is already the row's module, so only
// the contract terms are extra.
constexpr std::array<WindowKey, 1> kTerms = {Wk::Projects};
// For the calendar and the payment log, which have windows of their own and so must name the
// applications as well as the terms.
constexpr std::array<WindowKey, 2> kApplications = {Wk::Projects, Wk::PaymentApplications};
// Shared by the final account, cash flow, earned value and cost value reconciliation. Adding a
// window here hides all four from a user who cannot read it.
constexpr std::array<WindowKey, 3> kValuedWorks = {Wk::Projects, Wk::Boq, Wk::PaymentApplications};
// Used by the schedule health check alone.
constexpr std::array<WindowKey, 2> kDistributedBoq = {Wk::Boq, Wk::TimeDistribution};

// The order here is the order list_reports_for returns. A new row needs the 37 raised as well,
// since a surplus row does not compile. The last field, where given, names the windows needed
// besides the row's module; a row without it depends on its module alone.
constexpr std::array<CatalogueRow, 37> kCatalogue{{
    {Rk::Boq, "Bill of quantities", "BOQ", Wk::Boq, kNo, kNo, kYes},
    {Rk::BoqSummary, "BOQ summary by bill", "BOQ", Wk::Boq, kNo, kNo, kNo},
    {Rk::Ipc, "Interim payment certificate", "Payment", Wk::PaymentApplications, kYes, kYes, kNo, kTerms},
    {Rk::IpcItems, "Payment application — item valuation", "Payment", Wk::PaymentApplications, kYes, kNo, kYes, kTerms},
    {Rk::IpcCalendar, "IPA / IPC calendar", "Payment", Wk::IpcCalendar, kNo, kNo, kYes, kApplications},
    {Rk::PaymentLog, "Payment log", "Payment", Wk::PaymentLog, kNo, kNo, kNo, kApplications},
    {Rk::VoRegister, "Variation register", "Change", Wk::Variations, kNo, kYes, kYes},
    {Rk::VoDetail, "Variations — line detail", "Change", Wk::Variations, kNo, kNo, kNo},
    {Rk::PsStatement, "Provisional and prime cost sums statement", "Change", Wk::PsSums, kNo, kNo, kYes},
    {Rk::Milestones, "Milestone schedule", "Change", Wk::MilestonePayments, kNo, kNo, kNo},
    {Rk::Engineering, "Engineering services — stage progress", "Change", Wk::EngineeringBill, kNo, kNo, kNo},
    {Rk::FinalAccount, "Final account statement", "Change", Wk::Variations, kNo, kYes, kNo, kValuedWorks},
    {Rk::Irs, "Inspection request log", "Measure", Wk::Measurement, kNo, kNo, kNo, kBoq},
    {Rk::Sheets, "Measurement sheets", "Measure", Wk::Measurement, kNo, kNo, kNo, kBoq},
    {Rk::Expenses, "Expenses (actual cost)", "Measure", Wk::Expenses, kNo, kNo, kYes},
    {Rk::Subcontracts, "Subcontract summary", "Subcontract", Wk::Subcontractors, kNo, kNo, kYes},
    {Rk::ScStatements, "Subcontract statements", "Subcontract", Wk::Subcontractors, kNo, kNo, kYes},
    {Rk::CashFlow, "Cash flow (gross & net)", "Control", Wk::CashFlow, kNo, kNo, kYes, kValuedWorks},
    {Rk::EarnedValue, "Curves & earned value", "Control", Wk::Curves, kNo, kNo, kNo, kValuedWorks},
    {Rk::Cvr, "Cost value reconciliation", "Control", Wk::Cvr, kNo, kNo, kYes, kValuedWorks},
    {Rk::CostReport, "Cost report by bill", "Control", Wk::CostReport, kNo, kNo, kNo, kBoq},
    {Rk::CostCategory, "Cost report by cost category", "Control", Wk::CostReport, kNo, kNo, kNo},
    {Rk::HealthCheck, "Schedule health check", "Control", Wk::HealthCheck, kNo, kNo, kNo, kDistributedBoq},
    {Rk::Issues, "Issues list", "Control", Wk::Thresholds, kNo, kNo, kNo},
    {Rk::RegRisk, "Risk & opportunity register", "Registers", Wk::Registers, kNo, kNo, kYes},
    {Rk::RegClaims, "Claims & EOT register", "Registers", Wk::Registers, kNo, kNo, kYes},
    {Rk::RegBonds, "Bonds, guarantees & insurances", "Registers", Wk::Registers, kNo, kNo, kYes},
    {Rk::RegTenders, "Tender register", "Registers", Wk::Registers, kNo, kNo, kYes},
    {Rk::RegClarifications, "Tender clarifications register", "Registers", Wk::Registers, kNo, kNo, kYes},
    {Rk::RegDayworks, "Dayworks register", "Registers", Wk::Registers, kNo, kNo, kYes},
    {Rk::RegContra, "Contra-charges register", "Registers", Wk::Registers, kNo, kNo, kYes},
    {Rk::RegCommitments, "Commitments register", "Registers", Wk::Registers, kNo, kNo, kYes},
    {Rk::RegPriceAdjustment, "Price adjustment", "Registers", Wk::Registers, kNo, kNo, kYes},
    {Rk::Notices, "Contractual notices log", "Registers", Wk::Notices, kNo, kNo, kNo},
    {Rk::Tender, "Tender adjudication", "Pre-contract", Wk::Tender, kNo, kNo, kYes, kBoq},
    {Rk::Quotations, "Quotation comparison summary", "Pre-contract", Wk::Quotations, kNo, kNo, kNo},
    {Rk::RateAnalyses, "Rate analyses", "Pre-contract", Wk::RateAnalysis, kNo, kNo, kNo},
}};

}  // namespace

// The span views a constant table that lives as long as the program, so callers may keep it and
// the row pointers from find_report.
std::span<const CatalogueRow> report_catalogue() { return kCatalogue; }

// Matches the key's text exactly, case included, and answers nullptr for an unknown key, so test
// the result before use. No session is consulted: finding a row says nothing of whether the user
// may read the report.
const CatalogueRow* find_report(std::string_view key) {
  for (const auto& row : kCatalogue)
    if (enum_text(row.key) == key) return &row;
  return nullptr;
}

// Lists the reports whose windows the session can all read. It goes by the session's module map
// alone and takes no project, so membership of a project plays no part here.
std::vector<ReportDef> list_reports_for(const Session& s) {
  const auto reads = [&](WindowKey key) {
    auto it = s.modules.find(std::string(enum_text(key)));
    // A window missing from the map counts as no access, the same as Access::None; any other level
    // is enough to read.
    return it != s.modules.end() && it->second != Access::None;
  };
  std::vector<ReportDef> out;
  for (const auto& row : kCatalogue) {
    // One unreadable window drops the report. Cash flow needs its own window plus Projects, Boq
    // and PaymentApplications, so a user with Access::None on Boq does not see it, whatever the
    // other three say. With no extra windows all_of is true and the module decides.
    if (!reads(row.module) || !std::all_of(row.also.begin(), row.also.end(), reads)) continue;
    const std::string module(enum_text(row.module));
    // Texts are copied into strings, so the list does not depend on the table. The extra windows
    // are not passed on; the caller sees only the main module.
    out.push_back({std::string(enum_text(row.key)), std::string(row.title), std::string(row.group), module, row.period,
                   row.arabic, row.landscape});
  }
  return out;
}

}  // namespace corvane
