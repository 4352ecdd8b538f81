// Files written under a name of their own and given their final name only
// when whole (a backup's partial copy, a new workspace being built): who
// writes one, and the exclusive move to the final name.
//
// The writer's mark, "<host>-<pid>", goes into the scratch file's name. A
// file being written is held by a lock that goes with its writer, and a
// clean-up leaves a held file alone; where the file system keeps no locks,
// the name alone tells a later run that the writer is gone.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace corvane {

// This process's mark, the same for every call.
std::string scratch_owner();

// Whether `owner`, as scratch_owner wrote it, names a process of this host
// that has ended. Another host's process, or one that cannot be told, is not
// gone.
bool scratch_owner_gone(std::string_view owner);

// Whether `owner` names a process of this host that is still running.
// Another host's process, or one that cannot be told, is not.
bool scratch_owner_running(std::string_view owner);

// Gives the file `from` the name `to` in one step unless `to` is taken: 0, or
// EEXIST when another file has the name, or the system's error. Where the
// file system can move only by replacing, the name is looked at just before.
int move_to_new_name(const std::filesystem::path& from, const std::filesystem::path& to);

}  // namespace corvane
