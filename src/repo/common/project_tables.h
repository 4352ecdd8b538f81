// The tables whose rows belong to one project by its id, as the project file
// carries them and as the question before a project's deletion looks at them.
#pragma once

#include <array>
#include <string_view>

namespace corvane {

// The tables whose rows carry the project's id in `project_id`, in reading order.
inline constexpr std::array<std::string_view, 44> PROJECT_TABLES = {
    "project_settings",
    "contracts",
    "currencies",
    "calendars",
    "financial_periods",
    "resources",
    "code_types",
    "udfs",
    "bills",
    "boq_items",
    "baselines",
    "contract_data",
    "cost_categories",
    "periods",
    "inspection_requests",
    "measurement_sheets",
    "positions",
    "staff",
    "expenses",
    "variations",
    "ps_instructions",
    "milestones",
    "eng_settings",
    "eng_stages",
    "eng_references",
    "subcontracts",
    "schedules",
    "schedule_mapping",
    "time_distribution",
    "period_performance",
    "register_rows",
    "register_settings",
    "notices",
    "tenders",
    "tender_markups",
    "rate_analyses",
    "quote_packages",
    "import_reports",
    "qs_tasks",
    "dash_early_warnings",
    "dash_anticipated_variations",
    "dash_concerns",
    "dash_remarks",
    "dash_other_info",
};

// The project tables a project has its row in from its creation (or from a
// first read of a window), which are its settings rather than records made
// in it.
inline constexpr std::array<std::string_view, 3> PROJECT_SETTINGS_TABLES = {
    "project_settings",
    "contracts",
    "eng_settings",
};

}  // namespace corvane
