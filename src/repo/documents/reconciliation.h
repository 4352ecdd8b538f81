// The documents of a new project compared once everything is imported: the
// contract price against the BoQ, the schedule's dates against the contract's,
// each bill's total against the document's, and the bills mapped to the
// schedule's WBS by name. The contract prevails: disagreements become
// findings and nothing is changed to make the documents agree.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "auth/session.h"
#include "domain/boq/records.h"
#include "domain/documents/particulars.h"
#include "domain/schedule/records.h"
#include "import/import_preview.h"
#include "repo/documents/docs_report.h"
#include "util/result.h"
#include "util/sqlite.h"

namespace corvane {

// Bills no WBS option scores below this stay unmapped.
inline constexpr int kMinWbsScore = 20;

const RecognisedParticular* find_contract_sum(const std::vector<RecognisedParticular>& particulars);

// Only with a BoQ preview and a recognised contract price.
std::optional<ImportFinding> check_contract_price(const std::vector<RecognisedParticular>& particulars,
                                                  bool has_preview, const BoqView& view);

std::vector<ImportFinding> check_schedule_dates(const std::optional<std::string>& start,
                                                const std::optional<std::string>& completion,
                                                const ScheduleRow& schedule);

// For each bill, the key of its best WBS option by name (the last of equal
// best scores), or none when no option reaches kMinWbsScore.
std::vector<BillMap> choose_bill_wbs(const std::vector<BillRow>& bills, const std::vector<MapOption>& wbs);

struct WbsMapping {
  std::map<int32_t, std::string> mapped_cost;  // by bill id
  std::vector<ImportFinding> findings;
};
// Saves the mapping and builds the bills' curves when a bill was mapped.
Result<WbsMapping> map_bills_to_wbs(Connection& conn, const Session& s, int32_t project_id, const BoqView& view);

// The document's figure for a bill is the total a summary sheet states for
// its number, else the total of the bill's own sheet.
std::vector<ReconciliationRow> build_reconciliation_rows(const std::vector<BillRow>& bills,
                                                         const std::map<int32_t, std::string>& mapped_cost,
                                                         const std::optional<BoqDocument>& document);

std::vector<ImportFinding> check_bill_totals(const std::vector<ReconciliationRow>& rows);

}  // namespace corvane
