// A new project made from its documents: the steps of the job that
// start_project_from_documents starts (its body is declared in reads.h).
#pragma once

#include <set>
#include <string>
#include <vector>

#include "domain/documents/particulars.h"
#include "repo/documents/docs_report.h"
#include "repo/documents/reads.h"

namespace corvane {

// One report particular per recognised one, in order; applied when its key
// is among those the terms took.
std::vector<DocsParticular> build_docs_particulars(const std::vector<RecognisedParticular>& particulars,
                                                   const std::set<std::string, std::less<>>& applied);

// The contract's dates: the start is the commencement read as YYYY-MM-DD; the
// completion, the start plus the time for completion, exists only when that
// stays within the calendar.
struct ContractDates {
  std::optional<std::string> start;
  std::optional<std::string> completion;
};
ContractDates contract_dates(const std::vector<RecognisedParticular>& particulars);

}  // namespace corvane
