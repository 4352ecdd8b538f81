// The IPA / IPC calendar workbook of a project: one row per payment
// application with its due dates, its dates of submission, certification and
// payment, the amounts applied for, certified, paid and outstanding, and a
// total row when there is an application. A certificate keeps the currency it
// was issued in; when the rows are in more than one, a "Currency" column
// follows and each currency has a total row of its own.
#pragma once

#include <filesystem>
#include <string_view>

#include "domain/valuation/records.h"
#include "util/result.h"

namespace corvane {

// Errors read "Could not write the workbook: …".
Status write_calendar_workbook(const PeriodsView& view, std::string_view label, const std::filesystem::path& path);

}  // namespace corvane
