// What goes into a project backup pack: the ordered list of workbooks, each
// with its data loaded and its name inside the pack, collected on the pack
// job's connection before anything is written. Only the contract terms are
// required; any other part the user cannot read, or that fails to load, is
// left out without a word.
#pragma once

#include <cstdint>
#include <string>
#include <variant>
#include <vector>

#include "app/jobs.h"
#include "auth/session.h"
#include "domain/boq/records.h"
#include "domain/change/variation_records.h"
#include "domain/registers/records.h"
#include "domain/reports/report.h"
#include "domain/subcontract/records.h"
#include "domain/valuation/records.h"
#include "export/boq_workbook.h"
#include "util/result.h"
#include "util/sqlite.h"

namespace corvane {

struct PackBoq {
  BoqView view;
  ItemKeys keys;
};
struct PackScCertificate {
  ScCertDetail detail;
  SubcontractInput terms;
  std::string value;
  std::string label;  // "{ref} — {subcontractor}", as the user typed them
};
// An application's workbook, in the currency its figures are in.
struct PackCertificate {
  PeriodDetail detail;
  std::string currency;
};
using PackVariations = std::vector<VariationDetail>;
using PackData =
    std::variant<PackBoq, PackCertificate, PeriodsView, PackVariations, PackScCertificate, RegisterView, ReportDoc>;

// One workbook: its path below the pack's top folder ("02_BOQ/BOQ.xlsx") and its data.
struct PackEntry {
  std::string name;
  PackData data;
};

// The entries in pack order, their names made unique. Reports progress 2,
// 10 and 20 on `ctx`; a cancel request does not stop the collection (the
// pack job decides when to stop). Fails only when the terms cannot be loaded.
Result<std::vector<PackEntry>> collect_pack_entries(Connection& conn, const Session& s, int32_t project_id,
                                                    const std::string& label, const std::string& currency,
                                                    JobContext& ctx);

}  // namespace corvane
