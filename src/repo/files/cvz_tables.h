// The vocabulary of project files: which tables travel with a project (its
// own tables, the child tables that hang from them, the workspace-wide rows
// it refers to), which workspace table each file table is written into, and
// the order in which a file's tables are loaded so that a referenced row is
// always written before the rows that refer to it.
#pragma once

#include <array>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "app/module_keys.h"
#include "auth/session.h"
#include "domain/files/snapshot.h"
#include "repo/common/project_tables.h"
#include "util/result.h"
#include "util/sqlite.h"

namespace corvane {

// A table whose rows belong to the project through a parent row.
struct ChildTable {
  std::string_view table;
  std::string_view parent_column;
  std::string_view parent_table;
};

// Every parent is a project table or a child table earlier in the list.
inline constexpr std::array<ChildTable, 27> CHILD_TABLES = {{
    {"calendar_exceptions", "calendar_id", "calendars"},
    {"code_values", "type_id", "code_types"},
    {"boq_id_rules", "bill_id", "bills"},
    {"boq_item_codes", "item_id", "boq_items"},
    {"udf_values", "udf_id", "udfs"},
    {"baseline_items", "baseline_id", "baselines"},
    {"period_quantities", "period_id", "periods"},
    {"period_payments", "period_id", "periods"},
    {"issued_items", "period_id", "periods"},
    {"issued_bills", "period_id", "periods"},
    {"attendance", "staff_id", "staff"},
    {"variation_items", "variation_id", "variations"},
    {"eng_deliverables", "stage_id", "eng_stages"},
    {"subcontract_lines", "subcontract_id", "subcontracts"},
    {"sc_certificates", "subcontract_id", "subcontracts"},
    {"sc_certificate_quantities", "cert_id", "sc_certificates"},
    {"sc_payments", "subcontract_id", "subcontracts"},
    {"schedule_wbs", "schedule_id", "schedules"},
    {"schedule_activities", "schedule_id", "schedules"},
    {"schedule_relationships", "schedule_id", "schedules"},
    {"schedule_codes", "schedule_id", "schedules"},
    {"schedule_cost_months", "schedule_id", "schedules"},
    {"rate_analysis_lines", "analysis_id", "rate_analyses"},
    {"quote_lines", "package_id", "quote_packages"},
    {"quote_suppliers", "package_id", "quote_packages"},
    {"quote_prices", "line_id", "quote_lines"},
    {"qs_task_done", "task_id", "qs_tasks"},
}};

// Workspace-wide rows the project refers to. The two code keys exist only in
// files: they hold the code types without a project, and their values, that
// the project's item codes use.
inline constexpr std::array<std::string_view, 4> SHARED_TABLES = {
    "subcontractors",
    "notice_templates",
    "shared_code_types",
    "shared_code_values",
};

bool is_project_table(std::string_view name);
// The rows and bills a certificate was issued with: the record of the
// workspace that issued it, never overwritten from a file.
bool is_issued_table(std::string_view name);
bool is_shared_table(std::string_view name);
const ChildTable* find_child_table(std::string_view name);

// The workspace table a file table is written into.
std::string_view workspace_table_of(std::string_view file_table);

// The names of `tables` the format knows, in the map's (byte) order; others are ignored.
template <class V>
std::vector<std::string> known_cvz_tables(const std::map<std::string, V>& tables);

struct ForeignKey {
  std::string column;
  std::string table;
};
// The declared foreign keys of a workspace table, and for `projects` its
// contract baseline, which the schema cannot declare. None for an unknown table.
Result<std::vector<ForeignKey>> foreign_keys_of(Connection& conn, std::string_view table);

// `names` (each a file table name) ordered so that each follows the tables it
// refers to; tables that refer to each other in a cycle keep their given order.
Result<std::vector<std::string>> table_loading_order(Connection& conn, const std::vector<std::string>& names);

bool is_known_cvz_table(std::string_view name);

// The window whose read access shows the rows of a file table: a child table
// goes with its parent. Null for a table the format does not know.
std::optional<WindowKey> cvz_table_window(std::string_view name);

// A project file holds the whole project, so writing one needs read access to
// every window whose tables it carries rows of; "forbidden", naming the
// windows, otherwise.
Status require_cvz_readable(const Session& s, const CvzSnapshot& snap);
// The same check of the file tables that would carry rows.
Status require_cvz_tables_readable(const Session& s, const std::vector<std::string_view>& tables_with_rows);

// What a project file's records go into: an import, a merge, or a copy of a
// project within the workspace (no file: its refusals speak of the copy).
enum class CvzRoad { Import, Merge, Copy };

// Bringing a file in needs write access to every window whose records it
// writes (`tables_written`, file table names); "forbidden", naming the
// windows, otherwise. A copy needs read access to every window it carries,
// said in the copy's words.
Status require_cvz_tables_writable(const Session& s, CvzRoad road,
                                   const std::set<std::string, std::less<>>& tables_written);
Status require_copy_readable(const Session& s, const std::vector<std::string_view>& tables_with_rows);

// Whether the session may read the rows of a workspace or file table (a
// table no window shows is nobody's secret).
bool may_read_cvz_table(const Session& s, std::string_view table);

template <class V>
std::vector<std::string> known_cvz_tables(const std::map<std::string, V>& tables) {
  std::vector<std::string> out;
  for (const auto& [name, _] : tables)
    if (is_known_cvz_table(name)) out.push_back(name);
  return out;
}

}  // namespace corvane
