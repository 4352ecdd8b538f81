// The report catalogue: every report the system can print, in the order the
// front end lists them, with the windows whose access each one needs.
#pragma once

#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "app/module_keys.h"
#include "auth/session.h"
#include "domain/reports/records.h"
#include "domain/reports/report.h"

namespace corvane {

struct CatalogueRow {
  ReportKey key;
  std::string_view title;
  std::string_view group;
  WindowKey module;
  bool period;
  bool arabic;
  bool landscape;
  // The other windows the report's builder reads and refuses without.
  std::span<const WindowKey> also = {};
};

std::span<const CatalogueRow> report_catalogue();
// The row of a key, matched exactly (case and all).
const CatalogueRow* find_report(std::string_view key);
// The rows whose windows (the row's and those it also reads) the session may
// read or write, in catalogue order.
std::vector<ReportDef> list_reports_for(const Session& s);

}  // namespace corvane
