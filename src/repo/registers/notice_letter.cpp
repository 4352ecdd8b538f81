#include "repo/registers/notice_letter.h"

#include <filesystem>

#include "domain/registers/notice_text.h"
#include "export/notice_letter.h"
#include "repo/registers/notices.h"
#include "util/clock.h"
#include "util/replace_file.h"

namespace corvane {

Status export_notice_letter(Connection& conn, const Session& session, int32_t notice_id, const std::string& path) {
  CVZ_TRY_ASSIGN(const int32_t project_id, notice_project(conn, notice_id));
  CVZ_TRY_ASSIGN(const std::vector<Notice> notices, load_notices(conn, session, project_id));
  const Notice* notice = nullptr;
  for (const auto& n : notices) {
    if (n.id == notice_id) {
      notice = &n;
      break;
    }
  }
  if (!notice) return CommandError::not_found("Notice not found.");
  // Filled from the notice as it stands, so later edits of its fields count.
  const std::string letter = fill_placeholders(
      notice->body,
      notice_letter_values({notice->no, notice->clause, notice->recipient, notice->subject,
                            notice->date ? std::optional<std::string_view>(*notice->date) : std::nullopt,
                            notice->event_date ? std::optional<std::string_view>(*notice->event_date) : std::nullopt}));
  CVZ_TRY_ASSIGN(const std::string archive, notice_letter_archive(letter, clock_now()));
  // Written beside the target and renamed over it, so a failed write never
  // leaves the user's existing file cut short; refusals in the system's words.
  if (auto written = write_file_replacing(std::filesystem::path(path), archive, RefusalWords::System); !written.ok()) {
    return replace_failure("Could not write the letter: ", std::move(written).error());
  }
  (void)conn.execute("INSERT INTO exports (user_id, type, file, created_at) VALUES (?1, 'notice', ?2, ?3)",
                     session.user_id, path, now_timestamp());
  return {};
}

}  // namespace corvane
