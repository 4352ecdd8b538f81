// The workspace's rate library: search, hand edits, copies of priced BoQ
// items and workbook imports. It belongs to no project: no version, no audit.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "auth/session.h"
#include "domain/pricing/records.h"
#include "util/result.h"
#include "util/sqlite.h"

namespace corvane {

// Live entries whose description, code or tags contain the trimmed query
// (LIKE rules: ASCII case folded, % and _ wildcards), by description, at most 2,000.
Result<std::vector<LibraryRate>> search_rate_library(Connection& conn, const Session& session, std::string_view query);
Result<int32_t> save_library_rate(Connection& conn, const Session& session, const LibraryRate& rate);
Status delete_library_rate(Connection& conn, const Session& session, int32_t id);
// One entry per live, non-summary item of the project with a non-zero rate,
// all written in one transaction. Answers the number added.
Result<int32_t> add_items_to_library(Connection& conn, const Session& session, int32_t project_id,
                                     const std::vector<int32_t>& item_ids);
Result<int32_t> import_rate_library(Connection& conn, const Session& session, const std::string& path);

}  // namespace corvane
