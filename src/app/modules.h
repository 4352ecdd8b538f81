// The module catalogue: the 8 stages of a contract's life and the 41 windows
// of the front end. The window table is the one list of module keys, so the
// module panel, role-access validation and the built-in roles' seeding can
// never disagree about which windows exist.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "util/record.h"

namespace corvane {

struct ModuleEntry {
  std::string_view key;
  std::string_view title;
  int32_t stage;
  std::string_view alias;
  bool needs_project;
};

inline constexpr std::array<std::string_view, 8> kStageTitles = {
    "Set up",          "Pre-contract",    "Contract & budget", "Measure progress",
    "Value & certify", "Change & claims", "Control & analyse", "Assist & admin",
};

// Catalogue order, grouped by stage; the front end shows windows in this order.
inline constexpr std::array<ModuleEntry, 41> kModules = {{
    {"projects", "Projects (EPS)", 1, "PROJ", false},
    {"project_from_documents", "Project from documents", 1, "NEWDOC", false},
    {"takeover", "Take over a running project", 1, "TAKEOVER", false},
    {"codes", "Codes, resources & baselines", 1, "CODES", true},
    {"tender", "Tender estimate & adjudication", 2, "TENDER", true},
    {"rate_analysis", "Rate analysis", 2, "RATE", true},
    {"quotations", "Quotation comparison", 2, "QUOTE", true},
    {"boq_pricing", "BOQ pricing & rate AI", 2, "PRICE", true},
    {"boq", "BOQ workspace", 3, "BOQ", true},
    {"bills", "Bills / CBS", 3, "BILLS", true},
    {"time_distribution", "Time distribution", 3, "TIMEDIST", true},
    {"cash_flow", "Cash flow (gross & net)", 3, "CASH", true},
    {"open_projects", "Open projects (consolidated)", 3, "CONSOL", false},
    {"measurement", "Measurement sheets & IRs", 4, "MEAS", true},
    {"attendance", "Manpower attendance (PMC)", 4, "ATT", true},
    {"expenses", "Expenses (actual cost)", 4, "EXP", true},
    {"valuation_basis", "Valuation basis & milestones", 5, "BASIS", true},
    {"ipc_calendar", "IPA / IPC calendar", 5, "IPCCAL", true},
    {"qs_calendar", "Project calendar & QS tasks", 5, "TASKS", true},
    {"payment_applications", "Payment applications", 5, "IPC", true},
    {"milestone_payments", "Milestone payment application", 5, "MILE", true},
    {"engineering_bill", "Engineering services bill", 5, "ENG", true},
    {"ps_sums", "PS, schedule works & cost plus", 5, "PSREC", true},
    {"payment_log", "Payment log & status", 5, "PAYLOG", true},
    {"subcontractors", "Subcontractors", 5, "SUB", true},
    {"variations", "Variations", 6, "VO", true},
    {"notices", "Contractual notices", 6, "NOTICE", true},
    {"registers", "Commercial registers", 6, "REG", true},
    {"dashboard", "Cost dashboard", 7, "DASH", false},
    {"cvr", "CVR \u2013 cost & value", 7, "CVR", true},
    {"health_check", "Health check & forensics", 7, "HEALTH", true},
    {"commercial_audit", "Commercial audit (AI)", 7, "AUDIT", true},
    {"curves", "Curves & earned value", 7, "EV", true},
    {"cost_report", "Cost report & CVR", 7, "COSTREP", true},
    {"thresholds", "Thresholds & issues", 7, "ISSUES", true},
    {"reports", "Reports", 7, "REPORTS", false},
    {"ask_ai", "Ask AI", 8, "AI", false},
    {"users", "Users & access profiles", 8, "USERS", false},
    {"role_checklist", "Role task checklist", 8, "CHECKLIST", false},
    {"user_guide", "User guide & workflow", 8, "GUIDE", false},
    {"schedule_import", "Schedule import (XER)", 8, "XER", true},
}};

// The module keys alone, in catalogue order: the keys of per-window access.
inline constexpr std::array<std::string_view, kModules.size()> kModuleKeys = [] {
  std::array<std::string_view, kModules.size()> keys{};
  for (std::size_t i = 0; i < kModules.size(); ++i) keys[i] = kModules[i].key;
  return keys;
}();

constexpr bool is_module_key(std::string_view key) {
  for (const auto& m : kModules)
    if (m.key == key) return true;
  return false;
}

#define STAGE_DEF_FIELDS(F) \
  F(int32_t, no, "no")      \
  F(std::string, title, "title")
CVZ_RECORD(StageDef, STAGE_DEF_FIELDS)

#define MODULE_DEF_FIELDS(F)      \
  F(std::string, key, "key")      \
  F(std::string, title, "title")  \
  F(int32_t, stage, "stage")      \
  F(std::string, alias, "alias")  \
  F(bool, available, "available") \
  F(bool, needs_project, "needsProject")
CVZ_RECORD(ModuleDef, MODULE_DEF_FIELDS)

#define MODULE_CATALOGUE_FIELDS(F)           \
  F(std::vector<StageDef>, stages, "stages") \
  F(std::vector<ModuleDef>, modules, "modules")
CVZ_RECORD(ModuleCatalogue, MODULE_CATALOGUE_FIELDS)

ModuleCatalogue module_catalogue();

}  // namespace corvane
