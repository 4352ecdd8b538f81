// The read side of variations: the register, one variation, its lines.
// Reads run outside a transaction; an error on any variation's lines fails
// the whole answer rather than leave a variation out.
#include "repo/change/variations.h"

#include "domain/change/variations.h"
#include "repo/common/checks.h"
#include "repo/common/rows.h"
#include "repo/project_write.h"
#include "util/clock.h"
#include "util/date.h"
#include "util/numbers.h"
#include "util/stored_enum.h"

namespace corvane {
namespace {

// Days pending: from the VO date to today, never below 0 (0 for a date that does not read).
int32_t pending_days(const std::string& date, const Date& today) {
  const auto d = Date::parse_iso(date);
  if (!d) return 0;
  const int64_t days = days_between(*d, today);
  // A VO dated 1 March is 10 days old on 11 March; one dated tomorrow gives -1 and so shows 0.
  return days > 0 ? static_cast<int32_t>(days) : 0;
}

// The one loader behind the register, the details and the single variation, so access and the
// project's existence are checked here for all three. It works in two passes: the headers are read
// to the end first, then each variation's lines are loaded and its amount, line count and age
// filled in.
Result<std::vector<VariationDetail>> list_with_lines(Connection& conn, const Session& s, int32_t project_id) {
  CVZ_TRY_STATUS(require_module_access(conn, s, WindowKey::Variations, Access::Read, true, project_id));
  CVZ_TRY_STATUS(check_project_exists(conn, project_id));
  CVZ_TRY_ASSIGN(Statement st,
                 conn.query("SELECT v.id, v.ref, v.title, v.reason, v.date, v.status, v.integration, v.bill_id, "
                            "v.approved_date, EXISTS(SELECT 1 FROM variation_items vi WHERE vi.variation_id = v.id "
                            "AND vi.created_item_id IS NOT NULL), "
                            // The items its lines went into the BoQ as, deleted there since.
                            "(SELECT COUNT(*) FROM variation_items vi JOIN boq_items i ON i.id = vi.created_item_id "
                            "JOIN bills b ON b.id = i.bill_id WHERE vi.variation_id = v.id AND "
                            "(i.deleted_at IS NOT NULL OR b.deleted_at IS NOT NULL)), "
                            // The bill for added work by name, a deleted one still named, marked.
                            "(SELECT b.no || ' \u2013 ' || b.name || IIF(b.deleted_at IS NULL, '', ' (deleted)') "
                            "FROM bills b WHERE b.id = v.bill_id) "
                            "FROM variations v WHERE v.project_id = ?1 AND v.deleted_at IS NULL "
                            "ORDER BY v.date, v.ref",
                            project_id));
  std::vector<VariationDetail> out;
  CVZ_TRY_STATUS(for_each_row(st, [&]() -> Status {
    VariationRow r;
    // Columns are read by position, so a change to the SELECT list must be carried through the
    // indexes 0 to 11 here.
    r.id = st.int32(0);
    r.reference = st.text(1);
    r.title = st.text(2);
    r.reason = st.text(3);
    r.date = st.text(4);
    CVZ_TRY_ASSIGN(r.status, checked_enum<VariationStatus>(st, 5));
    CVZ_TRY_ASSIGN(r.integration, checked_enum<VoIntegration>(st, 6));
    r.bill_id = st.opt_int32(7);
    r.approved_date = st.opt_text(8);
    r.integrated = st.boolean(9);
    CVZ_TRY_ASSIGN(r.created_deleted, st.checked_int32(10));
    r.bill_label = st.opt_text(11);
    out.push_back({std::move(r), {}});
    return {};
  }));
  // Read once, so the ages in one answer all count to the same day even if midnight passes during
  // the loop.
  const Date today = local_today();
  for (auto& d : out) {
    CVZ_TRY_ASSIGN(d.lines, load_vo_lines(conn, d.row.id));
    // The amount is worked out afresh from the lines, not taken from the figure that submit
    // stores.
    CVZ_TRY_ASSIGN(const Decimal amount, value_lines_or_error(d.lines));
    d.row.amount = format_money(amount);
    d.row.lines = static_cast<int32_t>(d.lines.size());
    // For any other status age_days stays as the row was initialised.
    if (d.row.status == VariationStatus::Pending) d.row.age_days = pending_days(d.row.date, today);
  }
  return out;
}

// Shared by the single line and the total, so both refuse with the same words.
CommandError too_large() { return CommandError::invalid("This variation's value is too large to work out."); }

}  // namespace

Result<Decimal> value_lines_or_error(const std::vector<VoLineRow>& lines) {
  if (auto v = value_vo_lines(vo_line_values(lines))) return *v;
  return too_large();
}

// The LEFT JOIN keeps lines of added work that link to no item. It has no deletion filter, so a
// line whose item was deleted still shows that item's reference and rate.
Result<std::vector<VoLineRow>> load_vo_lines(Connection& conn, int32_t variation_id) {
  CVZ_TRY_ASSIGN(Statement st,
                 conn.query("SELECT vi.id, vi.boq_item_id, i.ref, vi.description, vi.unit, vi.qty_s, vi.rate_s, "
                            "vi.mode, i.rate_s FROM variation_items vi LEFT JOIN boq_items i ON i.id = vi.boq_item_id "
                            "WHERE vi.variation_id = ?1 ORDER BY vi.sort, vi.id",
                            variation_id));
  std::vector<VoLineRow> lines;
  CVZ_TRY_STATUS(for_each_row(st, [&]() -> Status {
    VoLineRow l;
    l.id = st.int32(0);
    l.boq_item_id = st.opt_int32(1);
    l.item_ref = st.opt_text(2);
    l.description = st.text(3);
    l.unit = st.text(4);
    l.qty = format_scaled(st.int64(5));
    l.rate = format_scaled(st.int64(6));
    l.mode = st.text(7);
    // Column 8 is null when the line has no item; original_rate then stays unset.
    if (!st.is_null(8)) l.original_rate = format_scaled(st.int64(8));
    // The line is valued from the stored integers, not from the texts formatted above. Passing it
    // below as a list of one applies the same rule as the variation's total.
    VoLineValue v{l.mode, quantity_from_scaled(st.int64(5)), quantity_from_scaled(st.int64(6)), std::nullopt};
    if (!st.is_null(8)) v.item_rate = quantity_from_scaled(st.int64(8));
    const auto amount = value_vo_lines({v});
    if (!amount) return too_large();
    l.amount = format_money(*amount);
    lines.push_back(std::move(l));
    return {};
  }));
  return lines;
}

// Loads and values the lines and then drops them, so a line that cannot be valued fails the plain
// register as well.
Result<std::vector<VariationRow>> load_variation_rows(Connection& conn, const Session& s, int32_t project_id) {
  CVZ_TRY_ASSIGN(std::vector<VariationDetail> details, list_with_lines(conn, s, project_id));
  std::vector<VariationRow> rows;
  rows.reserve(details.size());
  for (auto& d : details) rows.push_back(std::move(d.row));
  return rows;
}

Result<std::vector<VariationDetail>> load_variation_details(Connection& conn, const Session& s, int32_t project_id) {
  return list_with_lines(conn, s, project_id);
}

// Picks the variation out of its project's whole list, which brings the access check with it. An
// error in another variation's lines therefore fails this answer too, and a deleted variation is
// not found because the list leaves it out.
Result<VariationDetail> load_variation_detail(Connection& conn, const Session& s, int32_t variation_id) {
  CVZ_TRY_ASSIGN(const int32_t project_id, project_of_record(conn, RecordTable::Variations, variation_id));
  CVZ_TRY_ASSIGN(std::vector<VariationDetail> details, list_with_lines(conn, s, project_id));
  for (auto& d : details) {
    if (d.row.id == variation_id) return std::move(d);
  }
  return CommandError::not_found("Variation not found.");
}

// Makes no access check; a caller has to do that itself, as apply_vo_transition and the line saves
// do before they ask.
Result<VariationStatus> variation_status(Connection& conn, int32_t variation_id) {
  CVZ_TRY_ASSIGN(Statement st, conn.query("SELECT status FROM variations WHERE id = ?1", variation_id));
  CVZ_TRY_STATUS(st.expect_row());
  return checked_enum<VariationStatus>(st, 0);
}

}  // namespace corvane
