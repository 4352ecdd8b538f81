// Opening a file a user named for reading. The name may lead anywhere: a FIFO
// or a terminal would block the reader for ever, a directory or a device
// reads as nonsense. The file is opened without blocking and accepted only
// when it is a regular file, so every reader sees the same checked file.
#pragma once

#include <cstdio>
#include <filesystem>
#include <string>

namespace corvane {

// The system's own words for what is there but is no plain file.
inline constexpr char kNotRegularFile[] = "not a regular file";
// The system reads a path only up to a NUL, which would name another file.
inline constexpr char kPathHasNul[] = "the path contains a NUL character.";

// A descriptor of a regular file opened read-only (close-on-exec), or -1 with
// `error` set to the reason: the words of read_error_text
// (util/file_errors.h), kChooseAFile for a folder, kChooseAPlainFile for a
// device or a pipe, or kPathHasNul.
int open_user_file(const std::filesystem::path& path, std::string& error);

// The same, as a stdio stream; nullptr with `error` set.
std::FILE* open_user_stream(const std::filesystem::path& path, std::string& error);

}  // namespace corvane
