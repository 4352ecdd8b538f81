// The commercial audit as every reader sees a stored run: its findings, each
// in one of five areas with a severity, and the run's totals by area. The
// five areas and their order are fixed; the report, the workbook and the
// window all list them in that order.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "util/enum_codec.h"
#include "util/record.h"

namespace corvane {

// The audit areas, as stored in audit_findings.audit.
#define AUDIT_AREA_VALUES(V)       \
  V(Revenue, "revenue")            \
  V(FinalAccount, "final_account") \
  V(Subcontract, "subcontract")    \
  V(Ps, "ps")                      \
  V(Dayworks, "dayworks")
CVZ_ENUM(AuditArea, AUDIT_AREA_VALUES)

// How much a finding matters; `info` is a position rather than a risk.
#define AUDIT_SEVERITY_VALUES(V) \
  V(High, "high")                \
  V(Medium, "medium")            \
  V(Low, "low")                  \
  V(Info, "info")
CVZ_ENUM(AuditSeverity, AUDIT_SEVERITY_VALUES)
CVZ_ENUM_LABELS(AuditSeverity, "High", "Medium", "Low", "Information")

struct AuditAreaEntry {
  AuditArea key;
  std::string_view label;
};
// The five areas with the labels the run's summary, the report and the
// workbook print, in the order every one of them lists the areas.
inline constexpr std::array<AuditAreaEntry, 5> AUDIT_AREAS = {{
    {AuditArea::Revenue, "Revenue leakage"},
    {AuditArea::FinalAccount, "Final account"},
    {AuditArea::Subcontract, "Subcontractor verification"},
    {AuditArea::Ps, "PS / PC reconciliation"},
    {AuditArea::Dayworks, "Dayworks"},
}};

// One stored finding. `itemId` and `itemRef` are always written, null when
// the finding has no item (or the item row is gone); the amount is money
// text with two decimals.
#define AUDIT_FINDING_FIELDS(F)                      \
  F(AuditArea, audit, "audit")                       \
  F(AuditSeverity, severity, "severity")             \
  F(std::optional<int32_t>, item_id, "itemId")       \
  F(std::optional<std::string>, item_ref, "itemRef") \
  F(std::string, amount_at_risk, "amountAtRisk")     \
  F(bool, info_only, "infoOnly")                     \
  F(std::string, text, "text")                       \
  F(std::string, fix, "fix")
CVZ_RECORD(AuditFinding, AUDIT_FINDING_FIELDS)

// One area's line of a run's summary: its label, its number of findings
// (information-only ones included) and the amount at risk of those that are
// not information only. Travels as a three-element array.
struct AuditAreaTotal {
  std::string label{};
  int32_t findings = 0;
  std::string amount{};
  bool operator==(const AuditAreaTotal&) const = default;
};
template <>
struct Codec<AuditAreaTotal> {
  static void write(Json& out, const AuditAreaTotal& v) { out = Json::array({v.label, v.findings, v.amount}); }
  static std::optional<std::string> read(const JsonIn& in, AuditAreaTotal& v) {
    if (!in.is_array() || in.size() != 3)
      return "invalid type: " + json_type_name(in) + ", expected an array of length 3";
    if (auto e = Codec<std::string>::read(in[0], v.label)) return e;
    if (auto e = Codec<int32_t>::read(in[1], v.findings)) return e;
    return Codec<std::string>::read(in[2], v.amount);
  }
  static std::string ts(TsEmitter&) { return "[string, number, string]"; }
};

inline const char* audit_run_doc(std::string_view key) {
  if (key == "findings") return "High first, then medium, low and info; the larger amount at risk first within each.";
  if (key == "byAudit") return "One [label, findings, amount at risk] per audit area, in the areas' fixed order.";
  return nullptr;
}
#define AUDIT_RUN_FIELDS(F)                          \
  F(int32_t, id, "id")                               \
  F(std::string, cutoff, "cutoff")                   \
  F(std::string, created_at, "createdAt")            \
  F(std::string, narrative, "narrative")             \
  F(std::vector<AuditFinding>, findings, "findings") \
  F(std::string, total_at_risk, "totalAtRisk")       \
  F(std::vector<AuditAreaTotal>, by_audit, "byAudit")
CVZ_RECORD_DOC(AuditRun, AUDIT_RUN_FIELDS, audit_run_doc)

}  // namespace corvane
