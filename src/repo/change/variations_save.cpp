// Saving variation headers and lines. The checks that need no lock read
// before the write begins; the version lock is the write's first statement.
// Header saves are audited; line saves and deletions are not.
#include <nlohmann/json.hpp>

#include "repo/change/variations.h"
#include "repo/common/checks.h"
#include "repo/project_write.h"
#include "util/clock.h"
#include "util/numbers.h"
#include "util/text.h"
#include "util/ulid.h"

namespace corvane {
namespace {

// Shared by the header and line saves, so both refuse an approved variation in the same words.
constexpr const char* kLocked = "An approved variation is locked. Reopen it to change it.";

// Turns typed text into the scaled integer the tables store. With magnitude set the sign is
// dropped, so "-5" is stored as 5.
Result<int64_t> read_scaled(const std::string& text, const char* label, bool magnitude) {
  CVZ_TRY_ASSIGN(Decimal v, parse_number_input(text, label));
  if (magnitude) v = v.abs();
  return scale_quantity_or_error(v, label);
}

// A line's values after checking and scaling, ready to bind. Both the INSERT and the UPDATE of
// upsert_vo_line take them from here.
struct LineValues {
  std::string description;
  std::string unit;
  int64_t qty_s = 0;
  int64_t rate_s = 0;
};

// The description and unit a line is stored with, after its item checks.
Result<LineValues> settle_line(Connection& conn, int32_t project_id, const VoLineRow& line) {
  LineValues out;
  const std::string description = trim_ws_copy(line.description);
  // A line whose item was deleted since saves with its link as it is; no
  // line takes a deleted item anew.
  bool kept = false;
  if (line.boq_item_id) {
    // For a new line line.id is empty, so there is no stored link to keep and the item has to be
    // live.
    CVZ_TRY_ASSIGN(kept, keeps_item_link(conn, project_id, *line.boq_item_id, ItemLinkKind::VariationLines, line.id));
  }
  if (line.mode == "omit" || line.mode == "rate") {
    if (!line.boq_item_id) return CommandError::invalid("Omissions and rate changes refer to an existing BOQ item.");
    // The second parameter is the kept flag: when true it lets a deleted item through, when false
    // only a live one is found.
    CVZ_TRY_ASSIGN(Statement st, conn.query("SELECT description, unit, project_id FROM boq_items "
                                            "WHERE id = ?1 AND (deleted_at IS NULL OR ?2)",
                                            *line.boq_item_id, kept));
    CVZ_TRY_STATUS(st.expect_row());
    // The item id comes from the caller, so an item of another project is refused as if it did not
    // exist.
    if (st.int32(2) != project_id) return CommandError::not_found("BOQ item not found.");
    // A blank description falls back to the item's own, while a typed one wins. The unit is always
    // the item's, whatever the line carries, because the line changes work measured in that unit.
    out.description = description.empty() ? st.text(0) : description;
    out.unit = st.text(1);
  } else {
    // Under "same" the added work goes into this item's bill, so it must be
    // live work of the variation's own project.
    if (line.boq_item_id) {
      CVZ_TRY_ASSIGN(Statement st,
                     conn.query("SELECT project_id FROM boq_items WHERE id = ?1 AND (deleted_at IS NULL OR ?2)",
                                *line.boq_item_id, kept));
      // Steps by hand instead of expecting a row, so a missing item and one of another project get
      // the same answer.
      CVZ_TRY_ASSIGN(const bool found, st.step());
      if (!found || st.int32(0) != project_id) return CommandError::not_found("BOQ item not found.");
    }
    // Added work has no fallback text, even when it names an item: that item only places the work.
    if (description.empty()) return CommandError::invalid("Describe the added work.");
    out.description = description;
    out.unit = trim_ws_copy(line.unit);
  }
  // The line's mode, not a typed minus, says whether work is omitted, so the quantity loses its
  // sign. The rate keeps its own.
  CVZ_TRY_ASSIGN(out.qty_s, read_scaled(line.qty, "Quantity", true));
  CVZ_TRY_ASSIGN(out.rate_s, read_scaled(line.rate, "Rate", false));
  return out;
}

}  // namespace

// Creates a variation when the header has no id, otherwise changes the one named, and answers its
// id. The form of the input and the bill are checked before the write begins; the owner and the
// status of an existing variation are checked inside it.
Result<int32_t> upsert_variation_header(Connection& conn, const Session& s, int32_t project_id, int32_t version,
                                        const VariationHeader& h) {
  CVZ_TRY_STATUS(require_module_access(conn, s, WindowKey::Variations, Access::Write, true, project_id));
  const std::string reference = trim_ws_copy(h.reference);
  const std::string title = trim_ws_copy(h.title);
  if (reference.empty() || title.empty()) return CommandError::invalid("VO reference and title are required.");
  // An empty value means the text matches no known integration; it is refused here so that
  // integrate_variation does not meet it later.
  if (!h.integration.value())
    return CommandError::invalid("Choose how the VO is integrated: separate VO bill or the same bill.");
  if (h.bill_id) {
    // A variation saved with the bill it holds keeps it, deleted since or
    // not, as a record keeps a deleted item; no variation takes one anew.
    CVZ_TRY_ASSIGN(Statement st,
                   conn.query("SELECT EXISTS(SELECT 1 FROM variations v JOIN bills b ON b.id = v.bill_id "
                              "WHERE v.id = ?1 AND v.bill_id = ?2 AND v.project_id = ?3 AND b.project_id = ?3 "
                              "AND v.deleted_at IS NULL)",
                              h.id, *h.bill_id, project_id));
    CVZ_TRY_STATUS(st.expect_row());
    // A new variation binds a null id, which matches no row, so its bill always goes through the
    // project check below.
    if (!st.boolean(0)) {
      CVZ_TRY_ASSIGN(const int32_t bill_project, project_of_record(conn, RecordTable::Bills, *h.bill_id));
      if (bill_project != project_id) return CommandError::not_found("Bill not found.");
    }
  }
  // The parsed date is stored in its own text form, not as typed, which keeps the register's
  // ordering by date consistent.
  CVZ_TRY_ASSIGN(const Date date, parse_required_date(h.date, "VO date"));

  return with_project_write(conn, project_id, version, [&](ProjectWrite& w) -> Result<int32_t> {
    const std::string now = now_timestamp();
    int32_t id = 0;
    if (h.id) {
      id = *h.id;
      CVZ_TRY_ASSIGN(const int32_t owner, project_of_record(conn, RecordTable::Variations, id));
      // Access was checked for the caller's project_id only. Without this test an id from another
      // project could be changed through a project the user may write to.
      if (owner != project_id) return CommandError::not_found("Variation not found.");
      // Read under the version lock, so an approval cannot come between this test and the UPDATE.
      CVZ_TRY_ASSIGN(const VariationStatus status, variation_status(conn, id));
      if (status == VariationStatus::Approved) return CommandError::invalid(kLocked);
      // Status and submitted amount are left alone: saving the header of a pending variation keeps
      // it pending with the amount it was submitted at.
      CVZ_TRY_STATUS(
          conn.execute("UPDATE variations SET ref = ?2, title = ?3, reason = ?4, date = ?5, "
                       "integration = ?6, bill_id = ?7, updated_at = ?8 WHERE id = ?1",
                       id, reference, title, h.reason, date.to_string(), h.integration, h.bill_id, now));
    } else {
      // No status is given, so a new variation starts with the one the table supplies.
      CVZ_TRY_STATUS(conn.execute(
          "INSERT INTO variations (uuid, project_id, ref, title, reason, date, integration, "
          "bill_id, created_at, updated_at) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?9)",
          new_ulid(), project_id, reference, title, h.reason, date.to_string(), h.integration, h.bill_id, now));
      id = static_cast<int32_t>(conn.last_insert_rowid());
    }
    // Written in the same transaction as the save, so a failing audit undoes it. It records the
    // header as it was passed in, before trimming.
    CVZ_TRY_STATUS(
        w.audit(s, "variation", id, h.id ? "update" : "create", std::nullopt, nlohmann::json(to_json_value(h))));
    return id;
  });
}

// Adds a line when it has no id, otherwise changes that line, and answers its id. Project, access,
// status and item are checked before the write. Changing a line does not refresh the variation's
// submitted amount.
Result<int32_t> upsert_vo_line(Connection& conn, const Session& s, int32_t variation_id, int32_t version,
                               const VoLineRow& line) {
  CVZ_TRY_ASSIGN(const int32_t project_id, project_of_record(conn, RecordTable::Variations, variation_id));
  CVZ_TRY_STATUS(require_module_access(conn, s, WindowKey::Variations, Access::Write, true, project_id));
  CVZ_TRY_ASSIGN(const VariationStatus status, variation_status(conn, variation_id));
  if (status == VariationStatus::Approved) return CommandError::invalid(kLocked);
  // Must come before settle_line, which treats any mode other than "omit" and "rate" as added
  // work.
  if (!line.mode.value()) return CommandError::invalid("A line adds work, omits work, or changes a rate.");
  CVZ_TRY_ASSIGN(const LineValues v, settle_line(conn, project_id, line));

  return with_project_write(conn, project_id, version, [&](ProjectWrite&) -> Result<int32_t> {
    if (line.id) {
      // The variation id in the WHERE clause ties the line to the variation whose access and
      // status were checked; a line id alone could reach into another one. The sort is not
      // touched, so an edited line keeps its place.
      CVZ_TRY_STATUS(
          conn.execute("UPDATE variation_items SET boq_item_id = ?2, description = ?3, unit = ?4, "
                       "qty_s = ?5, rate_s = ?6, mode = ?7 WHERE id = ?1 AND variation_id = ?8",
                       *line.id, line.boq_item_id, v.description, v.unit, v.qty_s, v.rate_s, line.mode, variation_id));
      // A line of another variation, or none at all: nothing to change, and
      // the version must not move either.
      if (conn.changes() == 0) return CommandError::not_found("Line not found.");
      return *line.id;
    }
    // Read inside the write, so two saves cannot take the same place. The first line gets 1; after
    // sorts 1, 2 and 5 the next gets 6, since gaps left by deleted lines are not filled.
    CVZ_TRY_ASSIGN(
        Statement st,
        conn.query("SELECT COALESCE(MAX(sort), 0) + 1 FROM variation_items WHERE variation_id = ?1", variation_id));
    CVZ_TRY_STATUS(st.expect_row());
    const int64_t sort = st.int64(0);
    CVZ_TRY_STATUS(conn.execute(
        "INSERT INTO variation_items (uuid, variation_id, boq_item_id, description, unit, "
        "qty_s, rate_s, mode, sort) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9)",
        new_ulid(), variation_id, line.boq_item_id, v.description, v.unit, v.qty_s, v.rate_s, line.mode, sort));
    return static_cast<int32_t>(conn.last_insert_rowid());
  });
}

// The caller names only the line, so the variation and then the project are looked up from it
// before access can be judged.
Status remove_vo_line(Connection& conn, const Session& s, int32_t line_id, int32_t version) {
  int32_t variation_id = 0;
  // Besides answering the project this fills variation_id. It is called as an argument of
  // record_project_for, so the id is set before the status is read below.
  const auto project_of_line = [&]() -> Result<int32_t> {
    CVZ_TRY_ASSIGN(Statement st, conn.query("SELECT variation_id FROM variation_items WHERE id = ?1", line_id));
    CVZ_TRY_ASSIGN(const bool found, st.step());
    if (!found) return CommandError::not_found("Line not found.");
    variation_id = st.int32(0);
    return project_of_record(conn, RecordTable::Variations, variation_id);
  };
  CVZ_TRY_ASSIGN(const int32_t project_id, record_project_for(conn, s, WindowKey::Variations, Access::Write,
                                                              project_of_line(), "Line not found."));
  CVZ_TRY_ASSIGN(const VariationStatus status, variation_status(conn, variation_id));
  // The lines of an approved variation hold the links to its BoQ items; deleting one would leave
  // undo_integration unable to find its item.
  if (status == VariationStatus::Approved) return CommandError::invalid("An approved variation is locked.");
  auto done = with_project_write(conn, project_id, version, [&](ProjectWrite&) -> Status {
    // The row is removed, not marked, so it cannot be restored. The remaining lines keep their
    // sorts and thus their order.
    return conn.execute("DELETE FROM variation_items WHERE id = ?1", line_id);
  });
  // The write's answer is dropped on success, as the caller expects only a status.
  if (!done.ok()) return std::move(done).error();
  return {};
}

}  // namespace corvane
