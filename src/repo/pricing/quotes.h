// Quotation packages: the one reader of a package (its view with the
// comparison), the package list, the writers of packages, suppliers, lines and
// prices, and the adoption of one supplier's rates into the BoQ. The audit,
// the reports and the demo data read and write packages through these.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "auth/session.h"
#include "domain/boq/records.h"
#include "domain/pricing/quote_records.h"
#include "repo/pricing/reads.h"
#include "util/decimal.h"
#include "util/result.h"
#include "util/sqlite.h"

namespace corvane {

// The project of a live package; "Package not found." otherwise.
Result<int32_t> lookup_package_project(Connection& conn, int32_t package_id);

Result<PackageRow> summarise_package(Connection& conn, const Session& session, int32_t package_id);
// The project's live packages in byte order of their names.
Result<std::vector<PackageRow>> load_quote_package_rows(Connection& conn, const Session& session, int32_t project_id);

// Each writer checks first, then runs in one transaction with the version bump.
Result<int32_t> upsert_quote_package(Connection& conn, const Session& session, int32_t project_id,
                                     int32_t expected_version, const PackageInput& input);
Status delete_quote_package(Connection& conn, const Session& session, int32_t package_id, int32_t expected_version);

Result<bool> supplier_belongs_to_package(Connection& conn, int32_t supplier_id, int32_t package_id);
// One above the highest sort of the package's suppliers (deleted ones count).
Result<int32_t> next_quote_supplier_sort(Connection& conn, int32_t package_id);
Result<int32_t> upsert_quote_supplier(Connection& conn, const Session& session, int32_t package_id,
                                      int32_t expected_version, const SupplierInput& supplier);
Status delete_quote_supplier(Connection& conn, const Session& session, int32_t supplier_id, int32_t expected_version);

// One above the highest sort of the package's lines (deleted ones count).
Result<int32_t> next_quote_line_sort(Connection& conn, int32_t package_id);
// Live, non-summary items of the package's project become lines; others are
// skipped. Answers the number of lines added.
Result<int32_t> add_items_to_package(Connection& conn, const Session& session, int32_t package_id,
                                     int32_t expected_version, const std::vector<int32_t>& item_ids);
Result<int32_t> upsert_quote_line(Connection& conn, const Session& session, int32_t package_id,
                                  int32_t expected_version, const QuoteLine& line);
Status delete_quote_line(Connection& conn, const Session& session, int32_t line_id, int32_t expected_version);

// All edits or none.
Status write_quote_prices(Connection& conn, const Session& session, int32_t package_id, int32_t expected_version,
                          const std::vector<PriceEdit>& edits);

// The rate edits of one supplier's priced, BoQ-linked lines times `factor`,
// rounded to 4 places, in line order.
std::vector<CellEdit> build_adoption_edits(const std::vector<QuoteLine>& lines, size_t supplier_position,
                                           const Decimal& factor);
// The rate edits adopt_quotes would write, for the question before it; read
// access to "quotations" with membership.
Result<std::vector<CellEdit>> load_adoption_edits(Connection& conn, const Session& session, int32_t package_id,
                                                  int32_t supplier_id, const std::string& markup_pct);
// Answers the number of BoQ rates written and the references, marked, of
// the items deleted since that the supplier's priced lines were taken from:
// those lines are gone past, the others adopted.
Result<QuoteAdoption> adopt_quotes(Connection& conn, const Session& session, int32_t package_id,
                                   int32_t expected_version, int32_t supplier_id, const std::string& markup_pct);

// The demo package's prices: every line with every supplier, by a fixed rule
// over their ids (50 to 949).
std::vector<PriceEdit> demo_quote_prices(const std::vector<QuoteLine>& lines, const std::vector<int32_t>& supplier_ids);

}  // namespace corvane
