// What other areas may call of pricing: the tender estimate, the quotation
// packages in summary and the rate analyses in summary, each read with its
// own access check. The rest of repo/pricing/ is the area's own;
// scripts/check-layers.sh refuses another area's include of it.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "auth/session.h"
#include "domain/pricing/quote_records.h"
#include "domain/pricing/rate_analysis_records.h"
#include "domain/pricing/records.h"
#include "util/result.h"
#include "util/sqlite.h"

namespace corvane {

// Read access to the tender and the BoQ with membership; the bills' markups
// and the total line as the tender window shows them.
Result<TenderView> build_tender_view(Connection& conn, const Session& session, int32_t project_id);

// Read access to the quotations with membership; live packages by name.
Result<std::vector<PackageRow>> load_quote_package_rows(Connection& conn, const Session& session, int32_t project_id);
// One package with the comparison of its suppliers (read access to the
// quotations on the package's project); "Package not found." otherwise.
Result<PackageView> build_package_view(Connection& conn, const Session& session, int32_t package_id);

// Read access to the rate analyses with membership; live analyses by item,
// newest version first.
Result<std::vector<AnalysisRow>> load_rate_analysis_rows(Connection& conn, const Session& session, int32_t project_id);

// Up to three reference rates per item (all unpriced items without ids), read
// access to the BoQ pricing and the BoQ with membership; candidates below
// `min_confidence` dropped.
Result<std::vector<Suggestion>> suggest_rate_candidates(Connection& conn, const Session& session, int32_t project_id,
                                                        const std::optional<std::vector<int32_t>>& item_ids,
                                                        int32_t min_confidence);

}  // namespace corvane
