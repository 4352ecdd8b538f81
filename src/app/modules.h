// The module catalogue: the 8 stages of a contract's life and the 41 windows
// of the front end. The window table follows WindowKey key for key, so the
// module panel, role-access validation and the built-in roles' seeding can
// never disagree about which windows exist.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "app/module_keys.h"
#include "util/record.h"

namespace corvane {

// One row of the constant window table. The rows below fill it by position, so the order of these
// fields matters: title and alias have the same type, and exchanging them here would still compile
// while swapping the texts of every window. The views point at string literals, which live as long
// as the program; module_catalogue copies them into strings for its records.
struct ModuleEntry {
  WindowKey key;
  std::string_view title;
  // Counts from 1, so stage 3 means kStageTitles[2], "Contract & budget". A check in modules.cpp
  // refuses numbers outside the title list and rows whose stage is lower than the one before.
  int32_t stage;
  // Passed on unchanged to the catalogue. The compile-time checks cover keys and stages only, so a
  // repeated alias would still compile.
  std::string_view alias;
  // Only handed on to the front end, as "needsProject". It is set per window and does not follow
  // from the stage: in stage 8 only ScheduleImport has it.
  bool needs_project;
};

// The position of a title is its stage number less one. Inserting a title in the middle therefore
// renumbers the stages after it, and the rows of kModules must be renumbered with it; the checks
// cannot notice a row that still names a valid but different stage.
inline constexpr std::array<std::string_view, 8> kStageTitles = {
    "Set up",          "Pre-contract",    "Contract & budget", "Measure progress",
    "Value & certify", "Change & claims", "Control & analyse", "Assist & admin",
};

// Catalogue order, grouped by stage; the front end shows windows in this order.
inline constexpr std::array<ModuleEntry, 41> kModules = {{
    {WindowKey::Projects, "Projects (EPS)", 1, "PROJ", false},
    {WindowKey::ProjectFromDocuments, "Project from documents", 1, "NEWDOC", false},
    {WindowKey::Takeover, "Take over a running project", 1, "TAKEOVER", false},
    {WindowKey::Codes, "Codes, resources & baselines", 1, "CODES", true},
    {WindowKey::Tender, "Tender estimate & adjudication", 2, "TENDER", true},
    {WindowKey::RateAnalysis, "Rate analysis", 2, "RATE", true},
    {WindowKey::Quotations, "Quotation comparison", 2, "QUOTE", true},
    {WindowKey::BoqPricing, "BOQ pricing & rate AI", 2, "PRICE", true},
    {WindowKey::Boq, "BOQ workspace", 3, "BOQ", true},
    {WindowKey::Bills, "Bills / CBS", 3, "BILLS", true},
    {WindowKey::TimeDistribution, "Time distribution", 3, "TIMEDIST", true},
    {WindowKey::CashFlow, "Cash flow (gross & net)", 3, "CASH", true},
    {WindowKey::OpenProjects, "Open projects (consolidated)", 3, "CONSOL", false},
    {WindowKey::Measurement, "Measurement sheets & IRs", 4, "MEAS", true},
    {WindowKey::Attendance, "Manpower attendance (PMC)", 4, "ATT", true},
    {WindowKey::Expenses, "Expenses (actual cost)", 4, "EXP", true},
    {WindowKey::ValuationBasis, "Valuation basis & milestones", 5, "BASIS", true},
    {WindowKey::IpcCalendar, "IPA / IPC calendar", 5, "IPCCAL", true},
    {WindowKey::QsCalendar, "Project calendar & QS tasks", 5, "TASKS", true},
    {WindowKey::PaymentApplications, "Payment applications", 5, "IPC", true},
    {WindowKey::MilestonePayments, "Milestone payment application", 5, "MILE", true},
    {WindowKey::EngineeringBill, "Engineering services bill", 5, "ENG", true},
    {WindowKey::PsSums, "PS, schedule works & cost plus", 5, "PSREC", true},
    {WindowKey::PaymentLog, "Payment log & status", 5, "PAYLOG", true},
    {WindowKey::Subcontractors, "Subcontractors", 5, "SUB", true},
    {WindowKey::Variations, "Variations", 6, "VO", true},
    {WindowKey::Notices, "Contractual notices", 6, "NOTICE", true},
    {WindowKey::Registers, "Commercial registers", 6, "REG", true},
    {WindowKey::Dashboard, "Cost dashboard", 7, "DASH", false},
    {WindowKey::Cvr, "CVR \u2013 cost & value", 7, "CVR", true},
    {WindowKey::HealthCheck, "Health check & forensics", 7, "HEALTH", true},
    {WindowKey::CommercialAudit, "Commercial audit (AI)", 7, "AUDIT", true},
    {WindowKey::Curves, "Curves & earned value", 7, "EV", true},
    {WindowKey::CostReport, "Cost report & CVR", 7, "COSTREP", true},
    {WindowKey::Thresholds, "Thresholds & issues", 7, "ISSUES", true},
    {WindowKey::Reports, "Reports", 7, "REPORTS", false},
    {WindowKey::AskAi, "Ask AI", 8, "AI", false},
    {WindowKey::Users, "Users & access profiles", 8, "USERS", false},
    {WindowKey::RoleChecklist, "Role task checklist", 8, "CHECKLIST", false},
    {WindowKey::UserGuide, "User guide & workflow", 8, "GUIDE", false},
    {WindowKey::ScheduleImport, "Schedule import (XER)", 8, "XER", true},
}};

// The table is in WindowKey order, which is catalogue order.
constexpr bool modules_follow_window_keys() {
  // Compares position by position, so two exchanged rows fail even though every key is present.
  for (std::size_t i = 0; i < kModules.size(); ++i)
    if (kModules[i].key != EnumTexts<WindowKey>::kValues[i]) return false;
  // Catches a key added at the end of WindowKey without a row: with 42 keys and 41 rows the loop
  // finds every row matching, and only the sizes differ.
  return kModules.size() == EnumTexts<WindowKey>::kCount;
}
// Being in the header, this stops the build of each source that includes it. A new window needs
// its key, a row at the same position and a larger array size together.
static_assert(modules_follow_window_keys(), "the window table must list every WindowKey in order");

// `no` is the number that ModuleDef's `stage` refers to, counted from 1, so a reader of the
// catalogue can match windows to stages without relying on list positions.
#define STAGE_DEF_FIELDS(F) \
  F(int32_t, no, "no")      \
  F(std::string, title, "title")
CVZ_RECORD(StageDef, STAGE_DEF_FIELDS)

// The key is typed as text for the front end, whose code also builds these
// records from plain texts.
#define MODULE_DEF_FIELDS(F)      \
  F(WindowKey, key, "key")        \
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
