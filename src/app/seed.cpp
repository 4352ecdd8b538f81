// Seeding step of the second migration: the built-in roles and their access
// per window, the workspace row and the root of the EPS tree.
#include "app/seed.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "app/module_keys.h"
#include "util/ulid.h"

namespace corvane {
namespace {

struct SystemRole {
  std::string_view key;
  std::string_view name;
  int32_t sort;
};

constexpr std::array<SystemRole, 7> kSystemRoles = {{
    {"admin", "Administrator (all modules)", 0},
    {"estimator", "Estimator (pre-contract)", 1},
    {"commercial", "Commercial / contracts manager", 2},
    {"payment", "Payment QS (interim payments)", 3},
    {"subcon", "Subcontract QS", 4},
    {"cost", "Cost controller", 5},
    {"site", "Site engineer (progress only)", 6},
}};

// Access of the system roles: one row per window in catalogue order, one
// letter per role in kSystemRoles order (admin, estimator, commercial,
// payment, subcon, cost, site): w = write, r = read, - = no access, for
// which no row is written.
struct ModuleAccess {
  WindowKey module;
  std::string_view access;
};

constexpr std::array<ModuleAccess, EnumTexts<WindowKey>::kCount> kSystemRoleAccess = {{
    {WindowKey::Projects, "wwwrrrr"},
    {WindowKey::ProjectFromDocuments, "www----"},
    {WindowKey::Takeover, "www----"},
    {WindowKey::Codes, "www----"},
    {WindowKey::Tender, "www----"},
    {WindowKey::RateAnalysis, "www----"},
    {WindowKey::Quotations, "www----"},
    {WindowKey::BoqPricing, "www----"},
    {WindowKey::Boq, "wwww-w-"},
    {WindowKey::Bills, "wwww---"},
    {WindowKey::TimeDistribution, "w-w----"},
    {WindowKey::CashFlow, "w-w----"},
    {WindowKey::OpenProjects, "w-w----"},
    {WindowKey::Measurement, "w-www-w"},
    {WindowKey::Attendance, "w-ww--w"},
    {WindowKey::Expenses, "w-ww-ww"},
    {WindowKey::ValuationBasis, "w-ww---"},
    {WindowKey::IpcCalendar, "w-ww---"},
    {WindowKey::QsCalendar, "w-ww---"},
    {WindowKey::PaymentApplications, "w-wwrr-"},
    {WindowKey::MilestonePayments, "w-ww---"},
    {WindowKey::EngineeringBill, "w-ww---"},
    {WindowKey::PsSums, "w-ww---"},
    {WindowKey::PaymentLog, "w-ww---"},
    {WindowKey::Subcontractors, "w-www--"},
    {WindowKey::Variations, "w-ww---"},
    {WindowKey::Notices, "w-w----"},
    {WindowKey::Registers, "w-w----"},
    {WindowKey::Dashboard, "w-ww-w-"},
    {WindowKey::Cvr, "w-w--w-"},
    {WindowKey::HealthCheck, "w-w----"},
    {WindowKey::CommercialAudit, "w-w----"},
    {WindowKey::Curves, "w-w--w-"},
    {WindowKey::CostReport, "w-w--w-"},
    {WindowKey::Thresholds, "w-w--w-"},
    {WindowKey::Reports, "wwwww--"},
    {WindowKey::AskAi, "www----"},
    {WindowKey::Users, "w------"},
    {WindowKey::RoleChecklist, "wrwrrrr"},
    {WindowKey::UserGuide, "wrwrrrr"},
    {WindowKey::ScheduleImport, "w-w----"},
}};

// The access table must follow the catalogue key for key, so a window added
// to one and not the other fails the build.
constexpr bool access_table_follows_catalogue() {
  for (std::size_t i = 0; i < kSystemRoleAccess.size(); ++i) {
    if (kSystemRoleAccess[i].module != EnumTexts<WindowKey>::kValues[i]) return false;
    if (kSystemRoleAccess[i].access.size() != kSystemRoles.size()) return false;
    for (char c : kSystemRoleAccess[i].access) {
      if (c != 'w' && c != 'r' && c != '-') return false;
    }
  }
  return true;
}
static_assert(access_table_follows_catalogue(), "system role access must list every module key in catalogue order");

constexpr const char* access_text(char level) { return level == 'w' ? "write" : "read"; }

}  // namespace

Status seed_workspace(Connection& conn, const std::string& now) {
  for (std::size_t r = 0; r < kSystemRoles.size(); ++r) {
    const SystemRole& role = kSystemRoles[r];
    CVZ_TRY_STATUS(conn.execute("INSERT INTO roles (key, name, is_system, sort) VALUES (?1, ?2, 1, ?3)", role.key,
                                role.name, role.sort));
    const int64_t role_id = conn.last_insert_rowid();
    for (const ModuleAccess& row : kSystemRoleAccess) {
      const char level = row.access[r];
      if (level == '-') continue;
      CVZ_TRY_STATUS(conn.execute("INSERT INTO role_modules (role_id, module, access) VALUES (?1, ?2, ?3)", role_id,
                                  enum_text(row.module), access_text(level)));
    }
  }

  // Country and currency keep their column defaults until the user's choices
  // overwrite them when the workspace is created.
  CVZ_TRY_STATUS(
      conn.execute("INSERT INTO workspace (id, uuid, name, created_at, updated_at) VALUES (1, ?1, ?2, ?3, ?3)",
                   new_ulid(), "Workspace", now));

  CVZ_TRY_STATUS(
      conn.execute("INSERT INTO eps_nodes (uuid, parent_id, name, sort, created_at, updated_at) "
                   "VALUES (?1, NULL, ?2, 0, ?3, ?3)",
                   new_ulid(), "Enterprise", now));
  return {};
}

}  // namespace corvane
