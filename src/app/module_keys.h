// The keys of the 41 windows, in catalogue order. They name the windows of the
// front end and are the keys of access control: an access check takes a
// WindowKey, so a misspelt window cannot compile, and a key that arrives as
// text is read with enum_from_text<WindowKey>.
#pragma once

#include <array>
#include <string_view>

#include "util/enum_codec.h"

namespace corvane {

#define WINDOW_KEY_VALUES(V)                        \
  V(Projects, "projects")                           \
  V(ProjectFromDocuments, "project_from_documents") \
  V(Takeover, "takeover")                           \
  V(Codes, "codes")                                 \
  V(Tender, "tender")                               \
  V(RateAnalysis, "rate_analysis")                  \
  V(Quotations, "quotations")                       \
  V(BoqPricing, "boq_pricing")                      \
  V(Boq, "boq")                                     \
  V(Bills, "bills")                                 \
  V(TimeDistribution, "time_distribution")          \
  V(CashFlow, "cash_flow")                          \
  V(OpenProjects, "open_projects")                  \
  V(Measurement, "measurement")                     \
  V(Attendance, "attendance")                       \
  V(Expenses, "expenses")                           \
  V(ValuationBasis, "valuation_basis")              \
  V(IpcCalendar, "ipc_calendar")                    \
  V(QsCalendar, "qs_calendar")                      \
  V(PaymentApplications, "payment_applications")    \
  V(MilestonePayments, "milestone_payments")        \
  V(EngineeringBill, "engineering_bill")            \
  V(PsSums, "ps_sums")                              \
  V(PaymentLog, "payment_log")                      \
  V(Subcontractors, "subcontractors")               \
  V(Variations, "variations")                       \
  V(Notices, "notices")                             \
  V(Registers, "registers")                         \
  V(Dashboard, "dashboard")                         \
  V(Cvr, "cvr")                                     \
  V(HealthCheck, "health_check")                    \
  V(CommercialAudit, "commercial_audit")            \
  V(Curves, "curves")                               \
  V(CostReport, "cost_report")                      \
  V(Thresholds, "thresholds")                       \
  V(Reports, "reports")                             \
  V(AskAi, "ask_ai")                                \
  V(Users, "users")                                 \
  V(RoleChecklist, "role_checklist")                \
  V(UserGuide, "user_guide")                        \
  V(ScheduleImport, "schedule_import")
CVZ_ENUM(WindowKey, WINDOW_KEY_VALUES)

// The module keys as texts, in catalogue order: the keys of per-window access.
inline constexpr std::array<std::string_view, EnumTexts<WindowKey>::kCount> kModuleKeys = EnumTexts<WindowKey>::kTexts;

}  // namespace corvane
