// The workbook exports of payment applications: the certificate workbook of
// one application (recorded in the list of exports) and the IPA / IPC
// calendar of a project. Neither changes business data.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <utility>

#include "auth/session.h"
#include "repo/valuation/reads.h"
#include "util/result.h"
#include "util/sqlite.h"

namespace corvane {

// "{code} — {name}" and the currency code of a project, deleted or not.
Result<std::pair<std::string, std::string>> project_label_currency(Connection& conn, int32_t project_id);

// The application as load_period_detail answers it, from `cache` when given.
Status export_ipc_excel(Connection& conn, const Session& s, int32_t period_id, const std::filesystem::path& path,
                        ValuationCache* cache = nullptr);
Status export_calendar_excel(Connection& conn, const Session& s, int32_t project_id, const std::filesystem::path& path);

}  // namespace corvane
