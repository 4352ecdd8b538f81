// The records in which the engineering-services bill travels: the bill of one
// project at a cut-off, one fee stage and one deliverable. The figures and the
// status are worked out at each read; the saves ignore them, but a stage or a
// deliverable sent back must still carry them, well formed.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "util/enum_codec.h"
#include "util/record.h"

namespace corvane {

// Where a deliverable stands at a cut-off; worked out on every read.
#define DELIVERABLE_STATUS_VALUES(V) \
  V(Approved, "approved")            \
  V(Submitted, "submitted")          \
  V(Late, "late")                    \
  V(Open, "open")
CVZ_ENUM(DeliverableStatus, DELIVERABLE_STATUS_VALUES)

const char* stage_row_doc(std::string_view key);
const char* deliverable_row_doc(std::string_view key);

// Object form, or an array of exactly the eleven members.
#define DELIVERABLE_ROW_FIELDS(F)                                                 \
  F(std::optional<int32_t>, id, "id")                                             \
  F(int32_t, stage_id, "stageId")                                                 \
  F(std::string, name, "name", Name)                                              \
  F(std::string, weight, "weight", Number)                                        \
  F(std::optional<std::string>, planned, "planned", Date)                         \
  F(std::optional<std::string>, submitted, "submitted", Date)                     \
  F(std::optional<std::string>, approved, "approved", Date)                       \
  F(std::optional<std::string>, earned_override_pct, "earnedOverridePct", Number) \
  F(std::string, transmittal_ref, "transmittalRef", Id)                           \
  F(CodeText<DeliverableStatus>, status, "status", Ignored)                       \
  F(std::string, earned_pct, "earnedPct", Ignored)
CVZ_RECORD_ARRAY_DOC(DeliverableRow, DELIVERABLE_ROW_FIELDS, deliverable_row_doc)

// Object form, or an array of exactly the nine members.
#define STAGE_ROW_FIELDS(F)                            \
  F(std::optional<int32_t>, id, "id")                  \
  F(std::string, name, "name", Name)                   \
  F(std::string, share_pct, "sharePct", Number)        \
  F(std::optional<int32_t>, boq_item_id, "boqItemId")  \
  F(std::string, amount, "amount", Ignored)            \
  F(std::string, progress_pct, "progressPct", Ignored) \
  F(std::string, earned, "earned", Ignored)            \
  F(bool, claimed_in_ipc, "claimedInIpc")              \
  F(std::vector<DeliverableRow>, deliverables, "deliverables")
CVZ_RECORD_ARRAY_DOC(StageRow, STAGE_ROW_FIELDS, stage_row_doc)

#define ENG_VIEW_FIELDS(F)                                      \
  F(std::string, fee, "fee")                                    \
  F(std::string, earn_on_submission_pct, "earnOnSubmissionPct") \
  F(std::string, earn_on_approval_pct, "earnOnApprovalPct")     \
  F(std::optional<int32_t>, bill_id, "billId")                  \
  F(std::string, cutoff, "cutoff")                              \
  F(std::vector<StageRow>, stages, "stages")                    \
  F(std::string, total_share, "totalShare")                     \
  F(std::string, total_amount, "totalAmount")                   \
  F(std::string, total_earned, "totalEarned")                   \
  F(std::vector<std::string>, warnings, "warnings")
CVZ_RECORD(EngView, ENG_VIEW_FIELDS)

}  // namespace corvane
