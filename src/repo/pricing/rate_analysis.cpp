/*
 * Loads rate analyses, as a project's list or as one analysis in detail, and works out their rates
 * on each read from the stored lines and markup. Both loaders check access against the project,
 * read rows through one shared select and read_analysis, and hand the line figures to
 * build_up_rate. In the detail a line travels as a pair, text for display and LineFigures for the
 * arithmetic. The build-ups run inside answering_overflow, which turns a DecimalError into an
 * ordinary invalid-input error.
 */
#include "repo/pricing/rate_analysis.h"

#include <unordered_map>

#include "util/numbers.h"

namespace corvane {
namespace {

// read_analysis reads these columns by number, so a change of order here must be made there too.
// The trailing space lets callers append their WHERE clause directly.
constexpr const char* kRowSelect =
    "SELECT a.id, a.item_id, i.ref, i.description, i.unit, a.version, a.title, a.markup_pct_s, i.rate_s, "
    "a.adopted_at, a.notes FROM rate_analyses a JOIN boq_items i ON i.id = a.item_id ";

// Keeps the markup in its stored scaled form next to the row, because build_up_rate needs it after
// the statement is gone.
struct StoredAnalysis {
  AnalysisRow row;
  int64_t markup_pct_s = 0;
  std::string notes;
};

// One row of kRowSelect; the analysed rate is filled once the lines are built up.
Result<StoredAnalysis> read_analysis(const Statement& st) {
  StoredAnalysis a;
  CVZ_TRY_ASSIGN(a.row.id, st.checked_int32(0));
  CVZ_TRY_ASSIGN(a.row.item_id, st.checked_int32(1));
  a.row.item_ref = st.text(2);
  a.row.item_description = st.text(3);
  a.row.unit = st.text(4);
  CVZ_TRY_ASSIGN(a.row.version, st.checked_int32(5));
  a.row.title = st.text(6);
  a.markup_pct_s = st.int64(7);
  a.row.boq_rate = format_scaled(st.int64(8));
  a.row.adopted_at = st.opt_text(9);
  a.notes = st.text(10);
  return a;
}

// Expects quantity, rate, productivity and waste in four consecutive columns from `first_figure`;
// `kind` is a separate index because the two queries lay out their columns differently.
LineFigures figures_of(const Statement& st, int kind, int first_figure) {
  LineFigures f;
  f.kind = st.text(kind);
  f.qty = quantity_from_scaled(st.int64(first_figure));
  f.rate = quantity_from_scaled(st.int64(first_figure + 1));
  // A null productivity or waste stays unset rather than becoming zero.
  if (auto p = st.opt_int64(first_figure + 2)) f.productivity = quantity_from_scaled(*p);
  if (auto w = st.opt_int64(first_figure + 3)) f.waste_pct = quantity_from_scaled(*w);
  return f;
}

std::optional<std::string> scaled_text(const std::optional<Decimal>& v) {
  if (!v) return std::nullopt;
  return format_decimal(*v);
}

// Figures beyond the decimal's range are the user's input gone too far, not a fault.
template <class F>
auto answering_overflow(F&& f) -> decltype(f()) {
  // Only DecimalError is caught; an error Result returned by `f` passes through unchanged. The
  // return type is taken from `f`, so the lambdas spell out their Result type for the error to
  // convert to.
  try {
    return f();
  } catch (const DecimalError& e) {
    return CommandError::invalid(e.message());
  }
}

}  // namespace

// Gives the project that access is checked against; a deleted analysis is answered as not found.
Result<int32_t> project_of_analysis(Connection& conn, int32_t analysis_id) {
  auto st = conn.query("SELECT project_id FROM rate_analyses WHERE id = ?1 AND deleted_at IS NULL", analysis_id);
  if (!st.ok()) return std::move(st).error();
  CVZ_TRY_ASSIGN(bool row, st->step());
  if (!row) return CommandError::not_found("Rate analysis not found.");
  return st->checked_int32(0);
}

// Checks neither access nor whether the analysis is deleted, so a caller must do both first, as
// load_rate_analysis_detail does. An analysis without lines gives an empty list.
Result<std::vector<std::pair<AnalysisLine, LineFigures>>> load_analysis_lines(Connection& conn, int32_t analysis_id) {
  return answering_overflow([&]() -> Result<std::vector<std::pair<AnalysisLine, LineFigures>>> {
    auto st = conn.query(
        "SELECT id, kind, description, unit, qty_s, rate_s, productivity_s, waste_pct_s FROM rate_analysis_lines "
        "WHERE analysis_id = ?1 ORDER BY sort, id",
        analysis_id);
    if (!st.ok()) return std::move(st).error();
    std::vector<std::pair<AnalysisLine, LineFigures>> out;
    while (true) {
      CVZ_TRY_ASSIGN(bool row, st->step());
      if (!row) break;
      AnalysisLine line;
      CVZ_TRY_ASSIGN(int32_t id, st->checked_int32(0));
      line.id = id;
      LineFigures f = figures_of(*st, 1, 4);
      line.kind = f.kind;
      line.description = st->text(2);
      line.unit = st->text(3);
      line.qty = format_decimal(f.qty);
      line.rate = format_decimal(f.rate);
      line.productivity = scaled_text(f.productivity);
      line.waste_pct = scaled_text(f.waste_pct);
      line.per_unit = format_decimal(line_per_unit(f));
      line.cost = format_money(line_cost(f));
      // The figures are moved last, after the texts above have been derived from them.
      out.emplace_back(std::move(line), std::move(f));
    }
    return out;
  });
}

Result<std::vector<AnalysisRow>> load_rate_analysis_rows(Connection& conn, const Session& session, int32_t project_id) {
  CVZ_TRY_STATUS(require_module_access(conn, session, WindowKey::RateAnalysis, Access::Read, true, project_id));
  std::vector<StoredAnalysis> analyses;
  // Maps an analysis id to its position in `analyses`, which is also its position in `lines`
  // below.
  std::unordered_map<int32_t, size_t> index;
  {
    // Versions of analyses on the same item come newest first.
    auto st = conn.query(
        std::string(kRowSelect) + "WHERE a.project_id = ?1 AND a.deleted_at IS NULL ORDER BY i.sort, a.version DESC",
        project_id);
    if (!st.ok()) return std::move(st).error();
    while (true) {
      CVZ_TRY_ASSIGN(bool row, st->step());
      if (!row) break;
      CVZ_TRY_ASSIGN(StoredAnalysis a, read_analysis(*st));
      index.emplace(a.row.id, analyses.size());
      analyses.push_back(std::move(a));
    }
  }
  // Every analysis's figures in one pass, rather than one query per analysis.
  std::vector<std::vector<LineFigures>> lines(analyses.size());
  {
    auto st = conn.query(
        "SELECT l.analysis_id, l.kind, l.qty_s, l.rate_s, l.productivity_s, l.waste_pct_s "
        "FROM rate_analysis_lines l JOIN rate_analyses a ON a.id = l.analysis_id "
        "WHERE a.project_id = ?1 AND a.deleted_at IS NULL",
        project_id);
    if (!st.ok()) return std::move(st).error();
    while (true) {
      CVZ_TRY_ASSIGN(bool row, st->step());
      if (!row) break;
      auto it = index.find(st->int32(0));
      // The query above does not join boq_items as kRowSelect does, so it can return lines of an
      // analysis that is not in the list; those are passed over.
      if (it == index.end()) continue;
      lines[it->second].push_back(figures_of(*st, 1, 2));
    }
  }
  return answering_overflow([&]() -> Result<std::vector<AnalysisRow>> {
    std::vector<AnalysisRow> out;
    out.reserve(analyses.size());
    for (size_t k = 0; k < analyses.size(); ++k) {
      // Sums do not depend on line order, so the lines need no sorting here.
      const RateBuildUp b = build_up_rate(lines[k], quantity_from_scaled(analyses[k].markup_pct_s));
      analyses[k].row.rate = format_money(b.rate);
      // The row is moved out only after its rate is filled in.
      out.push_back(std::move(analyses[k].row));
    }
    return out;
  });
}

// The caller gives only an analysis id, so the project is looked up first and access is settled
// before any content is read.
Result<AnalysisDetail> load_rate_analysis_detail(Connection& conn, const Session& session, int32_t analysis_id) {
  CVZ_TRY_ASSIGN(const int32_t project_id, project_of_analysis(conn, analysis_id));
  CVZ_TRY_STATUS(require_module_access(conn, session, WindowKey::RateAnalysis, Access::Read, true, project_id));
  // Declared outside the block so that it outlives the statement, which ends before the lines are
  // queried.
  StoredAnalysis a;
  {
    auto st = conn.query(std::string(kRowSelect) + "WHERE a.id = ?1 AND a.project_id = ?2 AND a.deleted_at IS NULL",
                         analysis_id, project_id);
    if (!st.ok()) return std::move(st).error();
    CVZ_TRY_ASSIGN(bool row, st->step());
    // The analysis is tested again here because this is a separate query from the project lookup.
    if (!row) return CommandError::not_found("Rate analysis not found.");
    CVZ_TRY_ASSIGN(a, read_analysis(*st));
  }
  CVZ_TRY_ASSIGN(auto lines, load_analysis_lines(conn, analysis_id));
  return answering_overflow([&]() -> Result<AnalysisDetail> {
    std::vector<LineFigures> figures;
    figures.reserve(lines.size());
    AnalysisDetail d;
    d.lines.reserve(lines.size());
    // Splits the pairs into two lists by moving both halves, which leaves `lines` spent. The
    // stored order is kept for display.
    for (auto& [line, f] : lines) {
      figures.push_back(std::move(f));
      d.lines.push_back(std::move(line));
    }
    const RateBuildUp b = build_up_rate(figures, quantity_from_scaled(a.markup_pct_s));
    // Set before the row is moved into the detail, so the row and the detail's own rate show the
    // same text.
    a.row.rate = format_money(b.rate);
    d.row = std::move(a.row);
    d.markup_pct = format_scaled(a.markup_pct_s);
    d.notes = std::move(a.notes);
    d.labour = format_money(b.labour);
    d.plant = format_money(b.plant);
    d.material = format_money(b.material);
    d.subcontract = format_money(b.subcontract);
    d.direct = format_money(b.direct);
    d.markup = format_money(b.markup);
    d.rate = format_money(b.rate);
    return d;
  });
}

}  // namespace corvane
