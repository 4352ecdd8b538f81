// The diagnostics archive for support: a zip holding versions.json and a copy
// of every log file, and nothing from the workspace but its schema number.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>

#include "app/app_state.h"
#include "util/clock.h"
#include "util/record.h"
#include "util/result.h"

namespace corvane {

// The version object of versions.json, keys in ascending byte order.
Json diagnostics_versions(SystemTime created, std::optional<int64_t> schema_workspace);

// Writes the archive to `path` (used as given, replacing any file there). The
// archive is built beside it under a temporary name and renamed into place,
// so a failed export leaves no partial file behind.
Status export_diagnostics(AppState& state, const std::filesystem::path& path);

}  // namespace corvane
