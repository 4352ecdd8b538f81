// The records of the classification and history of a BoQ: code types with
// their values, user-defined fields, resources, baselines and their
// comparison with the live BoQ, saved grid layouts and saved filters.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "util/enum_codec.h"
#include "util/record.h"
#include "util/text_rule.h"

namespace corvane {

// What a user-defined field holds.
#define UDF_KIND_VALUES(V) \
  V(Text, "text")          \
  V(Number, "number")      \
  V(Date, "date")          \
  V(List, "list")
CVZ_ENUM(UdfKind, UDF_KIND_VALUES)

// How an item of the live BoQ differs from a baseline: new, gone, another
// quantity or rate, or only another reference or description.
#define BASELINE_CHANGE_VALUES(V) \
  V(Added, "added")               \
  V(Removed, "removed")           \
  V(Changed, "changed")           \
  V(Renamed, "renamed")
CVZ_ENUM(BaselineChange, BASELINE_CHANGE_VALUES)

// A code type's name and a code value's code, held to the same rule by the
// commands that add them and by a project file that brings them.
namespace text_rules {
inline constexpr TextRule CodeTypeName = Required(120, "Code type name");
inline constexpr TextRule CodeValueCode = Required(120, "Code");
}  // namespace text_rules

#define CODE_VALUE_FIELDS(F)                       \
  F(int32_t, id, "id")                             \
  F(int32_t, type_id, "typeId")                    \
  F(std::optional<int32_t>, parent_id, "parentId") \
  F(std::string, code, "code", CodeValueCode)      \
  F(std::string, description, "description", Note)
CVZ_RECORD(CodeValue, CODE_VALUE_FIELDS)

#define CODE_TYPE_FIELDS(F)                          \
  F(int32_t, id, "id")                               \
  F(std::optional<int32_t>, project_id, "projectId") \
  F(std::string, name, "name", CodeTypeName)         \
  F(std::vector<CodeValue>, values, "values")
CVZ_RECORD(CodeType, CODE_TYPE_FIELDS)

// `kind` travels as "type": the argument that creates a field is `kind`.
#define UDF_FIELDS(F)                                \
  F(int32_t, id, "id")                               \
  F(std::optional<int32_t>, project_id, "projectId") \
  F(std::string, name, "name")                       \
  F(UdfKind, kind, "type")                           \
  F(std::vector<std::string>, options, "options")
CVZ_RECORD(Udf, UDF_FIELDS)

#define RESOURCE_FIELDS(F)                           \
  F(int32_t, id, "id")                               \
  F(std::optional<int32_t>, project_id, "projectId") \
  F(std::string, name, "name")                       \
  F(std::string, role, "role")
CVZ_RECORD(Resource, RESOURCE_FIELDS)

#define BASELINE_FIELDS(F)           \
  F(int32_t, id, "id")               \
  F(std::string, name, "name")       \
  F(bool, is_contract, "isContract") \
  F(std::string, total, "total")     \
  F(int32_t, items, "items")         \
  F(std::string, created_at, "createdAt")
CVZ_RECORD(Baseline, BASELINE_FIELDS)

#define BASELINE_DIFF_FIELDS(F)                                    \
  F(std::string, bill_no, "billNo")                                \
  F(std::string, reference, "ref")                                 \
  F(std::string, description, "description")                       \
  F(BaselineChange, change, "change")                              \
  F(std::optional<std::string>, baseline_qty, "baselineQty")       \
  F(std::optional<std::string>, current_qty, "currentQty")         \
  F(std::optional<std::string>, baseline_rate, "baselineRate")     \
  F(std::optional<std::string>, current_rate, "currentRate")       \
  F(std::optional<std::string>, baseline_amount, "baselineAmount") \
  F(std::optional<std::string>, current_amount, "currentAmount")   \
  F(std::string, difference, "difference")
CVZ_RECORD(BaselineDiff, BASELINE_DIFF_FIELDS)

// The three texts are JSON kept as text: stored and returned unchanged.
#define LAYOUT_FIELDS(F)                                     \
  F(std::optional<int32_t>, id, "id")                        \
  F(std::string, name, "name", Required(120, "Layout name")) \
  F(std::string, window, "window", AsSent)                   \
  F(bool, shared, "shared")                                  \
  F(std::string, columns, "columns", Note(100000))           \
  F(std::optional<std::string>, group1, "group1", AsSent)    \
  F(std::optional<std::string>, group2, "group2", AsSent)    \
  F(std::string, sort, "sort", Note(100000))                 \
  F(std::string, filters, "filters", Note(100000))
CVZ_RECORD(Layout, LAYOUT_FIELDS)

#define SAVED_FILTER_FIELDS(F)                               \
  F(std::optional<int32_t>, id, "id")                        \
  F(std::string, name, "name", Required(120, "Filter name")) \
  F(std::string, rules, "rules", Note(100000))
CVZ_RECORD(SavedFilter, SAVED_FILTER_FIELDS)

}  // namespace corvane
