// The moves of a variation through its life cycle, and the approved lines
// written into the BoQ. The status is read before the write; the version
// lock, the write's first statement, guards the decision. Every move is one
// transaction with one audit row; a failure leaves nothing of it.
#include <nlohmann/json.hpp>

#include "domain/change/lifecycle.h"
#include "domain/change/variations.h"
#include "repo/change/item_claims.h"
#include "repo/change/variations.h"
#include "repo/change/vo_bill.h"
#include "repo/common/rows.h"
#include "repo/common/soft_delete.h"
#include "repo/project_write.h"
#include "util/clock.h"
#include "util/numbers.h"
#include "util/text.h"
#include "util/ulid.h"

namespace corvane {
namespace {

// Moves a variation to pending and stores its value at that moment in cents. A variation submitted
// again after a reopening overwrites the earlier figure. The value and its scaling are settled
// before the UPDATE, so an amount out of range changes nothing.
Status submit(Connection& conn, int32_t id) {
  CVZ_TRY_ASSIGN(Statement st, conn.query("SELECT COUNT(*) FROM variation_items WHERE variation_id = ?1", id));
  CVZ_TRY_STATUS(st.expect_row());
  if (st.int64(0) == 0) return CommandError::invalid("Add at least one line before submitting.");
  CVZ_TRY_ASSIGN(const std::vector<VoLineRow> lines, load_vo_lines(conn, id));
  CVZ_TRY_ASSIGN(const Decimal amount, value_lines_or_error(lines));
  CVZ_TRY_ASSIGN(const int64_t cents, scale_money_or_error(amount, "Amount"));
  return conn.execute(
      "UPDATE variations SET status = 'pending', submitted_amount_c = ?2, updated_at = ?3 WHERE id = ?1", id, cents,
      now_timestamp());
}

// Takes the approved items out again, unless a live application has claimed one.
Status undo_integration(Connection& conn, int32_t id) {
  // The ids are collected first and the block closes the statement, so no read is open on the
  // lines when the updates below change them.
  std::vector<int32_t> items;
  {
    CVZ_TRY_ASSIGN(Statement st, conn.query("SELECT created_item_id FROM variation_items "
                                            "WHERE variation_id = ?1 AND created_item_id IS NOT NULL",
                                            id));
    CVZ_TRY_STATUS(for_each_row(st, [&] { items.push_back(st.int32(0)); }));
  }
  // Every item is checked before the first is deleted: one claimed item is enough to refuse the
  // reopening as a whole.
  for (const int32_t item : items) {
    CVZ_TRY_ASSIGN(const bool claimed, item_claimed_in_application(conn, item));
    if (claimed)
      return CommandError::invalid(
          "This variation has been claimed in a payment application and cannot be reopened. Raise a new variation "
          "to adjust it.");
  }
  const std::string now = now_timestamp();
  for (const int32_t item : items) {
    CVZ_TRY_STATUS(mark_deleted(conn, DeletedTable::BoqItems, item, now));
  }
  // Without clearing the links the register would still show the variation as integrated and count
  // its items as deleted in the BoQ. Approving it again writes new items and links those.
  CVZ_TRY_STATUS(conn.execute("UPDATE variation_items SET created_item_id = NULL WHERE variation_id = ?1", id));
  // A reopened approval goes back to pending, and its approval date goes with it. The submitted
  // amount is left as it was.
  return conn.execute("UPDATE variations SET status = 'pending', approved_date = NULL, updated_at = ?2 WHERE id = ?1",
                      id, now);
}

// For moves that change nothing but the status: no items, amounts or approval date are touched.
Status set_status(Connection& conn, int32_t id, VariationStatus status) {
  return conn.execute("UPDATE variations SET status = ?2, updated_at = ?3 WHERE id = ?1", id, enum_text(status),
                      now_timestamp());
}

// Runs inside the project write, on the status read before it. The lifecycle table decides whether
// the move is allowed; the switch only carries it out.
Status apply_move(Connection& conn, int32_t project_id, int32_t id, const CodeText<VoAction>& action,
                  VariationStatus status, const std::string& date) {
  const std::optional<VoAction> known = action.value();
  // An action text that names no known action and a known action the status does not allow both
  // end as a null move, and so in the same refusal.
  const VoTransition* move = known ? find_transition(kVariationLifecycle, status, *known) : nullptr;
  if (!move)
    return CommandError::invalid("Cannot " + quoted_input(action) + " a variation that is " +
                                 std::string(enum_text(status)) + ".");
  switch (move->action) {
    case VoAction::Submit: return submit(conn, id);
    case VoAction::Approve:
      // The items are written before the status changes; if any line is refused, the error
      // returned here keeps the variation from being marked approved.
      CVZ_TRY_STATUS(integrate_variation(conn, project_id, id));
      return conn.execute(
          "UPDATE variations SET status = 'approved', approved_date = ?2, updated_at = ?3 WHERE id = ?1", id, date,
          now_timestamp());
    case VoAction::Reopen:
      // Only an approved variation has items in the BoQ to take out again. From any other status
      // the table's target status is enough.
      if (status == VariationStatus::Approved) return undo_integration(conn, id);
      return set_status(conn, id, *move->to);
    case VoAction::Delete: return mark_deleted(conn, DeletedTable::Variations, id, now_timestamp());
    case VoAction::Withdraw:
    case VoAction::Reject: return set_status(conn, id, *move->to);
  }
  return {};
}

// The live bill an item lies in; nothing for an unknown item or a deleted bill.
Result<std::optional<int32_t>> live_bill_of_item(Connection& conn, int32_t item_id) {
  // Only the bill's deletion is tested. An item that was itself deleted still gives its bill, so a
  // line that kept its link to such an item keeps its place there.
  CVZ_TRY_ASSIGN(Statement st, conn.query("SELECT i.bill_id FROM boq_items i JOIN bills b ON b.id = i.bill_id "
                                          "WHERE i.id = ?1 AND b.deleted_at IS NULL",
                                          item_id));
  CVZ_TRY_ASSIGN(const bool found, st.step());
  if (!found) return std::optional<int32_t>();
  return std::optional<int32_t>(st.int32(0));
}

Result<bool> bill_is_live(Connection& conn, int32_t bill_id) {
  CVZ_TRY_ASSIGN(Statement st,
                 conn.query("SELECT EXISTS(SELECT 1 FROM bills WHERE id = ?1 AND deleted_at IS NULL)", bill_id));
  CVZ_TRY_STATUS(st.expect_row());
  return st.boolean(0);
}

// The query must take one key and give a row with one integer. The MAX query does so even for an
// empty bill; the "sort + 1" query relies on the item having been found just before.
Result<int64_t> next_sort(Connection& conn, const char* sql, int32_t key) {
  CVZ_TRY_ASSIGN(Statement st, conn.query(sql, key));
  CVZ_TRY_STATUS(st.expect_row());
  return st.int64(0);
}

// The BoQ item says what the line did: "Paint doors" becomes "Omit: Paint doors" or "Rate change:
// Paint doors", while added work keeps its text.
std::string item_description(const VoLineRow& line) {
  if (line.mode == "omit") return "Omit: " + line.description;
  if (line.mode == "rate") return "Rate change: " + line.description;
  return line.description;
}

}  // namespace

// Each line settles its bill and sort position, is inserted as a BoQ item and is then linked to
// that item. The caller must hold the transaction, since a refusal at a later line returns with
// the earlier items already written.
Status integrate_variation(Connection& conn, int32_t project_id, int32_t variation_id) {
  std::string reference, integration;
  int32_t variation_bill = 0;  // none
  {
    CVZ_TRY_ASSIGN(Statement st,
                   conn.query("SELECT ref, integration, bill_id FROM variations WHERE id = ?1", variation_id));
    CVZ_TRY_STATUS(st.expect_row());
    reference = st.text(0);
    integration = st.text(1);
    if (!st.is_null(2)) variation_bill = st.int32(2);
  }
  // A deleted bill counts as none: items written into it would show nowhere.
  if (variation_bill != 0) {
    CVZ_TRY_ASSIGN(const bool live, bill_is_live(conn, variation_bill));
    if (!live) variation_bill = 0;
  }
  CVZ_TRY_ASSIGN(const std::vector<VoLineRow> lines, load_vo_lines(conn, variation_id));
  const std::string now = now_timestamp();
  int n = 0;
  // The counter n numbers the items in line order, so the second line of a variation with
  // reference VO-3 becomes item VO-3.2 in section VO-3.
  for (const auto& line : lines) {
    ++n;
    std::optional<int32_t> item_bill;
    if (line.boq_item_id) {
      CVZ_TRY_ASSIGN(item_bill, live_bill_of_item(conn, *line.boq_item_id));
    }
    int32_t bill = 0;
    int64_t sort = 0;
    // Under "same" a line goes to the bill of its own item if that bill is live, else to the
    // variation's bill, else approval is refused. Any other integration collects the lines in the
    // "VO" bill.
    if (integration == "same") {
      if (item_bill) {
        bill = *item_bill;
        // Places the new item just behind the one it refers to: an item at sort 20 gives 21, ahead
        // of a neighbour at 30.
        CVZ_TRY_ASSIGN(sort, next_sort(conn, "SELECT sort + 1 FROM boq_items WHERE id = ?1", *line.boq_item_id));
      } else if (variation_bill != 0) {
        bill = variation_bill;
      } else {
        return CommandError::invalid("Choose the bill for added work (integration in the same bill).");
      }
    } else {
      CVZ_TRY_ASSIGN(bill, find_or_create_bill(conn, project_id, "vo", "VO", "Variations"));
    }
    if (!(integration == "same" && item_bill)) {
      // Lines without an item's place go to the end of the bill. An empty bill gives -10 + 10 = 0,
      // and one whose highest live sort is 40 gives 50. As each item is inserted before the next
      // line asks, several lines follow one another.
      CVZ_TRY_ASSIGN(sort, next_sort(conn,
                                     "SELECT COALESCE(MAX(sort), -10) + 10 FROM boq_items "
                                     "WHERE bill_id = ?1 AND deleted_at IS NULL",
                                     bill));
    }
    // settle_line stores quantities without their sign, so the sign of the BoQ quantity has to
    // come from signed_line_qty.
    const VoLineValue v = vo_line_value(line);
    const Decimal qty = signed_line_qty(v);
    const Decimal rate = effective_line_rate(v);
    CVZ_TRY_ASSIGN(const int64_t qty_s, scale_quantity_or_error(qty, "Quantity"));
    CVZ_TRY_ASSIGN(const int64_t rate_s, scale_quantity_or_error(rate, "Rate"));
    CVZ_TRY_STATUS(
        conn.execute("INSERT INTO boq_items (uuid, project_id, bill_id, section, ref, description, unit, "
                     "qty_s, rate_s, variation_id, sort, created_at, updated_at) "
                     "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12, ?12)",
                     new_ulid(), project_id, bill, reference, reference + "." + std::to_string(n),
                     item_description(line), line.unit, qty_s, rate_s, variation_id, sort, now));
    // Must be read straight after the INSERT, before another insert on this connection replaces
    // it.
    const auto item = static_cast<int32_t>(conn.last_insert_rowid());
    // This link is what undo_integration follows to take the item out again. load_vo_lines sets
    // the id of every line, so it can be dereferenced here.
    CVZ_TRY_STATUS(conn.execute("UPDATE variation_items SET created_item_id = ?2 WHERE id = ?1", *line.id, item));
  }
  return {};
}

// The project comes from the variation itself, not from the caller, so access is checked against
// the project that really owns it.
Status apply_vo_transition(Connection& conn, const Session& s, int32_t variation_id, int32_t version,
                           const CodeText<VoAction>& action, const std::optional<std::string>& on) {
  CVZ_TRY_ASSIGN(const int32_t project_id, project_of_record(conn, RecordTable::Variations, variation_id));
  CVZ_TRY_STATUS(require_module_access(conn, s, WindowKey::Variations, Access::Write, true, project_id));
  CVZ_TRY_ASSIGN(const VariationStatus status, variation_status(conn, variation_id));
  // A missing or blank date means today. A given one is parsed for every action, so an unreadable
  // date refuses a rejection too, though only approval stores it on the variation.
  const std::string_view given = on ? trim_ws(*on) : std::string_view();
  std::string date = local_today().to_string();
  if (!given.empty()) {
    CVZ_TRY_ASSIGN(const Date d, parse_required_date(given, "Date"));
    date = d.to_string();
  }
  auto done = with_project_write(conn, project_id, version, [&](ProjectWrite& w) -> Status {
    CVZ_TRY_STATUS(apply_move(conn, project_id, variation_id, action, status, date));
    // The status recorded is the one before the move; the action itself tells where it went.
    return w.audit(s, "variation", variation_id, action, nlohmann::json{{"status", std::string(enum_text(status))}},
                   nlohmann::json{{"date", date}});
  });
  if (!done.ok()) return std::move(done).error();
  return {};
}

}  // namespace corvane
