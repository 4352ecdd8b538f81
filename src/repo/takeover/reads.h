// What other areas and the commands may call of the takeover of a running
// project: the summary a takeover answers and stores as its report.
#pragma once

#include <cstdint>
#include <vector>

#include "import/import_preview.h"
#include "util/record.h"

namespace corvane {

// Rows imported from each of the five sheets, and what the import noticed.
#define TAKEOVER_SUMMARY_FIELDS(F)             \
  F(int32_t, certificates, "certificates")     \
  F(int32_t, payments, "payments")             \
  F(int32_t, variations, "variations")         \
  F(int32_t, costs, "costs")                   \
  F(int32_t, subcontractors, "subcontractors") \
  F(std::vector<ImportFinding>, findings, "findings")
CVZ_RECORD(TakeoverSummary, TAKEOVER_SUMMARY_FIELDS)

// The summary as a stored report: members sorted by name.
JsonIn takeover_summary_json(const TakeoverSummary& summary);

}  // namespace corvane
