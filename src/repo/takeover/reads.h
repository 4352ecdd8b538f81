// What other areas and the commands may call of the takeover of a running
// project: the template, and the summary the import answers and stores as
// its report.
#pragma once

#include <cstdint>
#include <filesystem>
#include <vector>

#include "import/import_preview.h"
#include "util/record.h"
#include "util/result.h"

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

// Writes the template, replacing a file at `path`; needs no workspace.
Status download_takeover_template(const std::filesystem::path& path);

}  // namespace corvane
