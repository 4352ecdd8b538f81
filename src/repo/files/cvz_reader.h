// Reading a project file a user chose. The file comes from outside: its
// members are read by name into memory (never extracted, no name used as a
// path), every read is bounded, and anything past a bound or out of shape is
// "not a project file", never a crash.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "repo/files/cvz_snapshot.h"
#include "util/result.h"

namespace corvane {

inline constexpr const char* kNotProjectFile = "This is not an Corvane project file (.cvz).";
inline constexpr const char* kProjectFileTooLarge = "This project file is too large to read.";
inline constexpr const char* kNewerProjectFile =
    "This project file was saved by a newer version of Corvane. Please update the app.";

// The whole file as a snapshot. Files of this build's schema and older read;
// a newer layout or schema is refused before the data is read, and data past
// the bounds on its size and on the memory it would take is too large.
Result<CvzSnapshot> read_cvz_file(const std::filesystem::path& path);

// A JSON whole number that fits 64 signed bits (not 5.0, not 2^63).
std::optional<int64_t> json_int64(const JsonIn& v);

// The cell of the first column named `column` in the first row; null when
// there is no such column, no row, or the row is too short.
const JsonIn* project_cell(const TableData& t, std::string_view column);
// The same cell when it is a text, else "".
std::string project_cell_text(const TableData& t, std::string_view column);

}  // namespace corvane
