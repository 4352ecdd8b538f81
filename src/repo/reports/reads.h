// What other areas may call of the reports: composing a catalogue report, the
// Arabic edition of a finished document and the user's page setup.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "auth/session.h"
#include "domain/reports/records.h"
#include "domain/reports/report.h"
#include "util/result.h"
#include "util/sqlite.h"

namespace corvane {

// One catalogue report of one project, whole or not at all: "Unknown report."
// for a key outside the catalogue (matched exactly), then the access check of
// the report's window with membership, then the report's builder.
Result<ReportDoc> compose_report(Connection& conn, const Session& s, int32_t project_id, std::string_view key,
                                 const ReportParams& params);

// Replaces the headings and labels of a finished English document with their
// Arabic forms where the dictionary holds them; values stay as they are.
void translate_report_arabic(ReportDoc& doc);
std::optional<std::string_view> arabic_label(std::string_view english);

// The user's stored page setup; the default one when none is stored or the
// stored text does not read as a whole record.
Result<PageSetup> load_page_setup(Connection& conn, int32_t user_id);

}  // namespace corvane
