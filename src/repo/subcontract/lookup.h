// The look-up every operation on one subcontract starts with, before any
// access check, the text of a stored percentage, and reading as of one moment.
#pragma once

#include <cstdint>
#include <string>

#include "util/result.h"
#include "util/sqlite.h"

namespace corvane {

inline constexpr const char* kSubcontractNotFound = "Subcontract not found.";

// The project of a live subcontract; "Subcontract not found." otherwise.
Result<int32_t> lookup_subcontract_project(Connection& conn, int32_t subcontract_id);

// Runs `read` in one deferred transaction, or in the caller's when one is
// open, so reads that are paired by position see the same moment.
template <class F>
auto read_as_of_one_moment(Connection& conn, F&& read) -> decltype(read()) {
  if (conn.in_transaction()) return read();
  CVZ_TRY_ASSIGN(Transaction tx, Transaction::deferred(conn));
  auto answer = read();
  if (!answer.ok()) return answer;
  CVZ_TRY_STATUS(tx.commit());
  return answer;
}

// A ×10,000 column as decimal text without trailing zeros (125000 gives 12.5).
std::string read_pct_text(const Statement& st, int col);

}  // namespace corvane
