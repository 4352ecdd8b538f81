// The data a PDF report is laid out from: every decision that depends on the
// page setup or a column's kind is taken here, so the template only places
// what it receives and never formats a value itself.
#pragma once

#include <optional>
#include <string>

#include "domain/reports/records.h"
#include "domain/reports/report.h"
#include "util/record.h"

namespace corvane {

// `logo_path` is where the renderer mounted the logo ("/logo.png"), if it did.
Json build_report_data(const ReportDoc& doc, const PageSetup& setup, const std::optional<std::string>& logo_path);

}  // namespace corvane
