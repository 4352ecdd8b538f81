// The takeover's summary as it is stored with the project.
#include "repo/takeover/reads.h"

namespace corvane {

JsonIn takeover_summary_json(const TakeoverSummary& summary) {
  JsonIn out = {{"certificates", summary.certificates},
                {"payments", summary.payments},
                {"variations", summary.variations},
                {"costs", summary.costs},
                {"subcontractors", summary.subcontractors}};
  serialize_findings_field(out, summary.findings);
  return out;
}

}  // namespace corvane
