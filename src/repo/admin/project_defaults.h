// The workspace project defaults: the contract and payment terms every new
// project starts from, kept as one JSON text in `workspace_settings` under
// the key "projectDefaults".
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "auth/session.h"
#include "domain/admin/project_records.h"
#include "util/result.h"
#include "util/sqlite.h"

namespace corvane {

// The record in force while nothing usable is stored.
ProjectDefaults builtin_project_defaults();

// The stored form: compact, the 16 keys in declaration order, non-ASCII
// text unescaped.
std::string project_defaults_text(const ProjectDefaults& d);

// Reads a stored text back: an object (any key order, unknown keys skipped,
// none of the 16 keys twice) or an array of exactly 16 elements, strictly
// typed, nothing but white space after it. Anything else gives none.
std::optional<ProjectDefaults> read_project_defaults_text(std::string_view text);

// The stored record, or none when no row is stored or its text does not
// read back. Only reads; checks no access.
Result<std::optional<ProjectDefaults>> load_project_defaults(Connection& conn);

// The record in force: the stored one, else the built-in one.
Result<ProjectDefaults> get_project_defaults(Connection& conn);

// Administrators only; checks the values and stores the record with its
// audit event.
Status save_project_defaults(Connection& conn, const Session& s, const ProjectDefaults& d);

}  // namespace corvane
