// What another program is doing to a workspace, in words, for a writer that
// waited past the busy time-out for the write lock: restoring a backup into
// it, or importing into a project. Both are seen in locks the other program
// holds (the restore's copy, the import's sign on the marker), so a program
// that was killed says nothing any more.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>

#include "util/error.h"

namespace corvane {

inline constexpr char kImportingIntoProject[] =
    "Another program is importing into this project. Try again in a moment.";
inline constexpr char kImportingIntoAnother[] =
    "Another program is importing into another project. Try again in a moment.";
inline constexpr char kImportingIntoSome[] = "Another program is importing into a project. Try again in a moment.";

// Nothing when no such work is seen. `project_id` is the project the waiting
// write is for, if any.
std::optional<CommandError> busy_words(const std::filesystem::path& workspace, std::optional<int32_t> project_id);

}  // namespace corvane
