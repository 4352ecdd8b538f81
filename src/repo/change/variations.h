// The variations of a project: the register and one variation with its
// valued lines, the saves of headers and lines, the moves through the life
// cycle, the approved lines written into the BoQ, and the register workbook.
// The takeover import and the demo data call the three writers directly;
// each bumps the project version and answers no version.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "auth/session.h"
#include "domain/change/variation_records.h"
#include "repo/change/reads.h"
#include "util/decimal.h"
#include "util/result.h"
#include "util/sqlite.h"

namespace corvane {

// A variation's lines by sort, then id, each valued. No access check.
Result<std::vector<VoLineRow>> load_vo_lines(Connection& conn, int32_t variation_id);
// The stored status, deleted variations included; "Not found." without a row.
Result<VariationStatus> variation_status(Connection& conn, int32_t variation_id);
// The amount of valued lines; refused when it leaves the decimal range.
Result<Decimal> value_lines_or_error(const std::vector<VoLineRow>& lines);

// Deletes a line for good.
Status remove_vo_line(Connection& conn, const Session& s, int32_t line_id, int32_t version);

// Writes one BoQ item per line of the variation, inside the approval's transaction.
Status integrate_variation(Connection& conn, int32_t project_id, int32_t variation_id);

// Writes the register workbook at `path` and records the export.
Status export_vo_register(Connection& conn, const Session& s, int32_t project_id, const std::filesystem::path& path);

}  // namespace corvane
