// A fee schedule read from the first sheet of a workbook replaces the
// project's engineering stages and their deliverables; stages whose item has
// been claimed stay, at share 0. Every import is recorded.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "auth/session.h"
#include "domain/common/sheet_rows.h"
#include "util/decimal.h"
#include "util/result.h"
#include "util/sqlite.h"

namespace corvane {

struct FeeScheduleDeliverable {
  std::string name;
  Decimal weight;
};
struct FeeScheduleStage {
  std::string name;
  Decimal share;   // of the stage's own rows
  Decimal amount;  // of all its rows
  std::vector<FeeScheduleDeliverable> deliverables;
};

// The stages in order of first appearance, or the refusal of a sheet without
// a header or without stages below it, or with a cell they are taken from
// saved without its result.
Result<std::vector<FeeScheduleStage>> read_fee_schedule(const SheetTable& table);

// Answers the number of stages inserted.
Result<int32_t> import_fee_schedule(Connection& conn, const Session& s, int32_t project_id, int32_t version,
                                    const std::string& path);

}  // namespace corvane
