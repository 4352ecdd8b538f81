// Where things live on Linux: the Documents folder (XDG user dirs), the
// per-user configuration folder and the log folder.
#pragma once

#include <filesystem>
#include <optional>

namespace corvane {

inline constexpr const char* kAppIdentifier = "corvane";

// The user's Documents folder, else the home folder; nullopt when neither exists.
std::optional<std::filesystem::path> base_folder();
std::optional<std::filesystem::path> config_folder();
std::filesystem::path log_folder();
// A per-user folder for the single-instance lock and socket.
std::filesystem::path runtime_folder();

}  // namespace corvane
