// A report document rendered to PDF through the report template, with the
// user's page setup. The document is typeset in pieces by worker processes,
// then joined and page-numbered here (pdf_worker.h, pdf_merge.h).
#pragma once

#include <cstddef>
#include <string>

#include "domain/reports/records.h"
#include "domain/reports/report.h"
#include "export/pdf_worker.h"
#include "util/result.h"

namespace corvane {

struct PdfRenderOptions {
  std::size_t rows_per_chunk = 1000;
  // Page counters typeset in one worker document at most.
  int counter_pages_per_document = 500;
  PdfWorkerLimits limits;
  // Stops the layout between polls of its processes and before the merge.
  LayoutCancelled cancelled;
};

// The PDF's bytes, or the reason in the error's message (the caller adds its
// own words): the logo's, the engine's messages joined by "; ", or
// kLayoutCancelled.
Result<std::string> render_report_pdf(const ReportDoc& doc, const PageSetup& setup,
                                      const PdfRenderOptions& options = {});

}  // namespace corvane
