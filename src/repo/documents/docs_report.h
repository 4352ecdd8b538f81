// The reading report a project started from its documents keeps: findings,
// the particulars recognised, and each bill compared across the documents.
// It is stored as text only (the front end reads it from its stored form).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "import/import_preview.h"
#include "util/record.h"

namespace corvane {

struct DocsParticular {
  std::string label;
  std::string value;
  int32_t page = 0;
  std::string snippet;
  bool applied = false;
};

struct ReconciliationRow {
  std::string bill;                     // number and name
  std::string boq;                      // the bill's amount in the BoQ
  std::optional<std::string> schedule;  // the planned cost the schedule mapping gives it
  std::optional<std::string> summary;   // the total the BoQ document states for it
};

struct DocsReport {
  int32_t project_id = 0;
  // Without a contract there is nothing to recognise particulars in, which
  // the report says rather than that none were recognised.
  bool contract_given = false;
  std::vector<ImportFinding> findings;
  std::vector<DocsParticular> particulars;
  std::vector<ReconciliationRow> reconciliation;
  int32_t items = 0;
  int32_t activities = 0;
};

ImportFinding new_finding(std::string_view severity, std::string_view area, std::string text, std::string_view fix);

// The report as a JSON value whose objects keep their members sorted by name.
JsonIn serialize_docs_report(const DocsReport& report);

}  // namespace corvane
