// The command table: every area's commands. The order is the order of the
// generated bindings.
#include "commands/command_table.h"

#include <cstdio>
#include <cstdlib>
#include <map>
#include <set>

#include "commands/areas.h"
#include "commands/command.h"

namespace corvane {

namespace {

std::vector<CommandSpec> build_table() {
  std::vector<CommandSpec> t;
  t.reserve(280);
  add_app_commands(t);
  add_app_workspace_commands(t);
  add_app_session_commands(t);
  add_admin_user_commands(t);
  add_admin_project_commands(t);
  add_boq_edit_commands(t);
  add_boq_structure_commands(t);
  add_boq_workbook_commands(t);
  add_code_commands(t);
  add_valuation_application_commands(t);
  add_valuation_quantity_commands(t);
  add_valuation_header_commands(t);
  add_valuation_lifecycle_commands(t);
  add_sum_commands(t);
  add_milestone_commands(t);
  add_subcontract_directory_commands(t);
  add_subcontract_commands(t);
  add_subcontract_line_commands(t);
  add_pricing_tender_commands(t);
  add_pricing_library_commands(t);
  add_variation_commands(t);
  add_schedule_import_commands(t);
  add_schedule_mapping_commands(t);
  add_documents_commands(t);
  add_assistant_particulars_commands(t);
  add_registers_commands(t);
  add_pricing_rate_analysis_commands(t);
  add_subcontract_certificate_commands(t);
  add_pricing_quote_commands(t);
  add_schedule_distribution_commands(t);
  add_measure_manpower_commands(t);
  add_measure_expense_commands(t);
  add_measure_measurement_commands(t);
  add_eng_commands(t);
  add_subcontract_application_commands(t);
  add_schedule_performance_commands(t);
  add_valuation_export_commands(t);
  add_notice_commands(t);
  add_control_commands(t);
  add_audit_run_commands(t);
  add_control_audit_output_commands(t);
  add_dashboard_input_commands(t);
  add_dashboard_commands(t);
  add_tasks_commands(t);
  add_report_commands(t);
  add_files_cvz_commands(t);
  add_import_commands(t);
  add_files_backup_commands(t);
  add_files_pack_commands(t);
  add_assistant_settings_commands(t);
  add_assistant_request_commands(t);
  add_files_demo_commands(t);
  for (CommandSpec& c : t) c.writes = c.gate == Gate::Session && !c.reads;
  return t;
}

}  // namespace

const std::vector<CommandSpec>& command_table() {
  static const std::vector<CommandSpec> table = build_table();
  return table;
}

const CommandSpec* find_command(std::string_view name) {
  static const std::map<std::string_view, const CommandSpec*> index = [] {
    std::map<std::string_view, const CommandSpec*> m;
    for (const auto& c : command_table()) {
      // A name twice is a programming error that the bindings would hide.
      if (!m.emplace(c.name, &c).second) {
        std::fprintf(stderr, "command %.*s is registered twice\n", static_cast<int>(c.name.size()), c.name.data());
        std::abort();
      }
    }
    return m;
  }();
  auto it = index.find(name);
  return it == index.end() ? nullptr : it->second;
}

namespace args_detail {

std::string rejection_prefix(std::string_view key, std::string_view command) {
  return "invalid args `" + std::string(key) + "` for command `" + std::string(command) + "`: ";
}

std::string args_interface(TsEmitter& e, const char* name, std::initializer_list<TsField> fields) {
  if (e.claim(name)) {
    // The fields' own types are declared before this one, as they are met.
    std::string decl = "export interface " + std::string(name) + " {\n";
    for (const auto& f : fields) decl += std::string("  ") + f.key + (f.optional ? "?: " : ": ") + f.ts(e) + ";\n";
    decl += "}\n";
    e.add(std::move(decl));
  }
  return name;
}

ArgSample args_sample(std::initializer_list<SampleField> fields) {
  record_texts::SampleWalk w;
  Json out = Json::object();
  for (const auto& f : fields) {
    const std::string_view key = f.key;
    if (!key.empty()) w.enter(std::string(key));
    f.sample(w, key, f.rule ? &*f.rule : nullptr, out[f.key]);
    if (!key.empty()) w.leave();
  }
  return {std::move(out), std::move(w.texts), std::move(w.numbers)};
}

}  // namespace args_detail

}  // namespace corvane
