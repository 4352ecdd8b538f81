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

#include "util/record.h"

namespace corvane {

enum class ReportColKind { Text, Money, Number, Pct, Date };

template <>
struct Codec<ReportColKind> {
  static void write(Json& out, ReportColKind k);
  static std::optional<std::string> read(const JsonIn& in, ReportColKind& k);
  static std::string ts(TsEmitter& e);
};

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
  std::string key;
  std::string title;
  std::string subtitle;
  std::string project;
  std::string currency;
  std::string date;
  std::string lang = "en";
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
