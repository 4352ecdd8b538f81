// The tender estimate of a project: its markups (the project's and each
// bill's own), the figures built from the BoQ view, and the adjudication
// workbook. The reports read the same estimate through build_tender_view.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

#include "auth/session.h"
#include "domain/pricing/records.h"
#include "util/result.h"
#include "util/sqlite.h"

namespace corvane {

// Checks read access to tender and boq (with membership), then reads only.
Result<TenderView> build_tender_view(Connection& conn, const Session& session, int32_t project_id);

struct TenderInput {
  std::string overheads_pct, risk_pct, profit_pct, notes;
};
Status save_tender(Connection& conn, const Session& session, int32_t project_id, int32_t expected_version,
                   const TenderInput& input);

// Blank or absent percentages follow the project's; all three blank remove the bill's row.
struct TenderMarkupInput {
  std::optional<std::string> overheads_pct, risk_pct, profit_pct;
};
Status save_tender_markup(Connection& conn, const Session& session, int32_t project_id, int32_t expected_version,
                          int32_t bill_id, const TenderMarkupInput& input);

Status export_adjudication(Connection& conn, const Session& session, int32_t project_id, const std::string& path);

}  // namespace corvane
