// The export self-check: writes a small sample workbook through the shared
// workbook helpers into a temporary folder of its own, then checks the file
// as a zip package, as XML parts and as a spreadsheet reader sees it. It
// runs as a background job; the job runner supplies the progress reporter.
#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include <xlsxwriter.h>

namespace corvane {

// Reports progress; answers false when a cancel was asked for.
using ProgressReporter = std::function<bool(int percent, const std::string& message)>;

struct SelfCheckOutcome {
  enum class Kind { Finished, Cancelled, Failed };
  Kind kind = Kind::Finished;
  std::string error;  // Failed only
};

// The job's body. Its folder is made inside `temp_root` (the system's
// temporary folder unless a caller chooses another) and removed at the end,
// whatever the outcome.
SelfCheckOutcome run_export_self_check(const ProgressReporter& report,
                                       const std::filesystem::path& temp_root = std::filesystem::temp_directory_path());

// The sample workbook alone; the library's error when it cannot be written.
lxw_error write_self_check_workbook(const std::filesystem::path& file);
// Problems found in a written workbook, in the order found; empty when valid.
std::vector<std::string> check_written_workbook(const std::filesystem::path& file);

}  // namespace corvane
