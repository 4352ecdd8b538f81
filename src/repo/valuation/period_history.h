// Past certificates: interim certificates issued before the project came into
// the system, entered as applications that carry the certificate's stored
// values instead of item quantities. They stand in the sequence of
// applications like any certified or paid one, so later applications
// continue their numbering and cut-offs.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "auth/session.h"
#include "domain/valuation/records.h"
#include "util/result.h"
#include "util/sqlite.h"

namespace corvane {

// Adds one past certificate after the project's last live application and
// returns the new application's id. The version is raised but not returned.
// A missing certification date takes the cut-off's.
Result<int32_t> add_past_certificate(Connection& conn, const Session& s, int32_t project_id, int32_t version,
                                     const std::string& cutoff, const std::string& status,
                                     const std::optional<std::string>& certified_at, const std::string& ipc_ref,
                                     const Hist& hist);

}  // namespace corvane
