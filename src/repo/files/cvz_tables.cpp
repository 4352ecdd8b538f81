// The table lists of project files and the loading order of a file's tables.
#include "repo/files/cvz_tables.h"

#include <algorithm>
#include <set>

#include "app/modules.h"
#include "repo/common/rows.h"
#include "util/error.h"

namespace corvane {

// Answers which kind a file table is, which window guards it and in what order tables load. The
// permission checks share one path: a table name is taken up to its topmost parent, mapped to a
// window and compared with the session's level, and the windows that fall short are named in the
// refusal. The loading order is worked out from foreign keys read from the database, after file
// names are turned into workspace names.
bool is_project_table(std::string_view name) {
  return std::find(PROJECT_TABLES.begin(), PROJECT_TABLES.end(), name) != PROJECT_TABLES.end();
}

bool is_issued_table(std::string_view name) { return name == "issued_items" || name == "issued_bills"; }

bool is_shared_table(std::string_view name) {
  return std::find(SHARED_TABLES.begin(), SHARED_TABLES.end(), name) != SHARED_TABLES.end();
}

const ChildTable* find_child_table(std::string_view name) {
  for (const auto& c : CHILD_TABLES)
    if (c.table == name) return &c;
  return nullptr;
}

bool is_known_cvz_table(std::string_view name) {
  return is_project_table(name) || is_shared_table(name) || find_child_table(name) != nullptr;
}

namespace {

using Wk = WindowKey;

// The project and shared tables by the window that shows their rows; child
// tables take their parent's.
struct TableWindow {
  std::string_view table;
  WindowKey window;
};
// A project or shared table added to the format needs a line here, since the checks below pass
// over a table without a window. Child tables need none.
constexpr TableWindow kTableWindows[] = {
    {"project_settings", Wk::Projects},
    {"contracts", Wk::Projects},
    {"currencies", Wk::Projects},
    {"calendars", Wk::Projects},
    {"financial_periods", Wk::Projects},
    {"contract_data", Wk::Projects},
    {"import_reports", Wk::Projects},
    {"resources", Wk::Codes},
    {"code_types", Wk::Codes},
    {"udfs", Wk::Codes},
    {"baselines", Wk::Codes},
    {"shared_code_types", Wk::Codes},
    {"shared_code_values", Wk::Codes},
    {"bills", Wk::Boq},
    {"boq_items", Wk::Boq},
    {"cost_categories", Wk::Expenses},
    {"expenses", Wk::Expenses},
    {"periods", Wk::PaymentApplications},
    {"inspection_requests", Wk::Measurement},
    {"measurement_sheets", Wk::Measurement},
    {"positions", Wk::Attendance},
    {"staff", Wk::Attendance},
    {"variations", Wk::Variations},
    {"ps_instructions", Wk::PsSums},
    {"milestones", Wk::MilestonePayments},
    {"eng_settings", Wk::EngineeringBill},
    {"eng_stages", Wk::EngineeringBill},
    {"eng_references", Wk::EngineeringBill},
    {"subcontracts", Wk::Subcontractors},
    {"subcontractors", Wk::Subcontractors},
    {"schedules", Wk::ScheduleImport},
    {"schedule_mapping", Wk::ScheduleImport},
    {"time_distribution", Wk::TimeDistribution},
    {"period_performance", Wk::Curves},
    {"register_rows", Wk::Registers},
    {"register_settings", Wk::Registers},
    {"notices", Wk::Notices},
    {"notice_templates", Wk::Notices},
    {"tenders", Wk::Tender},
    {"tender_markups", Wk::Tender},
    {"rate_analyses", Wk::RateAnalysis},
    {"quote_packages", Wk::Quotations},
    {"qs_tasks", Wk::QsCalendar},
    {"dash_early_warnings", Wk::Dashboard},
    {"dash_anticipated_variations", Wk::Dashboard},
    {"dash_concerns", Wk::Dashboard},
    {"dash_remarks", Wk::Dashboard},
    {"dash_other_info", Wk::Dashboard},
};

}  // namespace

std::optional<WindowKey> cvz_table_window(std::string_view name) {
  // quote_prices leads to quote_lines and then to quote_packages, which is not a child, and so
  // gets the Quotations window. The climb ends because a parent is a project table or stands
  // earlier in CHILD_TABLES.
  for (const ChildTable* child = find_child_table(name); child; child = find_child_table(name))
    name = child->parent_table;
  for (const auto& t : kTableWindows)
    if (t.table == name) return t.window;
  return std::nullopt;
}

Status require_cvz_readable(const Session& s, const CvzSnapshot& snap) {
  std::vector<std::string_view> with_rows;
  // Tables without rows are left out, so an empty table asks for no access to its window.
  for (const auto& [name, table] : snap.tables)
    if (!table.rows.empty()) with_rows.push_back(name);
  return require_cvz_tables_readable(s, with_rows);
}

namespace {

// The windows of `tables` whose level in the session is below `level`, by title in catalogue order.
std::string windows_below(const Session& s, Access level, const std::vector<std::string_view>& tables) {
  // A set, so that tenders and tender_markups together name their window once, and the windows
  // come out in the order of their enum values.
  std::set<WindowKey> missing;
  for (const std::string_view name : tables) {
    const std::optional<WindowKey> window = cvz_table_window(name);
    if (!window) continue;
    const auto it = s.modules.find(std::string(enum_text(*window)));
    // A window missing from the session falls short of whatever `level` is asked; one held with
    // Read falls short when `level` is Write.
    if (it == s.modules.end() || it->second < level) missing.insert(*window);
  }
  std::string titles;
  for (const WindowKey w : missing) {
    if (!titles.empty()) titles += ", ";
    // The enum value serves as the index into kModules, so the two must keep the same order.
    titles += kModules[static_cast<std::size_t>(w)].title;
  }
  return titles;
}

}  // namespace

Status require_cvz_tables_readable(const Session& s, const std::vector<std::string_view>& tables_with_rows) {
  const std::string titles = windows_below(s, Access::Read, tables_with_rows);
  if (titles.empty()) return {};
  return CommandError::forbidden("The project file would hold records you may not read: " + titles +
                                 ". Writing it needs read access to each of them.");
}

Status require_copy_readable(const Session& s, const std::vector<std::string_view>& tables_with_rows) {
  const std::string titles = windows_below(s, Access::Read, tables_with_rows);
  if (titles.empty()) return {};
  return CommandError::forbidden("The copy would hold records you may not read: " + titles +
                                 ". Copying the project needs read access to each of them.");
}

Status require_cvz_tables_writable(const Session& s, CvzRoad road,
                                   const std::set<std::string, std::less<>>& tables_written) {
  const std::vector<std::string_view> tables(tables_written.begin(), tables_written.end());
  const std::string titles = windows_below(s, Access::Write, tables);
  if (titles.empty()) return {};
  switch (road) {
    case CvzRoad::Import:
      return CommandError::forbidden("The project file holds records you may not write: " + titles +
                                     ". Importing it needs write access to each of them.");
    case CvzRoad::Merge:
      return CommandError::forbidden("The project file would change records you may not write: " + titles +
                                     ". Merging it needs write access to each of them.");
    // Copy takes the return after the switch, so a road added to the enum without a case would be
    // refused in the copy's words.
    case CvzRoad::Copy: break;
  }
  return CommandError::forbidden("The copy would hold records you may not write: " + titles +
                                 ". Copying the project needs write access to each of them.");
}

bool may_read_cvz_table(const Session& s, std::string_view table) {
  // An empty list of titles means yes, which is also the answer for a table without a window.
  return windows_below(s, Access::Read, {table}).empty();
}

// Two file names can lead to one workspace table: code_types and shared_code_types both give
// code_types. The file name therefore cannot be recovered from the result.
std::string_view workspace_table_of(std::string_view file_table) {
  if (file_table == "shared_code_types") return "code_types";
  if (file_table == "shared_code_values") return "code_values";
  return file_table;
}

Result<std::vector<ForeignKey>> foreign_keys_of(Connection& conn, std::string_view table) {
  std::vector<ForeignKey> out;
  // A key of several columns gives one entry per column, and a table's reference to itself is
  // included; table_loading_order drops the latter.
  CVZ_TRY_ASSIGN(Statement st, conn.prepare("PRAGMA foreign_key_list(" + std::string(table) + ")"));
  // Columns: id, seq, table, from, to, on_update, on_delete, match.
  CVZ_TRY_STATUS(for_each_row(st, [&] { out.push_back({st.text(3), st.text(2)}); }));
  if (table == "projects") out.push_back({"baseline_id", "baselines"});
  return out;
}

Result<std::vector<std::string>> table_loading_order(Connection& conn, const std::vector<std::string>& names) {
  std::set<std::string, std::less<>> present;
  // Holds workspace names, because foreign keys speak of those. A reference to a table that is not
  // being loaded is left out of the dependencies, as waiting for it would never end.
  for (const auto& n : names) present.emplace(workspace_table_of(n));

  std::vector<std::vector<std::string>> deps(names.size());
  for (size_t i = 0; i < names.size(); ++i) {
    const std::string_view own = workspace_table_of(names[i]);
    CVZ_TRY_ASSIGN(const auto keys, foreign_keys_of(conn, own));
    // A table that refers to itself must not wait for itself, or it would be taken for a cycle.
    for (const auto& k : keys)
      if (k.table != own && present.count(k.table) != 0) deps[i].push_back(k.table);
  }

  std::vector<std::string> order;
  // File names and their workspace tables: placing shared_code_types satisfies
  // a reference to code_types. A name is skipped only once it is placed itself,
  // so a file carrying both code tables loads both.
  std::set<std::string, std::less<>> placed;
  std::vector<bool> done(names.size(), false);
  // Of two tables, one listed before the table it refers to waits for the second pass; listed
  // after it, it is placed in the same pass, because `placed` grows while the pass runs.
  while (order.size() < names.size()) {
    bool progress = false;
    for (size_t i = 0; i < names.size(); ++i) {
      if (done[i]) continue;
      const bool ready =
          std::all_of(deps[i].begin(), deps[i].end(), [&](const std::string& d) { return placed.count(d) != 0; });
      if (!ready) continue;
      order.push_back(names[i]);
      done[i] = true;
      placed.insert(names[i]);
      placed.emplace(workspace_table_of(names[i]));
      progress = true;
    }
    // Tables that merely refer to a member of a cycle are stuck behind it and so land here too.
    if (!progress) {
      // A cycle: the rest follow in their given order.
      for (size_t i = 0; i < names.size(); ++i)
        if (!done[i]) order.push_back(names[i]);
      break;
    }
  }
  return order;
}

}  // namespace corvane
