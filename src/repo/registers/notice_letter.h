// A notice's letter written as a word-processing document at the path the
// user chose, and logged.
#pragma once

#include <cstdint>
#include <string>

#include "auth/session.h"
#include "util/result.h"
#include "util/sqlite.h"

namespace corvane {

// "Notice not found." before any access check; then the list's access check.
// The file is replaced only once the whole archive is written; errors read
// "Could not write the letter: …". The export log row follows the file, and
// its failure is ignored.
Status export_notice_letter(Connection& conn, const Session& session, int32_t notice_id, const std::string& path);

}  // namespace corvane
