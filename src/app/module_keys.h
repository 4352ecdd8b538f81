// The keys of the 41 windows, in catalogue order. They name the windows of the
// front end and are the keys of access control, so roles and sessions hold
// their access per key from this list.
#pragma once

#include <array>
#include <string_view>

namespace corvane {

inline constexpr std::array<std::string_view, 41> kModuleKeys = {
    // Set up
    "projects",
    "project_from_documents",
    "takeover",
    "codes",
    // Pre-contract
    "tender",
    "rate_analysis",
    "quotations",
    "boq_pricing",
    // Contract & budget
    "boq",
    "bills",
    "time_distribution",
    "cash_flow",
    "open_projects",
    // Measure progress
    "measurement",
    "attendance",
    "expenses",
    // Value & certify
    "valuation_basis",
    "ipc_calendar",
    "qs_calendar",
    "payment_applications",
    "milestone_payments",
    "engineering_bill",
    "ps_sums",
    "payment_log",
    "subcontractors",
    // Change & claims
    "variations",
    "notices",
    "registers",
    // Control & analyse
    "dashboard",
    "cvr",
    "health_check",
    "commercial_audit",
    "curves",
    "cost_report",
    "thresholds",
    "reports",
    // Assist & admin
    "ask_ai",
    "users",
    "role_checklist",
    "user_guide",
    "schedule_import",
};

}  // namespace corvane
