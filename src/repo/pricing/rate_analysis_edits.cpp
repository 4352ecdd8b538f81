/*
 * Turns each edit of a rate analysis into one write under the project's version lock. The
 * functions find the project, check write access and parse the input first, so most refusals come
 * before with_project_write is entered. Inside it, an error returned by the callback undoes the
 * whole write, version included. Numbers arrive as text and are stored as scaled integers.
 * Adoption is the exception: it hands the expected version to the BoQ cell edit, so the lock is
 * taken there.
 */
#include "repo/pricing/rate_analysis_edits.h"

#include <utility>
#include <vector>

#include "domain/pricing/percent.h"
#include "repo/boq/reads.h"
#include "repo/common/checks.h"
#include "repo/common/soft_delete.h"
#include "repo/pricing/rate_analysis.h"
#include "repo/project_write.h"
#include "util/clock.h"
#include "util/numbers.h"
#include "util/text.h"
#include "util/ulid.h"

namespace corvane {
namespace {

Status require_writer(Connection& conn, const Session& session, int32_t project_id) {
  return require_module_access(conn, session, WindowKey::RateAnalysis, Access::Write, true, project_id);
}

Result<int64_t> scaled_number(std::string_view text, std::string_view label) {
  CVZ_TRY_ASSIGN(Decimal value, parse_number_input(text, label));
  return scale_quantity_or_error(value, label);
}

// Absent, empty and whitespace-only text count alike, so an optional figure can be cleared by
// sending any of the three.
bool blank(const std::optional<std::string>& text) { return !text || trim_ws(*text).empty(); }

// The stored form of a line, read in the order its refusals are reported.
struct StoredLine {
  // Quantity and rate have no empty state and always hold a number. The optional pair keeps "not
  // given" apart from a given 0.
  int64_t qty_s = 0, rate_s = 0;
  std::optional<int64_t> productivity_s, waste_pct_s;
};

// Stops at the first refusal: kind, quantity, rate, productivity, then waste. A line with a bad
// rate and a bad waste is therefore reported for its rate alone.
Result<StoredLine> read_line(const AnalysisLine& line) {
  if (!line.kind.value()) {
    return CommandError::invalid("A line is labour, plant, material or subcontract.");
  }
  StoredLine s;
  CVZ_TRY_ASSIGN(s.qty_s, scaled_number(line.qty, "Quantity"));
  CVZ_TRY_ASSIGN(s.rate_s, scaled_number(line.rate, "Rate"));
  // A blank field is skipped before parsing, so it stays without a value instead of being refused
  // as a number or stored as 0.
  if (!blank(line.productivity)) {
    CVZ_TRY_ASSIGN(s.productivity_s, scaled_number(trim_ws(*line.productivity), "Productivity"));
  }
  if (!blank(line.waste_pct)) {
    CVZ_TRY_ASSIGN(s.waste_pct_s, parse_pricing_percent(trim_ws(*line.waste_pct), "Waste"));
  }
  return s;
}

}  // namespace

Result<int32_t> create_rate_analysis(Connection& conn, const Session& session, int32_t project_id,
                                     int32_t expected_version, int32_t item_id, std::optional<int32_t> source_id) {
  CVZ_TRY_STATUS(require_writer(conn, session, project_id));
  {
    // The item must be live and belong to this project. An item of another project gets the same
    // answer as a missing one, so the reply doesn't reveal that it exists. The enclosing block
    // also ends this statement before the write begins.
    auto st = conn.query("SELECT project_id FROM boq_items WHERE id = ?1 AND deleted_at IS NULL", item_id);
    if (!st.ok()) return std::move(st).error();
    CVZ_TRY_ASSIGN(bool row, st->step());
    if (!row || st->int64(0) != project_id) return CommandError::not_found("BOQ item not found.");
  }
  return with_project_write(conn, project_id, expected_version, [&](ProjectWrite& w) -> Result<int32_t> {
    // Deleted analyses are counted too, since the query doesn't filter them out, so a number is
    // not handed out again while its row exists. With versions 1, 2 and a deleted 3 the next is 4;
    // an item without analyses starts at 1. Reading it inside the project write keeps the number
    // and the insert together.
    auto next = conn.query("SELECT COALESCE(MAX(version), 0) + 1 FROM rate_analyses WHERE item_id = ?1", item_id);
    if (!next.ok()) return std::move(next).error();
    CVZ_TRY_STATUS(next->expect_row());
    CVZ_TRY_ASSIGN(const int32_t version, next->checked_int32(0));

    // Without a source the analysis starts with an empty title, a markup of 0 and no lines.
    std::string title;
    int64_t markup_pct_s = 0;
    bool copy = false;
    if (source_id) {
      // A deleted source, or one of another item, is still copied; one the
      // project does not hold is refused, not made an empty analysis.
      auto src = conn.query("SELECT markup_pct_s, title FROM rate_analyses WHERE id = ?1 AND project_id = ?2",
                            *source_id, project_id);
      if (!src.ok()) return std::move(src).error();
      CVZ_TRY_ASSIGN(copy, src->step());
      if (!copy) return CommandError::not_found("Rate analysis not found.");
      // Only markup and title come over from the source's header. Its notes and adoption stamp are
      // not read, so the copy starts without them.
      markup_pct_s = src->int64(0);
      title = src->text(1);
    }
    // One reading of the clock fills both created_at and updated_at (?8 is bound twice), so a new
    // analysis shows equal times.
    const std::string now = now_timestamp();
    CVZ_TRY_STATUS(
        conn.execute("INSERT INTO rate_analyses (uuid, project_id, item_id, version, title, markup_pct_s, created_by, "
                     "created_at, updated_at) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?8)",
                     new_ulid(), project_id, item_id, version, title, markup_pct_s, session.user_id, now));
    // Must be read before the lines are copied, because each inserted line would replace the last
    // row id.
    const auto id = static_cast<int32_t>(conn.last_insert_rowid());
    if (copy) {
      // The sort values are copied as they are. Inserting in sort, id order gives lines that share
      // a sort value new ids in the same sequence, so the copy lists like its source.
      CVZ_TRY_STATUS(conn.execute(
          "INSERT INTO rate_analysis_lines (analysis_id, kind, description, unit, qty_s, rate_s, productivity_s, "
          "waste_pct_s, sort) SELECT ?1, kind, description, unit, qty_s, rate_s, productivity_s, waste_pct_s, sort "
          "FROM rate_analysis_lines WHERE analysis_id = ?2 ORDER BY sort, id",
          id, *source_id));
    }
    // Part of the same write, so if the audit row fails no analysis is left behind.
    CVZ_TRY_STATUS(w.audit(session, "rate_analysis", id, "create", std::nullopt,
                           nlohmann::json{{"item", item_id}, {"version", version}}));
    return id;
  });
}

// Looks the analysis up before testing access, because the project to test against is known only
// from its row. The percentage is parsed before the lock is taken, so a bad markup leaves the
// version alone.
Status save_rate_analysis(Connection& conn, const Session& session, int32_t analysis_id, int32_t expected_version,
                          const AnalysisHeader& header) {
  CVZ_TRY_ASSIGN(const int32_t project_id, project_of_analysis(conn, analysis_id));
  CVZ_TRY_STATUS(require_writer(conn, session, project_id));
  CVZ_TRY_ASSIGN(const int64_t markup_pct_s, parse_pricing_percent(header.markup_pct, "Markup"));
  auto written = with_project_write(conn, project_id, expected_version, [&](ProjectWrite&) -> Status {
    // The title is trimmed, while the notes are stored exactly as sent.
    return conn.execute(
        "UPDATE rate_analyses SET title = ?2, markup_pct_s = ?3, notes = ?4, updated_at = ?5 WHERE id = ?1",
        analysis_id, trim_ws_copy(header.title), markup_pct_s, header.notes, now_timestamp());
  });
  if (!written.ok()) return std::move(written).error();
  return {};
}

// The id on the line decides the path: with one the stored line is overwritten, without one a new
// line is added at the end. Both end by stamping the analysis.
Result<int32_t> upsert_analysis_line(Connection& conn, const Session& session, int32_t analysis_id,
                                     int32_t expected_version, const AnalysisLine& line) {
  CVZ_TRY_ASSIGN(const int32_t project_id, project_of_analysis(conn, analysis_id));
  CVZ_TRY_STATUS(require_writer(conn, session, project_id));
  CVZ_TRY_ASSIGN(const StoredLine s, read_line(line));
  return with_project_write(conn, project_id, expected_version, [&](ProjectWrite&) -> Result<int32_t> {
    int32_t id = 0;
    if (line.id) {
      // Matching on analysis_id as well keeps a line id of another analysis from being changed
      // here. The sort value is left out, so an edited line keeps its place. SQLite counts matched
      // rows as changed even when the values are equal, so saving a line unmodified still
      // succeeds.
      CVZ_TRY_STATUS(conn.execute(
          "UPDATE rate_analysis_lines SET kind = ?2, description = ?3, unit = ?4, qty_s = ?5, rate_s = ?6, "
          "productivity_s = ?7, waste_pct_s = ?8 WHERE id = ?1 AND analysis_id = ?9",
          *line.id, line.kind, line.description, line.unit, s.qty_s, s.rate_s, s.productivity_s, s.waste_pct_s,
          analysis_id));
      // Answering the id of a line that was not changed would report success
      // for nothing; the refusal rolls the version back too.
      if (conn.changes() == 0) return CommandError::not_found("Line not found.");
      id = *line.id;
    } else {
      // Places the line after the highest sort in use: sorts 1, 2 and 5 give 6, and an analysis
      // without lines gives 1. Gaps left by deleted lines are not filled.
      auto next =
          conn.query("SELECT COALESCE(MAX(sort), 0) + 1 FROM rate_analysis_lines WHERE analysis_id = ?1", analysis_id);
      if (!next.ok()) return std::move(next).error();
      CVZ_TRY_STATUS(next->expect_row());
      const int64_t sort = next->int64(0);
      CVZ_TRY_STATUS(conn.execute(
          "INSERT INTO rate_analysis_lines (analysis_id, kind, description, unit, qty_s, rate_s, productivity_s, "
          "waste_pct_s, sort) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9)",
          analysis_id, line.kind, line.description, line.unit, s.qty_s, s.rate_s, s.productivity_s, s.waste_pct_s,
          sort));
      id = static_cast<int32_t>(conn.last_insert_rowid());
    }
    // Lines carry no time of their own here, so the change shows on the analysis.
    CVZ_TRY_STATUS(
        conn.execute("UPDATE rate_analyses SET updated_at = ?2 WHERE id = ?1", analysis_id, now_timestamp()));
    return id;
  });
}

Status delete_rate_analysis_line(Connection& conn, const Session& session, int32_t line_id, int32_t expected_version) {
  // Goes from line to analysis to project. As a lambda, its early returns end only the lookup, so
  // a failure is handed to record_project_for together with the line's not-found text instead of
  // leaving the function directly.
  auto lookup = [&]() -> Result<int32_t> {
    CVZ_TRY_ASSIGN(Statement st, conn.query("SELECT analysis_id FROM rate_analysis_lines WHERE id = ?1", line_id));
    CVZ_TRY_ASSIGN(bool row, st.step());
    if (!row) return CommandError::not_found("Line not found.");
    CVZ_TRY_ASSIGN(const int32_t analysis_id, st.checked_int32(0));
    return project_of_analysis(conn, analysis_id);
  };
  CVZ_TRY_ASSIGN(const int32_t project_id, record_project_for(conn, session, WindowKey::RateAnalysis, Access::Write,
                                                              lookup(), "Line not found."));
  auto written = with_project_write(conn, project_id, expected_version, [&](ProjectWrite&) -> Status {
    // The row is really removed, unlike an analysis, which is only marked.
    return conn.execute("DELETE FROM rate_analysis_lines WHERE id = ?1", line_id);
  });
  if (!written.ok()) return std::move(written).error();
  return {};
}

// The row is marked and kept, which is why create_rate_analysis can still take a deleted analysis
// as its source.
Status delete_rate_analysis(Connection& conn, const Session& session, int32_t analysis_id, int32_t expected_version) {
  CVZ_TRY_ASSIGN(const int32_t project_id,
                 record_project_for(conn, session, WindowKey::RateAnalysis, Access::Write,
                                    project_of_analysis(conn, analysis_id), "Rate analysis not found."));
  auto written = with_project_write(conn, project_id, expected_version, [&](ProjectWrite&) -> Status {
    return mark_deleted(conn, DeletedTable::RateAnalyses, analysis_id, now_timestamp());
  });
  if (!written.ok()) return std::move(written).error();
  return {};
}

// The steps run in a fixed order: build the rate from the stored lines, refuse a deleted item,
// edit the BoQ, then stamp and audit. Nothing is written until the edit, so a refusal before it
// leaves both the item and the analysis as they were.
Status adopt_rate_analysis(Connection& conn, const Session& session, int32_t analysis_id, int32_t expected_version) {
  CVZ_TRY_ASSIGN(const int32_t project_id, project_of_analysis(conn, analysis_id));
  CVZ_TRY_STATUS(require_writer(conn, session, project_id));
  // Runs its own access check besides the writer check above, and supplies both the item and the
  // freshly built rate.
  CVZ_TRY_ASSIGN(const AnalysisDetail detail, load_rate_analysis_detail(conn, session, analysis_id));
  CVZ_TRY_STATUS(refuse_deleted_item(conn, project_id, detail.row.item_id));
  // The rate goes in as text, like a value typed into the cell, and the same text is audited
  // below.
  const std::vector<CellEdit> edits{{detail.row.item_id, "rate", detail.rate}};
  CVZ_TRY_STATUS(apply_cell_edits(conn, session, project_id, expected_version, edits));
  // Reached only once the cell edit has succeeded, so a stale version leaves adopted_at untouched.
  CVZ_TRY_STATUS(conn.execute("UPDATE rate_analyses SET adopted_at = ?2 WHERE id = ?1", analysis_id, now_timestamp()));
  return audit_event(conn, session.user_id, project_id, "rate_analysis", analysis_id, "adopt", std::nullopt,
                     nlohmann::json{{"rate", detail.rate}});
}

}  // namespace corvane
