// The table lists of project files and the loading order of a file's tables.
#include "repo/files/cvz_tables.h"

#include <algorithm>
#include <set>

#include "repo/common/rows.h"

namespace corvane {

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

std::string_view workspace_table_of(std::string_view file_table) {
  if (file_table == "shared_code_types") return "code_types";
  if (file_table == "shared_code_values") return "code_values";
  return file_table;
}

Result<std::vector<ForeignKey>> foreign_keys_of(Connection& conn, std::string_view table) {
  std::vector<ForeignKey> out;
  CVZ_TRY_ASSIGN(Statement st, conn.prepare("PRAGMA foreign_key_list(" + std::string(table) + ")"));
  // Columns: id, seq, table, from, to, on_update, on_delete, match.
  CVZ_TRY_STATUS(for_each_row(st, [&] { out.push_back({st.text(3), st.text(2)}); }));
  if (table == "projects") out.push_back({"baseline_id", "baselines"});
  return out;
}

Result<std::vector<std::string>> table_loading_order(Connection& conn, const std::vector<std::string>& names) {
  std::set<std::string, std::less<>> present;
  for (const auto& n : names) present.emplace(workspace_table_of(n));

  std::vector<std::vector<std::string>> deps(names.size());
  for (size_t i = 0; i < names.size(); ++i) {
    const std::string_view own = workspace_table_of(names[i]);
    CVZ_TRY_ASSIGN(const auto keys, foreign_keys_of(conn, own));
    for (const auto& k : keys)
      if (k.table != own && present.count(k.table) != 0) deps[i].push_back(k.table);
  }

  std::vector<std::string> order;
  // File names and their workspace tables: placing shared_code_types satisfies
  // a reference to code_types. A name is skipped only once it is placed itself,
  // so a file carrying both code tables loads both.
  std::set<std::string, std::less<>> placed;
  std::vector<bool> done(names.size(), false);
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
