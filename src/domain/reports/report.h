// The report document model: one neutral document per printable report,
// rendered to PDF or a workbook. Cells hold raw decimal and date texts; each
// column says what kind of value it holds, and renderers format them.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "util/enum_codec.h"
#include "util/record.h"

namespace corvane {

#define REPORT_COL_KIND_VALUES(V) \
  V(Text, "text")                 \
  V(Money, "money")               \
  V(Number, "number")             \
  V(Pct, "pct")                   \
  V(Date, "date")
CVZ_ENUM(ReportColKind, REPORT_COL_KIND_VALUES)

// The reports of the report catalogue, in its order, then the documents
// printed outside it (the commercial audit's).
#define REPORT_KEY_VALUES(V)                 \
  V(Boq, "boq")                              \
  V(BoqSummary, "boq_summary")               \
  V(Ipc, "ipc")                              \
  V(IpcItems, "ipc_items")                   \
  V(IpcCalendar, "ipc_calendar")             \
  V(PaymentLog, "payment_log")               \
  V(VoRegister, "vo_register")               \
  V(VoDetail, "vo_detail")                   \
  V(PsStatement, "ps_statement")             \
  V(Milestones, "milestones")                \
  V(Engineering, "engineering")              \
  V(FinalAccount, "final_account")           \
  V(Irs, "irs")                              \
  V(Sheets, "sheets")                        \
  V(Expenses, "expenses")                    \
  V(Subcontracts, "subcontracts")            \
  V(ScStatements, "sc_statements")           \
  V(CashFlow, "cash_flow")                   \
  V(EarnedValue, "earned_value")             \
  V(Cvr, "cvr")                              \
  V(CostReport, "cost_report")               \
  V(CostCategory, "cost_category")           \
  V(HealthCheck, "health_check")             \
  V(Issues, "issues")                        \
  V(RegRisk, "reg_risk")                     \
  V(RegClaims, "reg_claims")                 \
  V(RegBonds, "reg_bonds")                   \
  V(RegTenders, "reg_tenders")               \
  V(RegClarifications, "reg_clarifications") \
  V(RegDayworks, "reg_dayworks")             \
  V(RegContra, "reg_contra")                 \
  V(RegCommitments, "reg_commitments")       \
  V(RegPriceAdjustment, "reg_priceadj")      \
  V(Notices, "notices")                      \
  V(Tender, "tender")                        \
  V(Quotations, "quotations")                \
  V(RateAnalyses, "rate_analyses")           \
  V(CommercialAudit, "commercial_audit")
CVZ_ENUM(ReportKey, REPORT_KEY_VALUES)

// The language a report prints in; Arabic prints right to left.
#define REPORT_LANG_VALUES(V) \
  V(En, "en")                 \
  V(Ar, "ar")
CVZ_ENUM(ReportLang, REPORT_LANG_VALUES)

// What an export writes: a PDF or a workbook.
#define EXPORT_FORMAT_VALUES(V) \
  V(Pdf, "pdf")                 \
  V(Xlsx, "xlsx")
CVZ_ENUM(ExportFormat, EXPORT_FORMAT_VALUES)

// The refusal of an export format outside the list, before any job starts.
inline constexpr const char* kChooseFormat = "Export as PDF or Excel.";

#define REPORT_COLUMN_FIELDS(F)  \
  F(std::string, label, "label") \
  F(ReportColKind, kind, "kind")
CVZ_RECORD(ReportColumn, REPORT_COLUMN_FIELDS)

struct ReportTable {
  std::vector<ReportColumn> columns;
  std::vector<std::vector<std::string>> rows;  // raw values (decimal / date strings)
  std::vector<int32_t> strong;                 // row indexes shown in bold
  std::optional<std::vector<std::string>> total;
};

struct ReportHeading {
  std::string text;
};
struct ReportText {
  std::string text;
};
struct ReportFields {
  std::vector<std::pair<std::string, std::string>> pairs;
};
using ReportBlock = std::variant<ReportHeading, ReportText, ReportFields, ReportTable>;

struct ReportDoc {
  ReportKey key = ReportKey::Boq;
  std::string title;
  std::string subtitle;
  std::string project;
  std::string currency;
  std::string date;
  ReportLang lang = ReportLang::En;
  bool landscape = false;
  std::vector<ReportBlock> blocks;
};

// Columns from (label, kind) definitions; rows taken over; no strong rows, no total.
ReportTable make_report_table(const std::vector<std::pair<std::string, ReportColKind>>& columns,
                              std::vector<std::vector<std::string>> rows);

Json report_block_to_json(const ReportBlock& b);
Json report_blocks_to_json(const std::vector<ReportBlock>& blocks);
Json report_doc_to_json(const ReportDoc& d);

template <>
struct Codec<ReportTable> {
  static void write(Json& out, const ReportTable& t) { out = report_block_to_json(ReportBlock(t)); }
  static std::optional<std::string> read(const JsonIn&, ReportTable&) { return "report tables are not read"; }
  static std::string ts(TsEmitter& e);
};
template <>
struct Codec<ReportBlock> {
  static void write(Json& out, const ReportBlock& b) { out = report_block_to_json(b); }
  static std::optional<std::string> read(const JsonIn&, ReportBlock&) { return "report blocks are not read"; }
  static std::string ts(TsEmitter& e);
};
template <>
struct Codec<ReportDoc> {
  static void write(Json& out, const ReportDoc& d) { out = report_doc_to_json(d); }
  static std::optional<std::string> read(const JsonIn&, ReportDoc&) { return "report documents are not read"; }
  static std::string ts(TsEmitter& e);
};

}  // namespace corvane
