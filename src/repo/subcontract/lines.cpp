/*
 * Writes, reads and deletes subcontract lines. save_sc_line and assign_items_to_subcontract both
 * go through write_sc_line, which settles the split, fills blanks from the linked BOQ item and
 * stores scaled integers; load_sc_lines turns those back into text. The public writers first find
 * the project, then check access, then work inside with_project_write under the caller's version.
 * Each of them ends a change with refresh_sc_cert_paid_status in the same transaction, because a
 * changed line can move what a certificate is due.
 */
#include "repo/subcontract/lines.h"

#include <nlohmann/json.hpp>

#include "app/module_keys.h"
#include "repo/common/checks.h"
#include "repo/common/rows.h"
#include "repo/common/soft_delete.h"
#include "repo/project_write.h"
#include "repo/subcontract/lookup.h"
#include "repo/subcontract/payments.h"
#include "util/clock.h"
#include "util/error.h"
#include "util/numbers.h"
#include "util/text.h"
#include "util/ulid.h"

namespace corvane {
namespace {

// Absent, null or only white space: not given.
bool blank(const std::optional<std::string>& text) { return !text || trim_ws(*text).empty(); }

// An empty optional means no split was given, which differs from a given zero: a split quantity of
// "0" is a present value and makes the line's quantity 0, not the item's full quantity.
Result<std::optional<Decimal>> parse_split(const std::optional<std::string>& text, std::string_view label) {
  if (blank(text)) return std::optional<Decimal>();
  CVZ_TRY_ASSIGN(const Decimal d, parse_number_input(trim_ws(*text), label));
  return std::optional<Decimal>(d);
}

// Keeps an absent split absent, so its column is stored as NULL and load_sc_lines later leaves the
// field unset.
Result<std::optional<int64_t>> scale_given(const std::optional<Decimal>& d, std::string_view label) {
  if (!d) return std::optional<int64_t>();
  CVZ_TRY_ASSIGN(const int64_t s, scale_quantity_or_error(*d, label));
  return std::optional<int64_t>(s);
}

}  // namespace

Result<int32_t> write_sc_line(Connection& conn, int32_t subcontract_id, int32_t project_id, const ScLineInput& line) {
  CVZ_TRY_ASSIGN(const std::optional<Decimal> split_pct, parse_split(line.split_pct, "Split %"));
  CVZ_TRY_ASSIGN(const std::optional<Decimal> split_qty, parse_split(line.split_qty, "Split quantity"));
  if (split_pct && split_qty) return CommandError::invalid("Split by % or by quantity, not both.");
  // The lower bound is open and the upper closed: 0 is refused, 0.5 and 100 pass.
  if (split_pct && (*split_pct <= Decimal() || *split_pct > Decimal(100)))
    return CommandError::invalid("Split % must be above 0 and at most 100.");

  std::string description(trim_ws(line.description));
  std::string unit(trim_ws(line.unit));
  // Both start at zero, and that is what an unlinked line stores when its quantity or rate is left
  // blank.
  Decimal qty, rate;
  if (line.boq_item_id) {
    // A line whose item was deleted since saves with its link as it is, its
    // blanks still filled from that item; no line takes a deleted item anew.
    CVZ_TRY_ASSIGN(const bool kept,
                   keeps_item_link(conn, project_id, *line.boq_item_id, ItemLinkKind::SubcontractLines, line.id));
    CVZ_TRY_ASSIGN(Statement st, conn.query("SELECT description, unit, qty_s, rate_s, project_id FROM boq_items "
                                            "WHERE id = ?1 AND (deleted_at IS NULL OR ?2)",
                                            *line.boq_item_id, kept));
    CVZ_TRY_ASSIGN(const bool found, st.step());
    // An item of another project gets the same answer as a missing one, so the reply does not tell
    // that it exists.
    if (!found || st.int32(4) != project_id) return CommandError::not_found("BOQ item not found.");
    const Decimal item_qty = quantity_from_scaled(st.int64(2));
    // The first of these that is given decides: typed quantity, split quantity, split percentage,
    // whole item. For an item of 250 with a 12.5% split the line gets 31.25; with 40 typed as well
    // it gets 40, and the 12.5 is still stored as the split.
    if (!blank(line.qty)) {
      CVZ_TRY_ASSIGN(qty, parse_number_input(trim_ws(*line.qty), "Quantity"));
    } else if (split_qty) {
      qty = *split_qty;
    } else if (split_pct) {
      // Rounded to four places with halves away from zero: 50% of 0.0005 is 0.00025 and becomes
      // 0.0003.
      qty = (item_qty * *split_pct / Decimal(100)).round_half_away(4);
    } else {
      qty = item_qty;
    }
    if (!blank(line.rate)) {
      CVZ_TRY_ASSIGN(rate, parse_number_input(trim_ws(*line.rate), "Rate"));
    } else {
      rate = quantity_from_scaled(st.int64(3));
    }
    // The item's texts, like its rate above, are copied into the line, and load_sc_lines reads the
    // line's own columns, so a later edit of the item does not alter a saved line.
    if (description.empty()) description = st.text(0);
    if (unit.empty()) unit = st.text(1);
  } else {
    if (description.empty()) return CommandError::invalid("Describe the line or link it to a BOQ item.");
    if (!blank(line.qty)) {
      CVZ_TRY_ASSIGN(qty, parse_number_input(trim_ws(*line.qty), "Quantity"));
    }
    if (!blank(line.rate)) {
      CVZ_TRY_ASSIGN(rate, parse_number_input(trim_ws(*line.rate), "Rate"));
    }
  }

  // All four figures are scaled before the first write, so a value that cannot be scaled returns
  // an error with the row untouched.
  CVZ_TRY_ASSIGN(const std::optional<int64_t> split_pct_s, scale_given(split_pct, "Split %"));
  CVZ_TRY_ASSIGN(const std::optional<int64_t> split_qty_s, scale_given(split_qty, "Split quantity"));
  CVZ_TRY_ASSIGN(const int64_t qty_s, scale_quantity_or_error(qty, "Quantity"));
  CVZ_TRY_ASSIGN(const int64_t rate_s, scale_quantity_or_error(rate, "Rate"));
  const std::string code(trim_ws(line.sub_item_code));

  if (line.id) {
    // Matching on subcontract_id as well keeps a line id of another subcontract from being changed
    // through this one. The sort column is not set, so an edited line keeps its place.
    CVZ_TRY_STATUS(conn.execute(
        "UPDATE subcontract_lines SET boq_item_id = ?2, sub_item_code = ?3, description = ?4, unit = ?5, qty_s = ?6, "
        "rate_s = ?7, split_pct_s = ?8, split_qty_s = ?9 WHERE id = ?1 AND subcontract_id = ?10 AND deleted_at IS NULL",
        *line.id, line.boq_item_id, code, description, unit, qty_s, rate_s, split_pct_s, split_qty_s, subcontract_id));
    if (conn.changes() == 0) return CommandError::not_found("Line not found.");
    return *line.id;
  }
  int64_t sort = 1;
  {
    CVZ_TRY_ASSIGN(Statement st, conn.query("SELECT COALESCE(MAX(sort), 0) + 1 FROM subcontract_lines "
                                            "WHERE subcontract_id = ?1",
                                            subcontract_id));
    CVZ_TRY_STATUS(st.expect_row());
    sort = st.int64(0);
  }
  CVZ_TRY_STATUS(conn.execute(
      "INSERT INTO subcontract_lines (uuid, subcontract_id, boq_item_id, sub_item_code, description, unit, qty_s, "
      "rate_s, split_pct_s, split_qty_s, sort) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11)",
      new_ulid(), subcontract_id, line.boq_item_id, code, description, unit, qty_s, rate_s, split_pct_s, split_qty_s,
      sort));
  return static_cast<int32_t>(conn.last_insert_rowid());
}

Result<std::vector<ScLine>> load_sc_lines(Connection& conn, int32_t subcontract_id) {
  // The LEFT JOIN keeps lines that have no item, and nothing filters on the item's deleted_at, so
  // a line linked to a deleted item still shows that item's ref and rate.
  CVZ_TRY_ASSIGN(Statement st,
                 conn.query("SELECT l.id, l.boq_item_id, b.ref, l.sub_item_code, l.description, l.unit, l.qty_s, "
                            "l.rate_s, l.split_pct_s, l.split_qty_s, b.rate_s FROM subcontract_lines l "
                            "LEFT JOIN boq_items b ON b.id = l.boq_item_id "
                            "WHERE l.subcontract_id = ?1 AND l.deleted_at IS NULL ORDER BY l.sort, l.id",
                            subcontract_id));
  // Reads from whichever row st stands on, so it is of use inside the row callback alone. NULL
  // stays unset and is not shown as 0.
  const auto scaled_text = [&](int col) -> std::optional<std::string> {
    if (auto v = st.opt_int64(col)) return format_scaled(*v);
    return std::nullopt;
  };
  std::vector<ScLine> out;
  CVZ_TRY_STATUS(for_each_row(st, [&] {
    ScLine l;
    l.id = st.int32(0);
    l.boq_item_id = st.opt_int32(1);
    if (l.boq_item_id) l.item_ref = st.opt_text(2);
    l.sub_item_code = st.text(3);
    l.description = st.text(4);
    l.unit = st.text(5);
    const Decimal qty = quantity_from_scaled(st.int64(6));
    const Decimal rate = quantity_from_scaled(st.int64(7));
    l.qty = format_decimal(qty);
    l.rate = format_decimal(rate);
    // The amount is derived on each read and rounded per line to two places: 2.5 at 10.01 is
    // 25.025 and shows as 25.03.
    l.amount = format_money((qty * rate).round_half_away(2));
    l.split_pct = scaled_text(8);
    l.split_qty = scaled_text(9);
    if (l.boq_item_id) l.boq_rate = scaled_text(10);
    out.push_back(std::move(l));
  }));
  return out;
}

Result<int32_t> save_sc_line(Connection& conn, const Session& s, int32_t subcontract_id, int32_t version,
                             const ScLineInput& line) {
  // The project comes from the stored subcontract, not from the caller, so access and version are
  // checked against the project that really owns it.
  CVZ_TRY_ASSIGN(const int32_t project_id, lookup_subcontract_project(conn, subcontract_id));
  CVZ_TRY_STATUS(require_module_access(conn, s, WindowKey::Subcontractors, Access::Write, true, project_id));
  return with_project_write(conn, project_id, version, [&](ProjectWrite&) -> Result<int32_t> {
    CVZ_TRY_ASSIGN(const int32_t id, write_sc_line(conn, subcontract_id, project_id, line));
    CVZ_TRY_STATUS(refresh_sc_cert_paid_status(conn, subcontract_id));
    return id;
  });
}

Status delete_sc_line(Connection& conn, const Session& s, int32_t line_id, int32_t version) {
  int32_t subcontract_id = 0;
  // Besides returning the project, the lookup leaves the subcontract's id in the outer variable,
  // which the refresh after the delete depends on.
  auto lookup = [&]() -> Result<int32_t> {
    CVZ_TRY_ASSIGN(Statement st, conn.query("SELECT subcontract_id FROM subcontract_lines "
                                            "WHERE id = ?1 AND deleted_at IS NULL",
                                            line_id));
    CVZ_TRY_ASSIGN(const bool found, st.step());
    if (!found) return CommandError::not_found("Line not found.");
    subcontract_id = st.int32(0);
    return lookup_subcontract_project(conn, subcontract_id);
  };
  CVZ_TRY_ASSIGN(const int32_t project_id,
                 record_project_for(conn, s, WindowKey::Subcontractors, Access::Write, lookup(), "Line not found."));
  {
    // The certificate's status plays no part: a nonzero cumulative quantity on any live
    // certificate blocks the delete. Rows with quantity 0 and those of deleted certificates do
    // not, so a line set back to zero can go.
    CVZ_TRY_ASSIGN(Statement st, conn.query("SELECT EXISTS(SELECT 1 FROM sc_certificate_quantities q "
                                            "JOIN sc_certificates c ON c.id = q.cert_id WHERE q.line_id = ?1 "
                                            "AND q.qty_cum_s != 0 AND c.deleted_at IS NULL)",
                                            line_id));
    CVZ_TRY_STATUS(st.expect_row());
    if (st.boolean(0))
      return CommandError::invalid("This line has been certified. Set its quantity instead of deleting it.");
  }
  CVZ_TRY_STATUS(with_project_write(conn, project_id, version, [&](ProjectWrite&) -> Status {
    CVZ_TRY_STATUS(mark_deleted(conn, DeletedTable::SubcontractLines, line_id, now_timestamp()));
    return refresh_sc_cert_paid_status(conn, subcontract_id);
  }));
  return {};
}

Result<int32_t> assign_items_to_subcontract(Connection& conn, const Session& s, int32_t subcontract_id, int32_t version,
                                            const std::vector<int32_t>& item_ids,
                                            const std::optional<std::string>& split_pct,
                                            const std::optional<std::string>& split_qty) {
  CVZ_TRY_ASSIGN(const int32_t project_id, lookup_subcontract_project(conn, subcontract_id));
  CVZ_TRY_STATUS(require_module_access(conn, s, WindowKey::Subcontractors, Access::Write, true, project_id));
  // An error on one item returns from the callback and no line of the batch is kept. Repeated ids
  // are not folded: each occurrence goes to write_sc_line.
  return with_project_write(conn, project_id, version, [&](ProjectWrite& w) -> Result<int32_t> {
    int32_t count = 0;
    for (const int32_t item_id : item_ids) {
      {
        // Summary items are passed over, whatever their project or state.
        CVZ_TRY_ASSIGN(Statement st, conn.query("SELECT is_summary FROM boq_items WHERE id = ?1", item_id));
        // An id that matches no item is not skipped here; it goes on to write_sc_line, which
        // reports it and so ends the batch.
        CVZ_TRY_ASSIGN(const bool found, st.step());
        if (found && st.int64(0) == 1) continue;
      }
      ScLineInput in;
      in.boq_item_id = item_id;
      in.split_pct = split_pct;
      in.split_qty = split_qty;
      CVZ_TRY_STATUS(write_sc_line(conn, subcontract_id, project_id, in));
      ++count;
    }
    // Reached when the list is empty or holds summary items alone. No line was written, so the
    // write is flagged as unchanged, and the refresh and the audit event are skipped.
    if (count == 0) {
      w.unchanged = true;
      return 0;
    }
    CVZ_TRY_STATUS(refresh_sc_cert_paid_status(conn, subcontract_id));
    CVZ_TRY_STATUS(
        w.audit(s, "subcontract", subcontract_id, "assign_items", std::nullopt, nlohmann::json{{"items", count}}));
    return count;
  });
}

}  // namespace corvane
