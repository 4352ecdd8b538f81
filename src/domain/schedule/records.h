// The records in which imported schedules travel to the front end: a schedule
// version, the quality checks and the health view built on them, and the
// mapping of bills to the schedule's WBS nodes or activity-code values.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "util/enum_codec.h"
#include "util/record.h"

namespace corvane {

// What a mapping ties bills to: the schedule's WBS nodes or the values of one
// activity-code type.
#define MAP_BY_VALUES(V) \
  V(Wbs, "wbs")          \
  V(Code, "code")
CVZ_ENUM(MapBy, MAP_BY_VALUES)

// The curve a distribution spreads by: S-curve, front- or back-loaded, even.
#define CURVE_SHAPE_VALUES(V) \
  V(S, "s")                   \
  V(Front, "front")           \
  V(Back, "back")             \
  V(Linear, "linear")
CVZ_ENUM(CurveShape, CURVE_SHAPE_VALUES)

// Where a distribution's percentages came from: typed, a curve shape, or the
// schedule's cost loading.
#define CURVE_SOURCE_VALUES(V) \
  V(Manual, "manual")          \
  V(Schedule, "schedule")      \
  V(Shape, "shape")
CVZ_ENUM(CurveSource, CURVE_SOURCE_VALUES)

// One imported schedule version of a project.
#define SCHEDULE_ROW_FIELDS(F)                         \
  F(int32_t, id, "id")                                 \
  F(std::string, source_file, "sourceFile")            \
  F(std::string, name, "name")                         \
  F(std::optional<std::string>, data_date, "dataDate") \
  F(std::optional<std::string>, start, "start")        \
  F(std::optional<std::string>, finish, "finish")      \
  F(int32_t, version, "version")                       \
  F(bool, is_baseline, "isBaseline")                   \
  F(int32_t, activities, "activities")                 \
  F(std::string, cost, "cost")                         \
  F(std::string, imported_at, "importedAt")
CVZ_RECORD(ScheduleRow, SCHEDULE_ROW_FIELDS)

// One quality check of a schedule version.
#define CHECK_ROW_FIELDS(F)              \
  F(std::string, key, "key")             \
  F(std::string, name, "name")           \
  F(int32_t, count, "count")             \
  F(int32_t, base, "base")               \
  F(std::string, value, "value")         \
  F(std::string, threshold, "threshold") \
  F(bool, pass, "pass")
CVZ_RECORD(CheckRow, CHECK_ROW_FIELDS)

const char* health_view_doc(std::string_view key);

// The health check of one schedule version beside the QS metrics.
#define HEALTH_VIEW_FIELDS(F)                                             \
  F(std::optional<ScheduleRow>, schedule, "schedule")                     \
  F(std::vector<CheckRow>, checks, "checks")                              \
  F(int32_t, passed, "passed")                                            \
  F(int32_t, items_not_linked, "itemsNotLinked")                          \
  F(int32_t, items_total, "itemsTotal")                                   \
  F(std::vector<std::string>, bills_without_curves, "billsWithoutCurves") \
  F(std::string, cost_loaded, "costLoaded")                               \
  F(std::string, boq_total, "boqTotal")                                   \
  F(std::string, cost_difference, "costDifference")
CVZ_RECORD_DOC(HealthView, HEALTH_VIEW_FIELDS, &health_view_doc)

// The schedule keys (WBS external ids or activity-code values) mapped to one
// bill, in the user's order. Also read as the two-entry array [billId, keys].
#define BILL_MAP_FIELDS(F)      \
  F(int32_t, bill_id, "billId") \
  F(std::vector<std::string>, keys, "keys", Id)
CVZ_RECORD_ARRAY(BillMap, BILL_MAP_FIELDS)

// A WBS node or an activity-code value offered for mapping.
#define MAP_OPTION_FIELDS(F)     \
  F(std::string, key, "key")     \
  F(std::string, label, "label") \
  F(int32_t, depth, "depth")     \
  F(std::string, cost, "cost")
CVZ_RECORD(MapOption, MAP_OPTION_FIELDS)

// An activity-code type of the schedule with its offered values.
#define SCHEDULE_CODE_TYPE_FIELDS(F) \
  F(std::string, name, "name")       \
  F(std::vector<MapOption>, values, "values")
CVZ_RECORD(ScheduleCodeType, SCHEDULE_CODE_TYPE_FIELDS)

// The planned cost the mapping brings to one bill; travels as the pair
// [billId, amount].
struct MappedCost {
  int32_t bill_id = 0;
  std::string amount;
  bool operator==(const MappedCost&) const = default;
};
template <>
struct Codec<MappedCost> {
  static void write(Json& out, const MappedCost& v) { out = Json::array({v.bill_id, v.amount}); }
  static std::optional<std::string> read(const JsonIn& in, MappedCost& v);
  static std::string ts(TsEmitter&) { return "[number, string]"; }
};

const char* mapping_view_doc(std::string_view key);

// The mapping screen: what the preferred schedule offers and what is mapped.
#define MAPPING_VIEW_FIELDS(F)                              \
  F(std::optional<int32_t>, schedule_id, "scheduleId")      \
  F(MapBy, map_by, "mapBy")                                 \
  F(std::string, code_type, "codeType")                     \
  F(std::vector<BillMap>, map, "map")                       \
  F(std::vector<MapOption>, wbs, "wbs")                     \
  F(std::vector<ScheduleCodeType>, code_types, "codeTypes") \
  F(std::vector<MappedCost>, mapped_cost, "mappedCost")
CVZ_RECORD_DOC(MappingView, MAPPING_VIEW_FIELDS, &mapping_view_doc)

// What a distribution edit acts on: a bill or one BoQ item. Read from an
// object (other keys ignored) or from the array [billId, itemId].
struct DistTarget {
  std::optional<int32_t> bill_id;
  std::optional<int32_t> item_id;
  bool operator==(const DistTarget&) const = default;
};
template <>
struct Codec<DistTarget> {
  static std::optional<std::string> read(const JsonIn& in, DistTarget& v);
  static void write(Json& out, const DistTarget& v) {
    out = Json::object();
    Codec<std::optional<int32_t>>::write(out["billId"], v.bill_id);
    Codec<std::optional<int32_t>>::write(out["itemId"], v.item_id);
  }
  static std::string ts(TsEmitter& e);
};
CVZ_NO_TEXTS(DistTarget)

// One typed month of a distribution: the pair [month, percentage], both text.
struct MonthPctText {
  std::string month;
  std::string pct;
  bool operator==(const MonthPctText&) const = default;
};
template <>
struct Codec<MonthPctText> {
  static std::optional<std::string> read(const JsonIn& in, MonthPctText& v);
  static void write(Json& out, const MonthPctText& v) { out = Json::array({v.month, v.pct}); }
  static std::string ts(TsEmitter&) { return "[string, string]"; }
};
template <>
struct RecordFields<MonthPctText> {
  template <class R, class V>
  static void each(R& v, V&& visit) {
    visit("0", v.month, text_rules::Date("Month"));
    visit("1", v.pct, text_rules::Number("Percentage"));
  }
};

const char* dist_row_doc(std::string_view key);

// One bill, or one item with percentages of its own, in the distribution grid.
#define DIST_ROW_FIELDS(F)                        \
  F(std::optional<int32_t>, bill_id, "billId")    \
  F(std::optional<int32_t>, item_id, "itemId")    \
  F(std::string, label, "label")                  \
  F(std::string, amount, "amount")                \
  F(std::vector<std::string>, pct, "pct")         \
  F(std::string, total, "total")                  \
  F(std::optional<CurveSource>, source, "source") \
  F(bool, ok, "ok")                               \
  F(bool, deleted, "deleted")
CVZ_RECORD_DOC(DistRow, DIST_ROW_FIELDS, &dist_row_doc)

const char* dist_view_doc(std::string_view key);
const char* cash_flow_view_doc(std::string_view key);

// A project's time distribution: month columns, rows and planned value.
#define DIST_VIEW_FIELDS(F)                              \
  F(std::vector<std::string>, months, "months")          \
  F(std::vector<DistRow>, rows, "rows")                  \
  F(std::vector<std::string>, planned, "planned")        \
  F(std::vector<std::string>, planned_cum, "plannedCum") \
  F(std::string, total, "total")                         \
  F(std::optional<std::string>, cut_from, "cutFrom")     \
  F(std::optional<std::string>, cut_amount, "cutAmount")
CVZ_RECORD_DOC(DistView, DIST_VIEW_FIELDS, &dist_view_doc)

// Earned value of one month, every figure to the month's end.
#define EV_ROW_VIEW_FIELDS(F)    \
  F(std::string, month, "month") \
  F(std::string, pv, "pv")       \
  F(std::string, ev, "ev")       \
  F(std::string, ac, "ac")       \
  F(std::string, paid, "paid")   \
  F(std::string, spi, "spi")     \
  F(std::string, cpi, "cpi")     \
  F(bool, stored, "stored")
CVZ_RECORD(EvRowView, EV_ROW_VIEW_FIELDS)

const char* ev_view_doc(std::string_view key);

// A project's earned value by month and the forecast at completion.
#define EV_VIEW_FIELDS(F)                            \
  F(std::vector<EvRowView>, rows, "rows")            \
  F(std::string, bac, "bac")                         \
  F(std::string, eac, "eac")                         \
  F(std::string, tcpi, "tcpi")                       \
  F(std::string, vac, "vac")                         \
  F(std::optional<std::string>, at_month, "atMonth") \
  F(std::string, spi, "spi")                         \
  F(std::string, cpi, "cpi")
CVZ_RECORD_DOC(EvView, EV_VIEW_FIELDS, &ev_view_doc)

const char* cash_flow_row_doc(std::string_view key);

// One month of the cash-flow forecast.
#define CASH_FLOW_ROW_FIELDS(F)                                \
  F(std::string, month, "month")                               \
  F(std::string, gross, "gross")                               \
  F(std::string, retention, "retention")                       \
  F(std::string, recovery, "recovery")                         \
  F(std::string, net, "net")                                   \
  F(std::string, vat, "vat")                                   \
  F(std::string, advance, "advance")                           \
  F(std::string, receipts, "receipts")                         \
  F(std::string, cum_gross, "cumGross")                        \
  F(std::string, cum_receipts, "cumReceipts")                  \
  F(std::optional<std::string>, certified_cum, "certifiedCum") \
  F(std::optional<std::string>, paid_cum, "paidCum")
CVZ_RECORD_DOC(CashFlowRow, CASH_FLOW_ROW_FIELDS, &cash_flow_row_doc)

// The cash-flow forecast with the terms it was made with.
#define CASH_FLOW_VIEW_FIELDS(F)                     \
  F(std::vector<CashFlowRow>, rows, "rows")          \
  F(std::string, contract, "contract")               \
  F(int32_t, lag_months, "lagMonths")                \
  F(std::string, retention_pct, "retentionPct")      \
  F(std::string, advance_pct, "advancePct")          \
  F(std::string, vat_pct, "vatPct")                  \
  F(std::string, total_gross, "totalGross")          \
  F(std::string, total_receipts, "totalReceipts")    \
  F(std::optional<std::string>, cut_from, "cutFrom") \
  F(std::optional<std::string>, cut_amount, "cutAmount")
CVZ_RECORD_DOC(CashFlowView, CASH_FLOW_VIEW_FIELDS, &cash_flow_view_doc)

}  // namespace corvane
