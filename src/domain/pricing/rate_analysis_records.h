// The records of rate analyses and the productivity library as the front end
// sees them. Every figure travels as text: shortest decimal text for stored
// four-place values, two decimals for computed money.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "util/enum_codec.h"
#include "util/record.h"

namespace corvane {

// What a line of a rate analysis prices.
#define ANALYSIS_LINE_KIND_VALUES(V) \
  V(Labour, "labour")                \
  V(Plant, "plant")                  \
  V(Material, "material")            \
  V(Subcontract, "subcontract")
CVZ_ENUM(AnalysisLineKind, ANALYSIS_LINE_KIND_VALUES)

// One library entry; read from an object or an array of its values, `id` null for a new entry.
#define PRODUCTIVITY_FIELDS(F)                 \
  F(std::optional<int32_t>, id, "id")          \
  F(std::string, activity, "activity", Name)   \
  F(std::string, unit, "unit", AsSent(20))     \
  F(std::string, resource, "resource", AsSent) \
  F(std::string, output, "output", Number)     \
  F(std::string, per, "per", AsSent(20))       \
  F(std::string, notes, "notes", Note)
CVZ_RECORD_ARRAY(Productivity, PRODUCTIVITY_FIELDS)

// One analysis in a list: its item, its number among the item's analyses and
// its analysed rate beside the item's present rate.
#define ANALYSIS_ROW_FIELDS(F)                        \
  F(int32_t, id, "id")                                \
  F(int32_t, item_id, "itemId")                       \
  F(std::string, item_ref, "itemRef")                 \
  F(std::string, item_description, "itemDescription") \
  F(std::string, unit, "unit")                        \
  F(int32_t, version, "version")                      \
  F(std::string, title, "title")                      \
  F(std::string, rate, "rate")                        \
  F(std::string, boq_rate, "boqRate")                 \
  F(std::optional<std::string>, adopted_at, "adoptedAt")
CVZ_RECORD(AnalysisRow, ANALYSIS_ROW_FIELDS)

// One line; read from an object or an array. perUnit and cost must be sent
// but are computed on every read, never taken from the sender.
#define ANALYSIS_LINE_FIELDS(F)                                       \
  F(std::optional<int32_t>, id, "id")                                 \
  F(CodeText<AnalysisLineKind>, kind, "kind", ByBody)                 \
  F(std::string, description, "description", Note)                    \
  F(std::string, unit, "unit", AsSent(20))                            \
  F(std::string, qty, "qty", Number)                                  \
  F(std::string, rate, "rate", Number)                                \
  F(std::optional<std::string>, productivity, "productivity", Number) \
  F(std::optional<std::string>, waste_pct, "wastePct", Number)        \
  F(std::string, per_unit, "perUnit", Ignored)                        \
  F(std::string, cost, "cost", Number)
inline const char* analysis_line_docs(std::string_view key) { return key == "perUnit" ? "Read-only." : nullptr; }
CVZ_RECORD_ARRAY_DOC(AnalysisLine, ANALYSIS_LINE_FIELDS, &analysis_line_docs)

#define ANALYSIS_DETAIL_FIELDS(F)              \
  F(AnalysisRow, row, "row")                   \
  F(std::string, markup_pct, "markupPct")      \
  F(std::string, notes, "notes")               \
  F(std::vector<AnalysisLine>, lines, "lines") \
  F(std::string, labour, "labour")             \
  F(std::string, plant, "plant")               \
  F(std::string, material, "material")         \
  F(std::string, subcontract, "subcontract")   \
  F(std::string, direct, "direct")             \
  F(std::string, markup, "markup")             \
  F(std::string, rate, "rate")
CVZ_RECORD(AnalysisDetail, ANALYSIS_DETAIL_FIELDS)

}  // namespace corvane
