// A stored commercial audit run as output: the printable report document, in
// English or with the Arabic labels, and the export of the run to a PDF of
// that document or to the findings workbook. Everything here only reads; the
// run's access rule (read access to the audit, membership of its project)
// comes with load_audit_run.
#pragma once

#include <cstdint>
#include <string_view>

#include "auth/session.h"
#include "domain/reports/report.h"
#include "util/result.h"
#include "util/sqlite.h"

namespace corvane {

// The run's report document; `lang` "ar" (exactly) gives the Arabic edition,
// anything else the English one.
Result<ReportDoc> build_audit_report(Connection& conn, const Session& s, int32_t run_id, std::string_view lang);

// The run's findings workbook at `path`, always in English.
Status write_findings_workbook(Connection& conn, const Session& s, int32_t run_id, std::string_view path);

// `format` exactly "xlsx" writes the findings workbook; any other text the
// report document as a PDF in `lang`.
Status export_audit_run(Connection& conn, const Session& s, int32_t run_id, std::string_view format,
                        std::string_view lang, std::string_view path);

}  // namespace corvane
