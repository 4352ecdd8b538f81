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

// No path at all, where a file is wanted.
inline constexpr char kNoFileChosen[] = "Choose a file.";
// A folder where a file is wanted, read or written.
inline constexpr char kChooseAFile[] = "Choose a file, not a folder.";
// Something that is neither a file nor a folder (a device, a pipe, a socket)
// where a file is wanted.
inline constexpr char kChooseAPlainFile[] = "Choose a file, not a device or a pipe.";
// A file where a folder is wanted.
inline constexpr char kChooseAFolder[] = "Choose a folder, not a file.";
// The folder of a file to write is missing, or a name on the way to it is a
// file.
inline constexpr char kChooseAFolderThatExists[] = "Choose a folder that exists.";
inline constexpr char kFileNameTooLong[] = "The file name is too long.";

// The words for `err` (an errno value) met while writing a file the user
// named.
std::string write_error_text(int err);

// The words for `err` met while opening `path` to read it: a missing file is
// named ("The file … does not exist."), an empty path is kNoFileChosen.
std::string read_error_text(int err, const std::filesystem::path& path);

// Whether `path` names a file there to read, looked at before a reader
// guesses the file's format from its name: `invalid` with the words of
// read_error_text, kChooseAFile for a folder or kChooseAPlainFile for a
// device or a pipe. A path with a NUL is left to the reader's own opening.
Status check_file_to_read(const std::filesystem::path& path);

}  // namespace corvane
