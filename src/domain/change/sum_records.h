// The records in which provisional and prime-cost sums travel to the front
// end: one line of the sum statement at a cut-off (SumRow) and one
// instruction spending part of a sum (Instruction). Amounts and quantities are
// the texts the front end shows.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "util/enum_codec.h"
#include "util/record.h"

namespace corvane {

// A provisional sum, or a prime-cost sum.
#define SUM_KIND_VALUES(V) \
  V(ProvisionalSum, "ps")  \
  V(PrimeCost, "pc")
CVZ_ENUM(SumKind, SUM_KIND_VALUES)
CVZ_ENUM_LABELS(SumKind, "PS", "PC")

// One sum at the statement's cut-off; every amount is worked out when read.
// `deleted`: the sum's item was deleted from the BoQ while live instructions
// were against it; it stays on the statement with them, allowing nothing.
#define SUM_ROW_FIELDS(F)                    \
  F(int32_t, item_id, "itemId")              \
  F(std::string, reference, "ref")           \
  F(std::string, description, "description") \
  F(std::string, bill, "bill")               \
  F(SumKind, kind, "kind")                   \
  F(std::string, allowance, "allowance")     \
  F(std::string, instructed, "instructed")   \
  F(std::string, balance, "balance")         \
  F(std::string, certified, "certified")     \
  F(std::string, adjustment, "adjustment")   \
  F(bool, check, "check")                    \
  F(int32_t, instructions, "instructions")   \
  F(bool, deleted, "deleted")
CVZ_RECORD(SumRow, SUM_ROW_FIELDS)

// One instruction against a sum. Object form, or an array of exactly the
// seven members; amount and qty are number texts on input.
#define INSTRUCTION_FIELDS(F)                      \
  F(std::optional<int32_t>, id, "id")              \
  F(int32_t, item_id, "itemId")                    \
  F(std::string, reference, "ref", Id)             \
  F(std::string, date, "date", Date)               \
  F(std::string, description, "description", Note) \
  F(std::string, amount, "amount", Number)         \
  F(std::optional<std::string>, qty, "qty", Number)
CVZ_RECORD_ARRAY(Instruction, INSTRUCTION_FIELDS)

}  // namespace corvane
