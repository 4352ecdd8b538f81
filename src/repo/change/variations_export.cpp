// The VO register workbook of a project, recorded in the list of exports.
#include "export/vo_register_workbook.h"
#include "repo/change/variations.h"
#include "util/clock.h"

namespace corvane {

Status export_vo_register(Connection& conn, const Session& s, int32_t project_id, const std::filesystem::path& path) {
  CVZ_TRY_ASSIGN(const std::vector<VariationDetail> details, load_variation_details(conn, s, project_id));
  std::string label;
  {
    CVZ_TRY_ASSIGN(Statement st,
                   conn.query("SELECT code || ' \u2014 ' || name FROM projects WHERE id = ?1", project_id));
    CVZ_TRY_STATUS(st.expect_row());
    label = st.text(0);
  }
  CVZ_TRY_STATUS(write_vo_register_workbook(details, label, path));
  // The workbook is written; failing to record it does not undo that.
  (void)conn.execute("INSERT INTO exports (user_id, type, file, created_at) VALUES (?1, 'vo_register', ?2, ?3)",
                     s.user_id, path.string(), now_timestamp());
  return {};
}

}  // namespace corvane
