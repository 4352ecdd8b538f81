/*
 * Fills in the bodies of commands already in the table, finding each row by its name; the rows
 * must therefore be added before install_bodies() runs, and an unknown name stops the program.
 */
#include "commands/bodies.h"

#include <cstdio>
#include <cstdlib>

namespace corvane {

void set_body(std::vector<CommandSpec>& table, std::string_view name, CommandBody body) {
  for (auto& c : table) {
    if (c.name == name) {
      c.body = body;
      return;
    }
  }
  // The precision bounds the print because a string_view need not end in a NUL.
  std::fprintf(stderr, "no command named %.*s\n", static_cast<int>(name.size()), name.data());
  std::abort();
}

void install_bodies(std::vector<CommandSpec>& table) {
  install_session_bodies(table);
  install_workspace_bodies(table);
  install_app_bodies(table);
  install_user_bodies(table);
  install_boq_bodies(table);
  install_boq_structure_bodies(table);
  install_project_bodies(table);
  install_valuation_bodies(table);
  install_code_bodies(table);
  install_period_edit_bodies(table);
  install_period_lifecycle_bodies(table);
  install_period_header_bodies(table);
  install_boq_workbook_bodies(table);
}

}  // namespace corvane
