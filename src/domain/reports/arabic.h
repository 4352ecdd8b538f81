// The Arabic edition of a finished report, for every producer of report
// documents: the catalogue's reports and the commercial audit's.
#pragma once

#include <optional>
#include <string_view>

#include "domain/reports/report.h"

namespace corvane {

// Replaces the headings and labels of a finished English document with their
// Arabic forms where the dictionary holds them; values stay as they are.
void translate_report_arabic(ReportDoc& doc);
std::optional<std::string_view> arabic_label(std::string_view english);

}  // namespace corvane
