// Writing a file a user named, replacing what is there in one step. Every
// writer of a user's file (workbooks, letters, the diagnostics archive) goes
// through here, so they all refuse the same targets before anything is
// written: a path the system would cut short at a NUL, a target that is not a
// plain file (a device, a pipe, a folder, or a link, whose rename would
// replace the link and not its file), a folder that is not there, and the
// open workspace's files and backups (util/protected_paths.h). The new
// content goes to a temporary file beside the target (same folder, so the
// rename stays on one file system), is checked, reaches the disk, and only
// then is renamed over the target. A failure leaves any existing file as it
// was and no temporary file behind; a replaced file keeps its permissions.
#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

#include "util/file_errors.h"
#include "util/result.h"

namespace corvane {

// How a link as the target reads. Sentence: "… is not a regular file.".
// System: "not a regular file". Either way an empty path is `invalid`
// "Choose a file.", a folder `invalid` "Choose a file, not a folder.", a
// device or a pipe `invalid` "Choose a file, not a device or a pipe.", a
// NUL `invalid` "The path contains a NUL character.", and a failure of the
// system carries the words of write_error_text (util/file_errors.h): "Choose
// a folder that exists.", "The file name is too long.", or the system's text
// where there are none.
enum class RefusalWords { Sentence, System };

struct ReplaceSteps {
  // Writes the new content into the temporary file: through `fd`, or by
  // opening `temp` afresh by its name (for a library that takes a file name).
  std::function<Status(int fd, const std::filesystem::path& temp)> fill = {};
  // Checks the written file, opened read-only, before it replaces anything.
  // Optional.
  std::function<Status(int fd)> verify = {};
};

// The refusal of a protected destination: `invalid`, in these words from
// every writer.
inline constexpr char kOpenWorkspaceRefusal[] = "Choose another file: this one is the open workspace.";

// A folder as the destination, from every writer: `invalid`, kChooseAFile
// (util/file_errors.h).

// A path holding a NUL, where the system's own words are asked for.
inline constexpr char kPathHasNulSentence[] = "The path contains a NUL character.";

// Every other failure is a `database` error holding only the reason, which
// the caller puts in its own words with `replace_failure`.
Status replace_file(const std::filesystem::path& dest, const ReplaceSteps& steps,
                    RefusalWords words = RefusalWords::Sentence);

// `bytes` as the whole new content.
Status write_file_replacing(const std::filesystem::path& dest, const std::string& bytes,
                            RefusalWords words = RefusalWords::Sentence);

// `failure` of replace_file in the caller's words: "{prefix}{reason}", kind
// database; a refusal of the destination (`invalid`) is kept as it is.
CommandError replace_failure(std::string_view prefix, CommandError failure);

// Writes all of `bytes` to `fd`, retrying short and interrupted writes.
Status write_all(int fd, std::string_view bytes);

}  // namespace corvane
