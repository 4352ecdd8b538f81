// The files no writer of a user's file may replace: an open workspace
// database with its -wal, -shm and -journal files, its ".open" marker and the
// names a restore works under, and its backups folder with everything inside
// it. Replacing the database by a rename would leave the open connections
// writing to a file no name leads to any more, so every later write would be
// lost; the backups are what a restore needs.
//
// The application registers them while a workspace is open; the replacing
// writers (replace_file.h) ask before they write. A destination is compared
// with them as the file system sees it: by device and inode when it exists
// (links, hard links, another spelling of the same path), and by its folder's
// device and inode and its name when it does not exist yet, the name compared
// ignoring letter case where that folder does.
#pragma once

#include <cstdint>
#include <filesystem>

namespace corvane {

// Keeps `database` and `backups` protected for as long as it lives.
class ProtectedFiles {
 public:
  ProtectedFiles(const std::filesystem::path& database, const std::filesystem::path& backups);
  ~ProtectedFiles();
  ProtectedFiles(const ProtectedFiles&) = delete;
  ProtectedFiles& operator=(const ProtectedFiles&) = delete;

 private:
  uint64_t id_;
};

// Whether writing `dest` would replace a protected file, or put a file into a
// protected folder.
bool is_protected_destination(const std::filesystem::path& dest);

}  // namespace corvane
