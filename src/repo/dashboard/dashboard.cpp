// The dashboard request: the cut-off, one project dashboard per id in the
// order asked, then the view of one project or the summary of several; the
// user's section layout; and the workbook export.
#include "repo/dashboard/dashboard.h"

#include <nlohmann/json.hpp>

#include "domain/dashboard/sections.h"
#include "export/dashboard_workbook.h"
#include "repo/admin/reads.h"
#include "repo/common/checks.h"
#include "util/clock.h"
#include "util/json_text.h"

namespace corvane {

namespace {

// Runs only when build_dashboard is left with a single project. The narrative gets alerts worked
// out afresh from the figures and the thresholds, while the list shown in the view is the one the
// caller passes in.
DashboardView one_project_view(const ProjectDashboard& p, const Thresholds& thresholds, const Date& cutoff,
                               std::vector<AlertView> alerts) {
  DashboardView v;
  v.project_ids = {p.project_id};
  v.title = fill_text("{} \u2014 {}", p.code, p.name);
  v.cutoff = cutoff.to_string();
  v.currency = p.figures.currency;
  v.mixed_currency = false;
  v.tiles = build_tiles(p.figures, true);
  v.narrative = build_narrative(p.figures, build_alerts(p.figures, thresholds.cpi, thresholds.vo_age));
  v.remarks = p.remarks;
  v.alerts = std::move(alerts);
  // These two go in ahead of the project's own sections, which follow in the order they were
  // built.
  push_section(v.sections, SectionKey::Exec, std::nullopt, DashboardInputKind::Remarks, {});
  push_section(v.sections, SectionKey::Key, std::nullopt, std::nullopt, {});
  for (const auto& s : p.sections) v.sections.push_back(s);
  v.cutoffs = p.period_cutoffs;
  v.versions = {{p.project_id, p.version}};
  return v;
}

// The one fallback for a user with no stored row, with text that does not parse, or with a value
// of the wrong shape.
SectionLayout default_layout() { return SectionLayout{section_catalogue_keys()}; }

}  // namespace

Result<DashboardView> build_dashboard(Connection& conn, const Session& session, const std::vector<int32_t>& asked,
                                      const std::optional<std::string>& cutoff_text) {
  // Also keeps the later uses of projects.front() from being reached for an empty request.
  if (asked.empty()) return CommandError::invalid("Choose a project.");
  CVZ_TRY_ASSIGN(const Date cutoff, parse_cutoff(cutoff_text));
  CVZ_TRY_ASSIGN(const std::vector<int32_t> project_ids, distinct_project_ids(conn, asked));
  std::vector<ProjectDashboard> projects;
  projects.reserve(project_ids.size());
  // The first project that fails ends the whole request, so a view never covers only some of the
  // projects.
  for (const int32_t id : project_ids) {
    CVZ_TRY_ASSIGN(ProjectDashboard p, build_project_dashboard(conn, session, id, cutoff));
    projects.push_back(std::move(p));
  }
  bool mixed = false;
  // Comparing with the first project is enough: if every currency equals the first, all are equal.
  // EUR, EUR, USD turns true at the third, and a single project stays false.
  for (const auto& p : projects) mixed = mixed || p.figures.currency != projects.front().figures.currency;
  // Counted from the ids distinct_project_ids returned, not from those asked for. It decides both
  // the alert prefix and which kind of view is built.
  const bool several = project_ids.size() > 1;
  std::vector<AlertView> alerts;
  // Alerts keep the order of the projects, then their order within each. The project code is put
  // in front only when several projects share the list.
  for (const auto& p : projects) {
    for (const auto& a : p.alerts)
      alerts.push_back(
          AlertView{a.level, several ? fill_text("{}: {}", p.code, a.text) : a.text, a.window, p.project_id});
  }
  if (!several) {
    CVZ_TRY_ASSIGN(const Thresholds thresholds, load_thresholds(conn, projects.front().project_id));
    return one_project_view(projects.front(), thresholds, cutoff, std::move(alerts));
  }
  // Holds pointers into `projects`, so they are taken only once that vector has stopped growing,
  // and it must stay unchanged until the view is built.
  std::vector<const ProjectFigures*> parts;
  for (const auto& p : projects) parts.push_back(&p);
  return several_project_view(project_ids, parts, cutoff, std::move(alerts), mixed);
}

Result<SectionLayout> load_section_layout(Connection& conn, int32_t user_id) {
  CVZ_TRY_ASSIGN(
      Statement st,
      conn.query("SELECT value FROM user_settings WHERE user_id = ?1 AND key = 'dashboard.sections'", user_id));
  CVZ_TRY_ASSIGN(const bool row, st.step());
  if (!row) return default_layout();
  const Json stored = parse_ordered_json(st.text(0), false);
  if (stored.is_discarded()) return default_layout();
  SectionLayout layout;
  // Only `visible` is the layout's; other members of a stored object are ignored.
  if (!stored.is_object() || !stored.contains("visible") || !stored["visible"].is_array()) return default_layout();
  // One entry that is not a string rejects the whole list: ["a", 5] gives the default, not a
  // layout of one. An empty array is kept as an empty layout. Keys are not compared with the
  // catalogue here, only when saving.
  for (const auto& k : stored["visible"]) {
    if (!k.is_string()) return default_layout();
    layout.visible.push_back(k.get<std::string>());
  }
  return layout;
}

Status save_section_layout(Connection& conn, int32_t user_id, const SectionLayout& layout) {
  // All keys are checked before anything is written, so one unknown key leaves the stored layout
  // as it was. An empty list passes.
  for (const auto& key : layout.visible) {
    if (!enum_from_text<SectionKey>(key)) return CommandError::invalid("Unknown section.");
  }
  const std::string text = dump_json(to_json_value(layout));
  // A user has one row for this key, and a second save replaces its value. The conflict clause
  // needs a unique constraint on (user_id, key).
  return conn.execute(
      "INSERT INTO user_settings (user_id, key, value) VALUES (?1, 'dashboard.sections', ?2) "
      "ON CONFLICT (user_id, key) DO UPDATE SET value = excluded.value",
      user_id, text);
}

Status export_dashboard(Connection& conn, const Session& s, const std::vector<int32_t>& project_ids,
                        const std::optional<std::string>& cutoff, const std::string& path) {
  // Access is checked inside this call, for each project, so it has to come before the file is
  // written.
  CVZ_TRY_ASSIGN(const DashboardView view, build_dashboard(conn, s, project_ids, cutoff));
  CVZ_TRY_ASSIGN(const SectionLayout layout, load_section_layout(conn, s.user_id));
  CVZ_TRY_STATUS(write_dashboard_workbook(view, layout.visible, path));
  // The file is written; a failed record of it does not undo that.
  (void)conn.execute("INSERT INTO exports (user_id, type, file, created_at) VALUES (?1, 'dashboard', ?2, ?3)",
                     s.user_id, path, now_timestamp());
  return {};
}

}  // namespace corvane
