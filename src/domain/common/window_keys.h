// The keys of the windows, in catalogue order, as an enumeration: the pure
// calculations name the window a figure opens with them, and app/module_keys.h
// builds the module catalogue and access control on the same keys.
#pragma once

#include "util/enum_codec.h"

namespace corvane {

// Pairs an enumerator for each window with the text that stands for it, as one list that the
// enumeration below is made from. The list is a macro that applies whatever V it is given to each
// pair, so name and text sit on one line and cannot drift apart in separate tables. The order of
// the lines carries meaning, being the catalogue's order, so a new window goes where the catalogue
// should show it. Each line but the last ends in a backslash; without it the macro stops there and
// the remaining entries fall outside it.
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
// Code names a window by its enumerator, as in WindowKey::BoqPricing, so a misspelt window fails
// to compile, while the text beside it, "boq_pricing", is the form for use outside the code.
// Changing a text changes the key for everything that holds the old one.
CVZ_ENUM(WindowKey, WINDOW_KEY_VALUES)

}  // namespace corvane
