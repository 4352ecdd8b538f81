// The workbook exports of payment applications: the certificate workbook of
// one application (recorded in the list of exports) and the IPA / IPC
// calendar of a project. Neither changes business data.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <utility>

#include "auth/session.h"
#include "util/result.h"
#include "util/sqlite.h"

namespace corvane {

// "{code} — {name}" and the currency code of a project, deleted or not.
Result<std::pair<std::string, std::string>> project_label_currency(Connection& conn, int32_t project_id);

Status export_ipc_excel(Connection& conn, const Session& s, int32_t period_id, const std::filesystem::path& path);
Status export_calendar_excel(Connection& conn, const Session& s, int32_t project_id, const std::filesystem::path& path);

}  // namespace corvane
