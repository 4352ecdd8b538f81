// What another program is doing to a workspace, in words, for a writer that
// waited past the busy time-out for the write lock: restoring a backup into
// it, importing into a project, copying one or adding the demo projects.
// Each is seen in a lock the other program holds (the restore's copy, the
// long write's sign on the marker), so a program that was killed says
// nothing any more.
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
inline constexpr char kCopyingProject[] = "Another program is copying a project. Try again in a moment.";
inline constexpr char kAddingDemoProjects[] = "Another program is adding the demo projects. Try again in a moment.";

// Nothing when no such work is seen (the caller then says kWorkspaceBusy,
// util/sqlite.h). `project_id` is the project the waiting write is for, if
// any.
std::optional<CommandError> busy_words(const std::filesystem::path& workspace, std::optional<int32_t> project_id);
// The same without the restore: for the restore itself, whose own copy is
// locked.
std::optional<CommandError> long_write_words(const std::filesystem::path& workspace, std::optional<int32_t> project_id);

}  // namespace corvane
