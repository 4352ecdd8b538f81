// The bill of quantities as the front end and the back end exchange it: the
// whole view, the patch that answers a cell edit or an undo, the inputs of the
// BoQ commands and the imported row. Each record is declared once.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "domain/valuation/records.h"
#include "util/enum_codec.h"
#include "util/record.h"

namespace corvane {

// Code type id (as text) to code value id; user-defined field id (as text) to
// the stored value; a compared BOQ ID to the ids of the items that carry it.
using ItemCodes = std::map<std::string, int32_t>;
using ItemUdfValues = std::map<std::string, std::string>;
using DuplicateRefs = std::map<std::string, std::vector<int32_t>>;

// What a bill holds.
#define BILL_KIND_VALUES(V) \
  V(Measured, "measured")   \
  V(Prelims, "prelims")     \
  V(ProvisionalSums, "ps")  \
  V(Dayworks, "dayworks")   \
  V(Milestone, "milestone") \
  V(Engineering, "eng")     \
  V(Variations, "vo")
CVZ_ENUM(BillKind, BILL_KIND_VALUES)

#define ID_RULE_DTO_FIELDS(F)                                 \
  F(std::string, prefix, "prefix", Id("Prefix"))              \
  F(std::string, separator, "separator", AsSent("Separator")) \
  F(int32_t, digits, "digits")                                \
  F(int32_t, start, "start")                                  \
  F(int32_t, step, "step")
CVZ_RECORD_ARRAY(IdRuleDto, ID_RULE_DTO_FIELDS)

// A bill's pay basis and an item's basis travel as stored, a blank one too.
#define BILL_ROW_FIELDS(F)                                     \
  F(int32_t, id, "id")                                         \
  F(std::string, no, "no")                                     \
  F(std::string, name, "name")                                 \
  F(BillKind, kind, "kind")                                    \
  F(std::optional<CodeText<ValuationBasis>>, pay, "pay")       \
  F(std::string, method_of_measurement, "methodOfMeasurement") \
  F(std::string, notes, "notes")                               \
  F(int32_t, sort, "sort")                                     \
  F(std::string, amount, "amount")                             \
  F(int32_t, items, "items")                                   \
  F(std::optional<IdRuleDto>, rule, "rule")
CVZ_RECORD(BillRow, BILL_ROW_FIELDS)

#define ITEM_ROW_FIELDS(F)                                   \
  F(int32_t, id, "id")                                       \
  F(int32_t, bill_id, "billId")                              \
  F(std::optional<int32_t>, parent_id, "parentId")           \
  F(std::string, section, "section")                         \
  F(std::string, reference, "ref")                           \
  F(std::string, description, "description")                 \
  F(std::string, unit, "unit")                               \
  F(std::string, qty, "qty")                                 \
  F(std::string, rate, "rate")                               \
  F(std::string, amount, "amount")                           \
  F(std::optional<std::string>, budget, "budget")            \
  F(std::optional<CodeText<ValuationBasis>>, basis, "basis") \
  F(std::optional<std::string>, fee_pct, "feePct")           \
  F(std::optional<int32_t>, variation_id, "variationId")     \
  F(std::optional<int32_t>, resource_id, "resourceId")       \
  F(std::string, activity_code, "activityCode")              \
  F(std::string, remarks, "remarks")                         \
  F(int32_t, sort, "sort")                                   \
  F(bool, is_summary, "isSummary")                           \
  F(ItemCodes, codes, "codes")                               \
  F(ItemUdfValues, udf, "udf")
CVZ_RECORD(ItemRow, ITEM_ROW_FIELDS)

// An item as the windows that link their records to items list it (measurement,
// attendance, expenses, milestones, the engineering bill, subcontracts, rate
// analysis, quotations, sums and variations): what names it, no quantities
// or rates.
// `bill` is the bill's number and name. A deleted item (or one of a deleted
// bill) is listed only while a record of the window links to it, `deleted`
// set, so the record still names it; it is never offered as a new link.
#define ITEM_CHOICE_FIELDS(F)                      \
  F(int32_t, id, "id")                             \
  F(int32_t, bill_id, "billId")                    \
  F(std::string, bill, "bill")                     \
  F(std::optional<int32_t>, parent_id, "parentId") \
  F(std::string, reference, "ref")                 \
  F(std::string, description, "description")       \
  F(std::string, unit, "unit")                     \
  F(bool, is_summary, "isSummary")                 \
  F(bool, deleted, "deleted")
CVZ_RECORD(ItemChoice, ITEM_CHOICE_FIELDS)

// How many live records of each kind that links to items refer to a set of
// items, for the question before the items are deleted.
#define ITEM_LINKS_FIELDS(F)                            \
  F(int32_t, expenses, "expenses")                      \
  F(int32_t, inspection_requests, "inspectionRequests") \
  F(int32_t, measurement_sheets, "measurementSheets")   \
  F(int32_t, positions, "positions")                    \
  F(int32_t, milestones, "milestones")                  \
  F(int32_t, engineering_stages, "engineeringStages")   \
  F(int32_t, subcontract_lines, "subcontractLines")     \
  F(int32_t, rate_analyses, "rateAnalyses")             \
  F(int32_t, quotation_lines, "quotationLines")         \
  F(int32_t, sum_instructions, "sumInstructions")       \
  F(int32_t, variation_lines, "variationLines")         \
  F(int32_t, variation_items, "variationItems")         \
  F(int32_t, time_distribution, "timeDistribution")
CVZ_RECORD(ItemLinks, ITEM_LINKS_FIELDS)

// What names a bill, for the question before it is deleted: the live
// variations that take it as their bill for added work, the months of the
// time distribution spread over it, and whether it is the engineering bill
// the engineering fee builds its items into.
#define BILL_LINKS_FIELDS(F)                            \
  F(int32_t, variations, "variations")                  \
  F(int32_t, distribution_months, "distributionMonths") \
  F(bool, engineering, "engineering")
CVZ_RECORD(BillLinks, BILL_LINKS_FIELDS)

#define BOQ_TOTALS_FIELDS(F)               \
  F(std::string, original, "original")     \
  F(std::string, variations, "variations") \
  F(std::string, revised, "revised")       \
  F(bool, from_baseline, "fromBaseline")
CVZ_RECORD(BoqTotals, BOQ_TOTALS_FIELDS)

#define BOQ_VIEW_FIELDS(F)                   \
  F(int32_t, project_id, "projectId")        \
  F(int32_t, version, "version")             \
  F(std::string, currency, "currency")       \
  F(std::vector<BillRow>, bills, "bills")    \
  F(std::vector<ItemRow>, items, "items")    \
  F(BoqTotals, totals, "totals")             \
  F(DuplicateRefs, duplicates, "duplicates") \
  F(bool, can_undo, "canUndo")               \
  F(bool, can_redo, "canRedo")
CVZ_RECORD(BoqView, BOQ_VIEW_FIELDS)

// The recalculated slice returned by cell edits and undo: the changed items and
// their summary parents, all bill totals and the contract totals. `reload` asks
// the window to reload the whole BoQ because the structure changed.
#define BOQ_PATCH_FIELDS(F)                   \
  F(int32_t, version, "version")              \
  F(std::vector<ItemRow>, items, "items")     \
  F(std::vector<int32_t>, removed, "removed") \
  F(std::vector<BillRow>, bills, "bills")     \
  F(BoqTotals, totals, "totals")              \
  F(DuplicateRefs, duplicates, "duplicates")  \
  F(bool, can_undo, "canUndo")                \
  F(bool, can_redo, "canRedo")                \
  F(bool, reload, "reload")
CVZ_RECORD(BoqPatch, BOQ_PATCH_FIELDS)

#define UPDATE_SUMMARY_FIELDS(F)            \
  F(int32_t, changed_cells, "changedCells") \
  F(int32_t, unknown_keys, "unknownKeys")   \
  F(BoqView, view, "view")
CVZ_RECORD(UpdateSummary, UPDATE_SUMMARY_FIELDS)

#define REPLACE_RESULT_FIELDS(F) \
  F(int32_t, changed, "changed") \
  F(BoqView, view, "view")
CVZ_RECORD(ReplaceResult, REPLACE_RESULT_FIELDS)

// ---- inputs ----

// The rules of an item's text columns, on every road that writes them: an
// added or appended item, a cell edit, find and replace, a workbook update.
namespace text_rules {
inline constexpr TextRule ItemRef = Id(60, "BOQ ID");
inline constexpr TextRule ItemUnit = Id(20, "Unit");
inline constexpr TextRule ItemSection = AsSent(200, "Section");
inline constexpr TextRule ItemDescription = Note(20000, "Description");
inline constexpr TextRule ItemRemarks = Note(20000, "Remarks");
inline constexpr TextRule ItemActivityCode = Id(60, "Activity code");
}  // namespace text_rules

// The rule of a cell edit's value: its column's text rule; a number, a
// choice, a code value's id or a user-defined field's value otherwise.
constexpr TextRule item_cell_rule(std::string_view field) {
  namespace r = text_rules;
  if (field == "ref") return r::ItemRef;
  if (field == "unit") return r::ItemUnit;
  if (field == "section") return r::ItemSection;
  if (field == "description") return r::ItemDescription;
  if (field == "remarks") return r::ItemRemarks;
  if (field == "activityCode") return r::ItemActivityCode;
  if (field == "qty" || field == "rate" || field == "budget" || field == "feePct") return r::Number;
  if (field.starts_with("udf:")) return r::Note;
  return r::Id;
}

#define CELL_EDIT_FIELDS(F)          \
  F(int32_t, item_id, "itemId")      \
  F(std::string, field, "field", Id) \
  F(std::optional<std::string>, value, "value")
CVZ_RECORD_ARRAY_OWN_TEXTS(CellEdit, CELL_EDIT_FIELDS)
template <>
struct RecordFields<CellEdit> {
  template <class R, class V>
  static void each(R& v, V&& visit) {
    visit("itemId", v.item_id);
    visit("field", v.field, text_rules::Id);
    visit("value", v.value, item_cell_rule(v.field));
  }
};

// A row of an edited BoQ workbook whose cells cannot be stored as they
// stand, beside where it stands: the sheet, the row's number in it and why.
#define UPDATE_FINDING_FIELDS(F)       \
  F(std::string, sheet, "sheet", Name) \
  F(int32_t, row, "row")               \
  F(std::string, text, "text", Note)
CVZ_RECORD(UpdateFinding, UPDATE_FINDING_FIELDS)

// What an edited workbook would change: the cell edits of its sound rows, and
// a finding for each row that would be refused, whose cells are left out.
#define UPDATE_PREVIEW_FIELDS(F)           \
  F(std::vector<CellEdit>, edits, "edits") \
  F(std::vector<UpdateFinding>, findings, "findings")
CVZ_RECORD(UpdatePreview, UPDATE_PREVIEW_FIELDS)

#define NEW_ITEM_FIELDS(F)                                    \
  F(int32_t, bill_id, "billId")                               \
  F(std::optional<int32_t>, after_id, "afterId")              \
  F(std::optional<int32_t>, parent_id, "parentId")            \
  F(std::string, reference, "ref", ItemRef)                   \
  F(std::string, description, "description", ItemDescription) \
  F(std::string, unit, "unit", ItemUnit)                      \
  F(std::string, qty, "qty", Number)                          \
  F(std::string, rate, "rate", Number)                        \
  F(bool, is_summary, "isSummary")
CVZ_RECORD_ARRAY(NewItem, NEW_ITEM_FIELDS)

#define FIND_REPLACE_FIELDS(F)                      \
  F(std::string, find, "find", Note)                \
  F(std::string, replace, "replace", Note)          \
  F(std::vector<std::string>, fields, "fields", Id) \
  F(bool, match_case, "matchCase")                  \
  F(bool, whole_cell, "wholeCell")                  \
  F(std::vector<int32_t>, item_ids, "itemIds")
CVZ_RECORD_ARRAY(FindReplace, FIND_REPLACE_FIELDS)

#define BILL_INPUT_FIELDS(F)                                         \
  F(std::string, no, "no", Id("Bill number"))                        \
  F(std::string, name, "name", Name)                                 \
  F(CodeText<BillKind>, kind, "kind", ByBody)                        \
  F(std::optional<CodeText<ValuationBasis>>, pay, "pay", ByBody)     \
  F(std::string, method_of_measurement, "methodOfMeasurement", Name) \
  F(std::string, notes, "notes", Note)                               \
  F(std::optional<IdRuleDto>, rule, "rule")
CVZ_RECORD_ARRAY(BillInput, BILL_INPUT_FIELDS)

#define IMPORT_ROW_FIELDS(F)                                  \
  F(std::optional<std::string>, bill_no, "billNo", Id)        \
  F(std::string, reference, "ref", ItemRef)                   \
  F(std::string, description, "description", ItemDescription) \
  F(std::string, unit, "unit", ItemUnit)                      \
  F(std::string, qty, "qty", Number)                          \
  F(std::string, rate, "rate", Number)                        \
  F(std::string, remarks, "remarks", ItemRemarks)             \
  F(bool, is_sub_item, "isSubItem")                           \
  F(bool, is_summary, "isSummary")
CVZ_RECORD_ARRAY(ImportRow, IMPORT_ROW_FIELDS)

}  // namespace corvane
