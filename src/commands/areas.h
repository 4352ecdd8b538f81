// Each area's commands, added to the table by command_table(). A new area
// declares its adder here and calls it from build_table().
#pragma once

#include <vector>

#include "commands/command_table.h"

namespace corvane {

// An adder gets the shared table by reference and appends its rows; it returns nothing, so it has
// no way to report a failure to its caller. The BoQ and assistant adders make one push_back per
// command and never look at the rows already there. Names must therefore be unique across all
// areas: set_body() stops at the first row with a given name, so a second row of the same name
// would never get its body that way.
void add_app_commands(std::vector<CommandSpec>& t);
void add_app_workspace_commands(std::vector<CommandSpec>& t);
void add_app_session_commands(std::vector<CommandSpec>& t);
void add_admin_user_commands(std::vector<CommandSpec>& t);
void add_admin_project_commands(std::vector<CommandSpec>& t);
// The edit commands load the view, change cells and undo, and their changes answer with a patch.
// The structure commands below add, move, import and delete, and nearly all of those answer with a
// whole view.
void add_boq_edit_commands(std::vector<CommandSpec>& t);
void add_boq_structure_commands(std::vector<CommandSpec>& t);
void add_boq_workbook_commands(std::vector<CommandSpec>& t);
void add_code_commands(std::vector<CommandSpec>& t);
void add_valuation_application_commands(std::vector<CommandSpec>& t);
void add_valuation_quantity_commands(std::vector<CommandSpec>& t);
void add_valuation_header_commands(std::vector<CommandSpec>& t);
void add_valuation_lifecycle_commands(std::vector<CommandSpec>& t);
void add_sum_commands(std::vector<CommandSpec>& t);
void add_milestone_commands(std::vector<CommandSpec>& t);
void add_subcontract_directory_commands(std::vector<CommandSpec>& t);
void add_subcontract_commands(std::vector<CommandSpec>& t);
void add_subcontract_line_commands(std::vector<CommandSpec>& t);
void add_pricing_tender_commands(std::vector<CommandSpec>& t);
void add_pricing_library_commands(std::vector<CommandSpec>& t);
void add_variation_commands(std::vector<CommandSpec>& t);
void add_measure_manpower_commands(std::vector<CommandSpec>& t);
void add_measure_expense_commands(std::vector<CommandSpec>& t);
void add_measure_measurement_commands(std::vector<CommandSpec>& t);
void add_schedule_import_commands(std::vector<CommandSpec>& t);
void add_schedule_mapping_commands(std::vector<CommandSpec>& t);
void add_documents_commands(std::vector<CommandSpec>& t);
// The assistant's commands are split by what they touch. This adder's one command writes accepted
// particulars to a project, the settings adder's commands keep the user's own settings and
// consent, and the request adder's commands send prompts and write nothing.
void add_assistant_particulars_commands(std::vector<CommandSpec>& t);
void add_registers_commands(std::vector<CommandSpec>& t);
void add_pricing_rate_analysis_commands(std::vector<CommandSpec>& t);
void add_subcontract_certificate_commands(std::vector<CommandSpec>& t);
void add_pricing_quote_commands(std::vector<CommandSpec>& t);
void add_schedule_distribution_commands(std::vector<CommandSpec>& t);
void add_eng_commands(std::vector<CommandSpec>& t);
void add_subcontract_application_commands(std::vector<CommandSpec>& t);
void add_schedule_performance_commands(std::vector<CommandSpec>& t);
void add_valuation_export_commands(std::vector<CommandSpec>& t);
void add_notice_commands(std::vector<CommandSpec>& t);
void add_control_commands(std::vector<CommandSpec>& t);
void add_audit_run_commands(std::vector<CommandSpec>& t);
void add_dashboard_input_commands(std::vector<CommandSpec>& t);
void add_dashboard_commands(std::vector<CommandSpec>& t);
void add_tasks_commands(std::vector<CommandSpec>& t);
void add_report_commands(std::vector<CommandSpec>& t);
void add_files_cvz_commands(std::vector<CommandSpec>& t);
void add_import_commands(std::vector<CommandSpec>& t);
void add_files_backup_commands(std::vector<CommandSpec>& t);
void add_files_pack_commands(std::vector<CommandSpec>& t);
void add_assistant_settings_commands(std::vector<CommandSpec>& t);
// A command added here should do all its database work before it sends its request, because the
// shared sending step gives the connection back first.
void add_assistant_request_commands(std::vector<CommandSpec>& t);
// The commands whose areas are not built yet (commands/pending/).
void add_pending_control_commands(std::vector<CommandSpec>& t);
void add_pending_files_commands(std::vector<CommandSpec>& t);

}  // namespace corvane
