// The records in which variations travel: a variation in the register, one
// variation with its lines, the header as the window sends it, and one line
// both as shown and as sent. Statuses, integrations and modes stay texts: the
// saves check them with messages of their own.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "util/enum_codec.h"
#include "util/record.h"

namespace corvane {

// The life cycle of a variation: drafted, pending with the client, then
// approved (its lines go into the BoQ) or rejected.
#define VARIATION_STATUS_VALUES(V) \
  V(Draft, "draft")                \
  V(Pending, "pending")            \
  V(Approved, "approved")          \
  V(Rejected, "rejected")
CVZ_ENUM(VariationStatus, VARIATION_STATUS_VALUES)
CVZ_ENUM_LABELS(VariationStatus, "Draft", "Pending", "Approved", "Rejected")

// The moves of a variation; a draft can also be deleted.
#define VO_ACTION_VALUES(V) \
  V(Submit, "submit")       \
  V(Withdraw, "withdraw")   \
  V(Approve, "approve")     \
  V(Reject, "reject")       \
  V(Reopen, "reopen")       \
  V(Delete, "delete")
CVZ_ENUM(VoAction, VO_ACTION_VALUES)

// Where an approved variation's lines go: a separate VO bill, or the bills of
// the items they change.
#define VO_INTEGRATION_VALUES(V) \
  V(Separate, "separate")        \
  V(Same, "same")
CVZ_ENUM(VoIntegration, VO_INTEGRATION_VALUES)
CVZ_ENUM_LABELS(VoIntegration, "Separate VO bill", "Same bill")

// What a line does: adds work, omits work or changes an item's rate.
#define VO_LINE_MODE_VALUES(V) \
  V(Add, "add")                \
  V(Omit, "omit")              \
  V(Rate, "rate")
CVZ_ENUM(VoLineMode, VO_LINE_MODE_VALUES)
CVZ_ENUM_LABELS(VoLineMode, "Add", "Omit", "Rate change")

const char* variation_row_doc(std::string_view key);
const char* variation_header_doc(std::string_view key);
const char* vo_line_doc(std::string_view key);

#define VARIATION_ROW_FIELDS(F)                                \
  F(int32_t, id, "id")                                         \
  F(std::string, reference, "ref")                             \
  F(std::string, title, "title")                               \
  F(std::string, reason, "reason")                             \
  F(std::string, date, "date")                                 \
  F(VariationStatus, status, "status")                         \
  F(VoIntegration, integration, "integration")                 \
  F(std::optional<int32_t>, bill_id, "billId")                 \
  F(std::optional<std::string>, approved_date, "approvedDate") \
  F(std::string, amount, "amount")                             \
  F(int32_t, lines, "lines")                                   \
  F(std::optional<int32_t>, age_days, "ageDays")               \
  F(bool, integrated, "integrated")                            \
  F(int32_t, created_deleted, "createdDeleted")                \
  F(std::optional<std::string>, bill_label, "billLabel")
CVZ_RECORD_ARRAY_DOC(VariationRow, VARIATION_ROW_FIELDS, variation_row_doc)

#define VO_LINE_ROW_FIELDS(F)                                          \
  F(std::optional<int32_t>, id, "id")                                  \
  F(std::optional<int32_t>, boq_item_id, "boqItemId")                  \
  F(std::optional<std::string>, item_ref, "itemRef", Id)               \
  F(std::string, description, "description", Note)                     \
  F(std::string, unit, "unit", Id(20))                                 \
  F(std::string, qty, "qty", Number)                                   \
  F(std::string, rate, "rate", Number)                                 \
  F(CodeText<VoLineMode>, mode, "mode", ByBody)                        \
  F(std::optional<std::string>, original_rate, "originalRate", Number) \
  F(std::string, amount, "amount", Number)
CVZ_RECORD_ARRAY_DOC(VoLineRow, VO_LINE_ROW_FIELDS, vo_line_doc)

#define VARIATION_DETAIL_FIELDS(F) \
  F(VariationRow, row, "row")      \
  F(std::vector<VoLineRow>, lines, "lines")
CVZ_RECORD_ARRAY(VariationDetail, VARIATION_DETAIL_FIELDS)

#define VARIATION_HEADER_FIELDS(F)                               \
  F(std::optional<int32_t>, id, "id")                            \
  F(std::string, reference, "ref", Id)                           \
  F(std::string, title, "title", Name)                           \
  F(std::string, reason, "reason", Note)                         \
  F(std::string, date, "date", Date)                             \
  F(CodeText<VoIntegration>, integration, "integration", ByBody) \
  F(std::optional<int32_t>, bill_id, "billId")
CVZ_RECORD_ARRAY_DOC(VariationHeader, VARIATION_HEADER_FIELDS, variation_header_doc)

}  // namespace corvane
