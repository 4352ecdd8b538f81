// The audit trail: one row of audit_events per change a user makes, written
// on the caller's connection inside the caller's transaction, so a change and
// its trail are committed or rolled back together.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include <nlohmann/json.hpp>

#include "util/sqlite.h"

namespace corvane {

// One row of audit_events. `before` and `after` are stored as compact JSON
// with the keys of every object in ascending byte order; absent is NULL, a
// JSON null is the text "null". The engine's error comes back unconverted.
std::optional<SqlError> write_audit_event(Connection& conn, int32_t user_id, std::optional<int32_t> project_id,
                                          std::string_view entity, std::optional<int32_t> entity_id,
                                          std::string_view action, const std::optional<nlohmann::json>& before,
                                          const std::optional<nlohmann::json>& after);
// The same, with the engine's error turned into the command's.
Status audit_event(Connection& conn, int32_t user_id, std::optional<int32_t> project_id, std::string_view entity,
                   std::optional<int32_t> entity_id, std::string_view action,
                   const std::optional<nlohmann::json>& before = std::nullopt,
                   const std::optional<nlohmann::json>& after = std::nullopt);

}  // namespace corvane
