// What a user is told when a file they named cannot be read or written. The
// system's texts ("No such file or directory", "File name too long") name
// what went wrong in the system's terms; these say what to do about it, the
// same from every reader and every writer. A failure with no words of its own
// keeps the system's text. Callers put their own prefix ("Could not write the
// workbook: ", "Cannot open the file: ") before the words and keep their own
// error kind.
#pragma once

#include <filesystem>
#include <string>

#include "util/result.h"

namespace corvane {

// A folder where a file is wanted, read or written.
inline constexpr char kChooseAFile[] = "Choose a file, not a folder.";
// The folder of a file to write is missing, or a name on the way to it is a
// file.
inline constexpr char kChooseAFolderThatExists[] = "Choose a folder that exists.";
inline constexpr char kFileNameTooLong[] = "The file name is too long.";

// The words for `err` (an errno value) met while writing a file the user
// named.
std::string write_error_text(int err);

// The words for `err` met while opening `path` to read it: a missing file is
// named ("The file … does not exist.").
std::string read_error_text(int err, const std::filesystem::path& path);

// Whether `path` names something there to read, looked at before a reader
// guesses the file's format from its name: `invalid` with the words of
// read_error_text, or kChooseAFile for a folder. A path with a NUL, and what
// is there but is not a plain file, are left to the reader's own opening.
Status check_file_to_read(const std::filesystem::path& path);

}  // namespace corvane
