// Writing register rows: the proposed reference, the checked and normalised
// save under the project's version lock, the soft delete, and the owner of
// a row (which the notices reuse when a notice names a claim).
#pragma once

#include <cstdint>
#include <string>

#include "auth/session.h"
#include "domain/registers/records.h"
#include "util/result.h"
#include "util/sqlite.h"

namespace corvane {

struct RegisterRowOwner {
  int32_t project_id = 0;
  std::string register_key;
};

// The project and register of a live row; "Row not found." otherwise.
Result<RegisterRowOwner> register_row_owner(Connection& conn, int32_t row_id);

// Prefix and the count of the register's rows plus one, deleted rows counted
// so that a deleted row's number is not proposed again.
Result<std::string> next_register_ref(Connection& conn, int32_t project_id, const RegisterDef& def);

// Read access and membership, then the key.
Result<std::string> propose_register_ref(Connection& conn, const Session& session, int32_t project_id,
                                         std::string_view register_key);

// Checks access (write, membership), the key, the values and the status
// before taking the version; answers the row's id. Callers outside the
// window (demo data) pass the project's current version on each call.
Result<int32_t> upsert_register_row(Connection& conn, const Session& session, int32_t project_id,
                                    int32_t expected_version, std::string_view register_key,
                                    const RegisterRowInput& row);

Status delete_register_row(Connection& conn, const Session& session, int32_t row_id, int32_t expected_version);

}  // namespace corvane
