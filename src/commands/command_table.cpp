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

// Each call appends its area's rows to the same vector, so the order of the calls decides the
// order of the rows.
std::vector<CommandSpec> build_table() {
  std::vector<CommandSpec> t;
  // Only spares reallocations while the rows are added; a longer table still grows as usual.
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
  // Runs after the last area, as a row added later would keep writes false. A session row without
  // reading(), such as set_thresholds, gets true; get_thresholds gets false, and so does a row
  // with another gate.
  for (CommandSpec& c : t) c.writes = c.gate == Gate::Session && !c.reads;
  return t;
}

}  // namespace

// Built on the first call and constant from then on, so pointers to its rows stay valid until the
// program ends.
const std::vector<CommandSpec>& command_table() {
  static const std::vector<CommandSpec> table = build_table();
  return table;
}

// The index is made once, on the first lookup. Its keys and pointers refer into the static table
// and copy no row. An unknown name answers null, which the caller has to check.
const CommandSpec* find_command(std::string_view name) {
  static const std::map<std::string_view, const CommandSpec*> index = [] {
    std::map<std::string_view, const CommandSpec*> m;
    for (const auto& c : command_table()) {
      // A name twice is a programming error that the bindings would hide.
      if (!m.emplace(c.name, &c).second) {
        // A string_view need not end in a null byte, so its length goes along as the precision,
        // which printf takes as an int.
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

// Has three outcomes: a present key sets value, an absent optional key leaves it null without a
// rejection, and an absent required key is rejected. In the second case read_arg returns early and
// the field keeps its default. A key holding JSON null counts as present and goes on to the
// field's codec.
std::optional<std::string> find_arg(std::string_view command, const JsonIn& obj, std::string_view key, bool optional,
                                    const JsonIn*& value) {
  auto it = obj.find(std::string(key));
  if (it == obj.end()) {
    value = nullptr;
    if (optional) return std::nullopt;
    return rejection_prefix(key, command) + "command " + std::string(command) + " missing required key " +
           std::string(key);
  }
  value = &*it;
  return std::nullopt;
}

std::string arg_rejection(std::string_view key, std::string_view command, const std::string& problem) {
  return rejection_prefix(key, command) + problem;
}

std::string null_ts(TsEmitter&) { return "null"; }

// fields and addresses run in parallel, so entry i of both must mean the same member. CVZ_ARGS
// ends both lists with an empty entry and leaves it out of count. After a rejection the earlier
// fields are already filled, so the record must not be used.
std::optional<std::string> read_arg_fields(std::string_view command, const JsonIn& obj, const ArgReader* fields,
                                           void* const* addresses, size_t count) {
  for (size_t i = 0; i < count; ++i) {
    if (auto e = fields[i].read(command, obj, fields[i].key, addresses[i])) return e;
  }
  return std::nullopt;
}

const JsonIn* args_object(std::string_view command, const JsonIn& args, const char* first_key,
                          std::optional<std::string>& rejection) {
  // Static because its address is returned and read after this function ends.
  static const JsonIn empty = JsonIn::object();
  if (args.is_object()) return &args;
  // For a null argument, a required key is then reported as missing by find_arg. A record without
  // fields accepts a value of any type, even an array.
  if (args.is_null() || !first_key) return &empty;
  // An array sent to get_cvr is rejected under projectId, the first key of its record.
  rejection = rejection_prefix(first_key, command) + "invalid type: " + json_type_name(args) + ", expected a map";
  return nullptr;
}

ArgSample args_sample(const SampleField* fields, size_t count) {
  record_texts::SampleWalk w;
  Json out = Json::object();
  for (size_t i = 0; i < count; ++i) {
    const SampleField& f = fields[i];
    const std::string_view key = f.key;
    if (!key.empty()) w.enter(std::string(key));
    // out[f.key] creates the member that the sampler fills. A field without a kind passes a null
    // rule. The walk is between enter and leave here, so what it notes lies under this key.
    f.sample(w, key, f.rule ? &*f.rule : nullptr, out[f.key]);
    if (!key.empty()) w.leave();
  }
  return {std::move(out), std::move(w.texts), std::move(w.numbers)};
}

}  // namespace args_detail

}  // namespace corvane
