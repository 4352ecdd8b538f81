// The records of cost control as the front end and the report builders see
// them: the thresholds, the cost/value reconciliation, the cost report and
// the issues the thresholds raise.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "util/enum_codec.h"
#include "util/record.h"

namespace corvane {

// What the cost report groups by: bills, or cost categories.
#define COST_REPORT_GROUP_VALUES(V) \
  V(Bill, "bill")                   \
  V(Category, "category")
CVZ_ENUM(CostReportGroup, COST_REPORT_GROUP_VALUES)

// Where an issue stands: open or given to someone, then resolved or closed.
#define ISSUE_STATUS_VALUES(V) \
  V(Open, "open")              \
  V(Assigned, "assigned")      \
  V(Resolved, "resolved")      \
  V(Closed, "closed")
CVZ_ENUM(IssueStatus, ISSUE_STATUS_VALUES)
CVZ_ENUM_LABELS(IssueStatus, "Open", "Assigned", "Resolved", "Closed")

constexpr bool is_closing(IssueStatus s) { return s == IssueStatus::Resolved || s == IssueStatus::Closed; }

// How serious an issue is.
#define ISSUE_LEVEL_VALUES(V) \
  V(Bad, "bad")               \
  V(Warn, "warn")             \
  V(Info, "info")
CVZ_ENUM(IssueLevel, ISSUE_LEVEL_VALUES)
CVZ_ENUM_LABELS(IssueLevel, "Serious", "Warning", "Note")

// What an issue is about: the source whose state raised it.
#define ISSUE_KIND_VALUES(V)    \
  V(Performance, "performance") \
  V(Variation, "variation")     \
  V(Notice, "notice")           \
  V(Claim, "claim")             \
  V(Bond, "bond")               \
  V(Sum, "sum")                 \
  V(Payment, "payment")         \
  V(Subcontract, "subcontract")
CVZ_ENUM(IssueKind, ISSUE_KIND_VALUES)

// The four thresholds as the window edits them: the indices as decimal text.
#define THRESHOLDS_DTO_FIELDS(F)     \
  F(std::string, cpi, "cpi", Number) \
  F(std::string, spi, "spi", Number) \
  F(int32_t, vo_age, "voAge")        \
  F(int32_t, notice_days, "noticeDays")
CVZ_RECORD(ThresholdsDto, THRESHOLDS_DTO_FIELDS)

// One line of the cost/value reconciliation: a bill, the costs booked to no
// item, or the total. Money as 2-decimal text, percentages without trailing
// zeros.
#define CVR_ROW_FIELDS(F)                            \
  F(std::optional<int32_t>, bill_id, "billId")       \
  F(std::string, label, "label")                     \
  F(std::string, applied, "applied")                 \
  F(std::string, value, "value")                     \
  F(std::string, cost, "cost")                       \
  F(std::string, margin, "margin")                   \
  F(std::string, margin_pct, "marginPct")            \
  F(std::optional<std::string>, budget, "budget")    \
  F(std::string, final_value, "finalValue")          \
  F(std::string, cost_to_complete, "costToComplete") \
  F(std::string, forecast_cost, "forecastCost")      \
  F(std::string, forecast_margin, "forecastMargin")  \
  F(std::string, forecast_margin_pct, "forecastMarginPct")
CVZ_RECORD(CvrRow, CVR_ROW_FIELDS)

inline const char* cvr_view_doc(std::string_view key) {
  if (key == "valueSource") return "The certificate the value comes from, e.g. \"IPC 3, cut-off 2026-03-31\".";
  return nullptr;
}
#define CVR_VIEW_FIELDS(F)                                   \
  F(std::string, cutoff, "cutoff")                           \
  F(std::optional<std::string>, value_source, "valueSource") \
  F(std::vector<CvrRow>, rows, "rows")                       \
  F(CvrRow, total, "total")
CVZ_RECORD_DOC(CvrView, CVR_VIEW_FIELDS, cvr_view_doc)

// One line of the cost report; budget, variance and spent % are null when
// the report is grouped by cost category.
#define COST_ROW_FIELDS(F)                            \
  F(std::string, label, "label")                      \
  F(std::optional<std::string>, budget, "budget")     \
  F(std::string, committed, "committed")              \
  F(std::string, actual, "actual")                    \
  F(std::string, forecast, "forecast")                \
  F(std::optional<std::string>, variance, "variance") \
  F(std::optional<std::string>, spent_pct, "spentPct")
CVZ_RECORD(CostRow, COST_ROW_FIELDS)

#define COST_REPORT_VIEW_FIELDS(F)      \
  F(std::string, cutoff, "cutoff")      \
  F(std::string, group, "group")        \
  F(std::vector<CostRow>, rows, "rows") \
  F(CostRow, total, "total")
CVZ_RECORD(CostReportView, COST_REPORT_VIEW_FIELDS)

// One issue as the list and the issues report show it; `assignee` is the
// assigned user's display name.
#define ISSUE_ROW_FIELDS(F)                            \
  F(int32_t, id, "id")                                 \
  F(std::string, key, "key")                           \
  F(CodeText<IssueKind>, kind, "kind")                 \
  F(IssueLevel, level, "level")                        \
  F(std::string, title, "title")                       \
  F(std::string, detail, "detail")                     \
  F(IssueStatus, status, "status")                     \
  F(std::optional<int32_t>, assignee_id, "assigneeId") \
  F(std::optional<std::string>, assignee, "assignee")  \
  F(std::string, note, "note")                         \
  F(std::string, created_at, "createdAt")              \
  F(std::optional<std::string>, closed_at, "closedAt")
CVZ_RECORD(IssueRow, ISSUE_ROW_FIELDS)

}  // namespace corvane
