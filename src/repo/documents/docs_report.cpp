// The documents report's JSON tree: plain (sorted) objects, so the stored
// text reads the same whatever order the fields are declared in.
#include "repo/documents/docs_report.h"

namespace corvane {

namespace {

// An absent amount is written as null and not as an empty text, so a reader can tell "not stated"
// from a value.
JsonIn optional_text(const std::optional<std::string>& v) { return v ? JsonIn(*v) : JsonIn(nullptr); }

}  // namespace

// The severity is taken as raw text and wrapped without a check here, so callers must pass a code
// that FindingSeverity knows, such as "warn".
ImportFinding new_finding(std::string_view severity, std::string_view area, std::string text, std::string_view fix) {
  return ImportFinding{CodeText<FindingSeverity>(std::string(severity)), std::string(area), std::move(text),
                       std::string(fix)};
}

// The stored text is what the front end reads, so renaming a key here changes that contract.
JsonIn serialize_docs_report(const DocsReport& report) {
  JsonIn out = JsonIn::object();
  out["projectId"] = report.project_id;
  out["contractGiven"] = report.contract_given;
  // Adds its own member to the object instead of returning a value.
  serialize_findings_field(out, report.findings);
  JsonIn particulars = JsonIn::array();
  for (const auto& p : report.particulars) {
    particulars.push_back(
        {{"label", p.label}, {"value", p.value}, {"page", p.page}, {"snippet", p.snippet}, {"applied", p.applied}});
  }
  out["particulars"] = std::move(particulars);
  // Schedule and summary are the two columns that may be null.
  JsonIn rows = JsonIn::array();
  for (const auto& r : report.reconciliation) {
    rows.push_back({{"bill", r.bill},
                    {"boq", r.boq},
                    {"schedule", optional_text(r.schedule)},
                    {"summary", optional_text(r.summary)}});
  }
  out["reconciliation"] = std::move(rows);
  out["items"] = report.items;
  out["activities"] = report.activities;
  return out;
}

}  // namespace corvane
