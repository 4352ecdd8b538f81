// Where each area hands its command bodies to the table.
#pragma once

#include <vector>

#include "commands/command_table.h"

namespace corvane {

void install_bodies(std::vector<CommandSpec>& table);

// Each area's bodies, installed by name.
void install_session_bodies(std::vector<CommandSpec>& table);
void install_workspace_bodies(std::vector<CommandSpec>& table);
void install_app_bodies(std::vector<CommandSpec>& table);
void install_user_bodies(std::vector<CommandSpec>& table);
void install_boq_bodies(std::vector<CommandSpec>& table);
void install_boq_structure_bodies(std::vector<CommandSpec>& table);
void install_project_bodies(std::vector<CommandSpec>& table);
void install_valuation_bodies(std::vector<CommandSpec>& table);
void install_code_bodies(std::vector<CommandSpec>& table);
void install_period_edit_bodies(std::vector<CommandSpec>& table);
void install_period_lifecycle_bodies(std::vector<CommandSpec>& table);
void install_period_header_bodies(std::vector<CommandSpec>& table);
void install_boq_workbook_bodies(std::vector<CommandSpec>& table);

// A body's answer from a repository result: the value's JSON, or null for a
// status, or the error unchanged.
inline Result<Json> null_or(const Status& st) {
  if (!st.ok()) return st.error();
  return Json(nullptr);
}
template <class T>
Result<Json> json_or(Result<T> r) {
  if (!r.ok()) return std::move(r).error();
  return to_json_moved(std::move(r).value());
}

// Sets the body of a named row; an unknown name is a programming error.
void set_body(std::vector<CommandSpec>& table, std::string_view name, CommandBody body);

}  // namespace corvane
