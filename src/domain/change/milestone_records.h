// The record in which a payment milestone travels to the front end and back.
// Its value and the applied and certified quantities are read-only: they are
// worked out from the linked item and the latest application on every read.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "util/record.h"

namespace corvane {

const char* milestone_doc(std::string_view key);

// Object form, or an array of exactly the eleven members.
#define MILESTONE_FIELDS(F)                                          \
  F(std::optional<int32_t>, id, "id")                                \
  F(std::string, no, "no", Id)                                       \
  F(std::string, description, "description", Note)                   \
  F(std::optional<int32_t>, item_id, "itemId")                       \
  F(std::optional<std::string>, planned_date, "plannedDate", Date)   \
  F(std::optional<std::string>, achieved_date, "achievedDate", Date) \
  F(std::string, evidence, "evidence", Note)                         \
  F(std::string, evidence_ref, "evidenceRef", Id)                    \
  F(std::optional<std::string>, value, "value", Ignored)             \
  F(std::optional<std::string>, claimed, "claimed", Ignored)         \
  F(std::optional<std::string>, certified, "certified", Ignored)
CVZ_RECORD_ARRAY_DOC(Milestone, MILESTONE_FIELDS, milestone_doc)

}  // namespace corvane
