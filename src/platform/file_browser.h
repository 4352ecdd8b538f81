// The in-page file browser's view of the disk under --serve, where the page
// cannot learn a path by itself: one folder's sub-folders and files, and
// whether a path is already taken (for the "replace it?" question).
#pragma once

#include <string>

#include "util/record.h"

namespace corvane {

// {folder, parent, entries: [{name, folder}]}: folders first, then files,
// each by name regardless of case; hidden entries are left out. An empty
// `path` means the user's Documents (else home) folder. Fails with a
// sentence the page shows when the folder cannot be read, or with
// kChooseAFolder (util/file_errors.h) for a file.
bool list_folder(const std::string& path, Json& out, std::string& error);

// {exists, folder}
Json path_status(const std::string& path);

}  // namespace corvane
