// Adding, deleting and moving BoQ items.
#include "repo/boq/structure.h"

#include <algorithm>
#include <optional>
#include <string>
#include <unordered_set>

#include "repo/boq/bills.h"
#include "repo/boq/edit_log.h"
#include "repo/boq/issued_items.h"
#include "repo/boq/numbering.h"
#include "repo/boq/view.h"
#include "repo/common/checks.h"
#include "repo/common/rows.h"
#include "repo/common/soft_delete.h"
#include "repo/project_write.h"
#include "util/clock.h"
#include "util/numbers.h"
#include "util/text.h"
#include "util/ulid.h"

namespace corvane {
namespace {

// Changes the columns of boq_items that give a bill its order and nesting. Each public operation
// checks access and ownership first, then does its work in one with_project_write callback, then
// builds the view with the version that write returned. Inside the callback an existing item is
// recorded in the EditBatch before its own edit, and write_edit_batch comes last. Sort runs flat
// over a bill, sub-items included, in steps of 10, so a value ending in 5 is a free slot between
// two neighbours; operations that place an item there renumber the bill afterwards.
Status require_boq_write(Connection& conn, const Session& session, int32_t project_id) {
  return require_module_access(conn, session, WindowKey::Boq, Access::Write, true, project_id);
}

// Reads the statement to its end and keeps its row order, so an ORDER BY in the caller's query
// carries through to the list.
Result<std::vector<int32_t>> read_ids(Statement& st) {
  std::vector<int32_t> ids;
  CVZ_TRY_STATUS(for_each_row(st, [&] { ids.push_back(st.int32(0)); }));
  return ids;
}

// One level only: callers walk deeper themselves. Moving to another bill needs `ordered`, since
// the walk order becomes the new sort; deletion does not, since it only collects a set of items.
Result<std::vector<int32_t>> live_children(Connection& conn, int32_t parent_id, bool ordered) {
  auto st = conn.query(ordered ? "SELECT id FROM boq_items WHERE parent_id = ?1 AND deleted_at IS NULL ORDER BY sort"
                               : "SELECT id FROM boq_items WHERE parent_id = ?1 AND deleted_at IS NULL",
                       parent_id);
  if (!st.ok()) return std::move(st).error();
  return read_ids(*st);
}

// Where an item stood when it was read. An empty parent_id means the top level of the bill. The
// sort goes stale as soon as the bill is renumbered.
struct Placement {
  int32_t bill_id = 0;
  std::optional<int32_t> parent_id;
  int32_t sort = 0;
};

// Finds the row by id alone, deleted or not, and fails when there is none. Callers have checked
// the project beforehand.
Result<Placement> read_placement(Connection& conn, int32_t item_id) {
  auto st = conn.query("SELECT bill_id, parent_id, sort FROM boq_items WHERE id = ?1", item_id);
  if (!st.ok()) return std::move(st).error();
  CVZ_TRY_STATUS(st->expect_row());
  return Placement{st->int32(0), st->opt_int32(1), st->int32(2)};
}

Status set_sort(Connection& conn, int32_t item_id, int32_t sort) {
  return conn.execute("UPDATE boq_items SET sort = ?2 WHERE id = ?1", item_id, sort);
}

// An empty parent is stored as NULL, which puts the item at the top level. Bill and sort stay as
// they were, so the caller must still bring the item to its new place in the order.
Status set_parent(Connection& conn, int32_t item_id, std::optional<int32_t> parent_id) {
  return conn.execute("UPDATE boq_items SET parent_id = ?2 WHERE id = ?1", item_id, parent_id);
}

// None of the operations here sets the flag back to 0: an item that loses its last sub-item
// through an outdent stays a summary item.
Status mark_summary(Connection& conn, int32_t item_id) {
  return conn.execute("UPDATE boq_items SET is_summary = 1 WHERE id = ?1", item_id);
}

}  // namespace

// MAX over no rows is NULL, so an empty bill gives -10 + 10 = 0, while live items at 0, 10 and 20
// give 30. Deleted items do not count here, unlike in move_boq_items_to_bill.
Result<int32_t> next_item_sort(Connection& conn, int32_t bill_id) {
  auto st = conn.query("SELECT COALESCE(MAX(sort), -10) + 10 FROM boq_items WHERE bill_id = ?1 AND deleted_at IS NULL",
                       bill_id);
  if (!st.ok()) return std::move(st).error();
  CVZ_TRY_STATUS(st->expect_row());
  return st->int32(0);
}

// Relies on the bill being numbered in tens: after an item at 10 the answer is 15, ahead of the
// neighbour at 20. A second call for the same item gives 15 again, so the bill must be renumbered
// between two insertions.
Result<int32_t> sort_after_item(Connection& conn, int32_t item_id) {
  auto st = conn.query("SELECT sort + 5 FROM boq_items WHERE id = ?1", item_id);
  if (!st.ok()) return std::move(st).error();
  CVZ_TRY_STATUS(st->expect_row());
  return st->int32(0);
}

Status resequence_bill_items(Connection& conn, int32_t bill_id) {
  // The ids are read in full, and the statement is gone, before the first update; otherwise the
  // query would be walking rows by the very column being changed.
  std::vector<int32_t> ids;
  {
    auto st =
        conn.query("SELECT id FROM boq_items WHERE bill_id = ?1 AND deleted_at IS NULL ORDER BY sort, id", bill_id);
    if (!st.ok()) return std::move(st).error();
    CVZ_TRY_ASSIGN(ids, read_ids(*st));
  }
  // Sorts 0, 10, 15, 20 become 0, 10, 20, 30, with the first two rows left unwritten. Equal sorts
  // are told apart by id, so the lower id comes first.
  for (size_t k = 0; k < ids.size(); ++k) {
    CVZ_TRY_STATUS(conn.execute("UPDATE boq_items SET sort = ?2 WHERE id = ?1 AND sort != ?2", ids[k],
                                static_cast<int64_t>(k * 10)));
  }
  return {};
}

Result<BoqView> add_boq_item(Connection& conn, const Session& session, int32_t project_id, int32_t expected_version,
                             const NewItem& item) {
  CVZ_TRY_STATUS(require_boq_write(conn, session, project_id));
  CVZ_TRY_STATUS(require_bill_in_project(conn, item.bill_id, project_id));
  if (item.parent_id) {
    const int32_t parent = *item.parent_id;
    CVZ_TRY_STATUS(require_items_in_project(conn, project_id, std::span<const int32_t>(&parent, 1)));
  }
  // Any item of the project lends its place; one of another project is refused.
  if (item.after_id) CVZ_TRY_STATUS(refuse_other_projects_item(conn, project_id, *item.after_id));
  // Both numbers are parsed before the write begins, so text that is no number is refused before
  // anything in the project is touched.
  CVZ_TRY_ASSIGN(Decimal qty, parse_number_input(item.qty, "Quantity"));
  CVZ_TRY_ASSIGN(Decimal rate, parse_number_input(item.rate, "Rate"));
  CVZ_TRY_ASSIGN(
      const int32_t written, with_project_write(conn, project_id, expected_version, [&](ProjectWrite&) -> Status {
        EditBatch batch = start_edit_batch("add_item");
        // A parent becomes a summary item by gaining a sub-item. It is recorded first, because the
        // batch must hold its flag as it was for undo to restore it.
        if (item.parent_id) {
          CVZ_TRY_STATUS(record_item_before(batch, conn, *item.parent_id));
          CVZ_TRY_STATUS(mark_summary(conn, *item.parent_id));
        }
        // Opens the gaps of 10 before a place is chosen. With neighbours at 10 and 11, adding 5 to
        // the first would put the new item behind both.
        CVZ_TRY_STATUS(resequence_bill_items(conn, item.bill_id));
        int32_t sort = 0;
        if (item.after_id) {
          CVZ_TRY_ASSIGN(sort, sort_after_item(conn, *item.after_id));
        } else {
          CVZ_TRY_ASSIGN(sort, next_item_sort(conn, item.bill_id));
        }
        const std::string now = now_timestamp();
        // A second check after parsing: a number that reads well can still be refused when it is
        // scaled to the stored integer, and the callback then returns before the insert.
        CVZ_TRY_ASSIGN(int64_t qty_s, scale_quantity_or_error(qty, "Quantity"));
        CVZ_TRY_ASSIGN(int64_t rate_s, scale_quantity_or_error(rate, "Rate"));
        CVZ_TRY_STATUS(conn.execute(
            "INSERT INTO boq_items (uuid, project_id, bill_id, parent_id, ref, description, unit, qty_s, rate_s, sort, "
            "is_summary, created_at, updated_at) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12, ?12)",
            new_ulid(), project_id, item.bill_id, item.parent_id, trim_ws_copy(item.reference), item.description,
            trim_ws_copy(item.unit), qty_s, rate_s, sort, item.is_summary, now));
        // The row id must be taken before any other insert on this connection, which would replace
        // it; the log entry written below comes later for that reason.
        record_new_item(batch, static_cast<int32_t>(conn.last_insert_rowid()));
        // Takes the new item from its slot onto the grid: inserted at 15 among 0, 10 and 20, it
        // ends at 20 and the last item moves to 30.
        CVZ_TRY_STATUS(resequence_bill_items(conn, item.bill_id));
        return write_edit_batch(conn, session, project_id, std::move(batch));
      }));
  return build_boq_view(conn, session.user_id, project_id, written);
}

Result<BoqView> delete_boq_items(Connection& conn, const Session& session, int32_t project_id, int32_t expected_version,
                                 const std::vector<int32_t>& ids) {
  CVZ_TRY_STATUS(require_boq_write(conn, session, project_id));
  CVZ_TRY_STATUS(require_items_in_project(conn, project_id, ids));
  CVZ_TRY_ASSIGN(const int32_t written,
                 with_project_write(conn, project_id, expected_version, [&](ProjectWrite&) -> Status {
                   EditBatch batch = start_edit_batch("delete_items");
                   // Breadth first over live sub-items, each item once; the selection's
                   // repeats stay, and are simply updated twice with the same values.
                   std::vector<int32_t> list = ids;
                   // Starts with the selection itself, so a sub-item that was also selected is not
                   // added again beneath its parent. It also ends the walk should parent links
                   // form a circle.
                   std::unordered_set<int32_t> seen(ids.begin(), ids.end());
                   // The list grows while it is walked, hence the index: push_back may move the
                   // storage and would invalidate an iterator. If 1 is selected with sub-items 2
                   // and 3, and 2 has sub-item 4, the list becomes 1, 2, 3, 4.
                   for (size_t k = 0; k < list.size(); ++k) {
                     CVZ_TRY_ASSIGN(std::vector<int32_t> children, live_children(conn, list[k], false));
                     for (int32_t child : children) {
                       if (seen.insert(child).second) list.push_back(child);
                     }
                   }
                   // Tested on the whole list, sub-items included, before the first item is
                   // marked, so one refused item stops the entire deletion.
                   CVZ_TRY_STATUS(refuse_items_issued(conn, list));
                   // One timestamp for the whole deletion, so all its rows carry the same time.
                   const std::string now = now_timestamp();
                   for (int32_t id : list) {
                     CVZ_TRY_STATUS(record_item_before(batch, conn, id));
                     CVZ_TRY_STATUS(mark_deleted(conn, DeletedTable::BoqItems, id, now, {.updated_at = true}));
                   }
                   return write_edit_batch(conn, session, project_id, std::move(batch));
                 }));
  return build_boq_view(conn, session.user_id, project_id, written);
}

Result<BoqView> move_boq_item(Connection& conn, const Session& session, int32_t project_id, int32_t expected_version,
                              int32_t item_id, int32_t direction) {
  CVZ_TRY_STATUS(require_boq_write(conn, session, project_id));
  CVZ_TRY_STATUS(require_items_in_project(conn, project_id, std::span<const int32_t>(&item_id, 1)));
  CVZ_TRY_ASSIGN(
      const int32_t written, with_project_write(conn, project_id, expected_version, [&](ProjectWrite&) -> Status {
        CVZ_TRY_ASSIGN(Placement at, read_placement(conn, item_id));
        // Gives every live item of the bill its own sort. Two siblings with equal sorts would swap
        // to the same values and not move. From here on at.sort may be out of date, and only the
        // bill and parent of `at` are used.
        CVZ_TRY_STATUS(resequence_bill_items(conn, at.bill_id));
        std::vector<std::pair<int32_t, int32_t>> siblings;  // id, sort
        {
          // IS rather than = for the parent: at the top level the bound value is NULL, and = would
          // match no row.
          auto st = conn.query(
              "SELECT id, sort FROM boq_items WHERE bill_id = ?1 AND parent_id IS ?2 AND deleted_at IS NULL "
              "ORDER BY sort, id",
              at.bill_id, at.parent_id);
          if (!st.ok()) return std::move(st).error();
          CVZ_TRY_STATUS(for_each_row(*st, [&] { siblings.emplace_back(st->int32(0), st->int32(1)); }));
        }
        EditBatch batch = start_edit_batch("move_item");
        auto it = std::find_if(siblings.begin(), siblings.end(), [&](const auto& s) { return s.first == item_id; });
        if (it != siblings.end()) {
          const auto i = static_cast<int64_t>(it - siblings.begin());
          // Only the sign of the direction counts, so 5 moves one place just as 1 does. The first
          // sibling moved up gives j = -1 and the last moved down gives j equal to the count; both
          // fail the range test and no sort is swapped.
          const int64_t j = i + (direction > 0 ? 1 : direction < 0 ? -1 : 0);
          // Direction 0 "swaps" the item with itself: registered and renumbered all the same.
          if (j >= 0 && j < static_cast<int64_t>(siblings.size())) {
            // Both sorts come from the list read before the updates, so the second set_sort still
            // has the item's old value. With A at 0, its sub-items at 10 and 20, and B at 30,
            // moving B up leaves B at 0 and A at 30, with A's sub-items still at 10 and 20 until
            // the bill is normalized.
            const auto [other, other_sort] = siblings[j];
            CVZ_TRY_STATUS(record_item_before(batch, conn, item_id));
            CVZ_TRY_STATUS(record_item_before(batch, conn, other));
            CVZ_TRY_STATUS(set_sort(conn, item_id, other_sort));
            CVZ_TRY_STATUS(set_sort(conn, other, it->second));
            // Each swapped item takes its sub-tree along.
            CVZ_TRY_STATUS(normalize_bill_sort(conn, at.bill_id));
          }
        }
        return write_edit_batch(conn, session, project_id, std::move(batch));
      }));
  return build_boq_view(conn, session.user_id, project_id, written);
}

Result<BoqView> indent_boq_item(Connection& conn, const Session& session, int32_t project_id, int32_t expected_version,
                                int32_t item_id, bool indent) {
  CVZ_TRY_STATUS(require_boq_write(conn, session, project_id));
  CVZ_TRY_STATUS(require_items_in_project(conn, project_id, std::span<const int32_t>(&item_id, 1)));
  CVZ_TRY_ASSIGN(
      const int32_t written, with_project_write(conn, project_id, expected_version, [&](ProjectWrite&) -> Status {
        CVZ_TRY_ASSIGN(Placement at, read_placement(conn, item_id));
        EditBatch batch = start_edit_batch(indent ? "indent" : "outdent");
        CVZ_TRY_STATUS(record_item_before(batch, conn, item_id));
        if (indent) {
          std::optional<int32_t> above;
          {
            // Finds the nearest live sibling before the item, not the row directly above it, which
            // may be a sub-item of that sibling. With siblings at 0, 10 and 40, indenting the one
            // at 40 puts it under the one at 10. A sibling with an equal sort does not count as
            // above.
            auto st = conn.query(
                "SELECT id FROM boq_items WHERE bill_id = ?1 AND parent_id IS ?2 AND deleted_at IS NULL AND sort < ?3 "
                "ORDER BY sort DESC, id DESC LIMIT 1",
                at.bill_id, at.parent_id, at.sort);
            if (!st.ok()) return std::move(st).error();
            CVZ_TRY_ASSIGN(bool row, st->step());
            if (row) above = st->int32(0);
          }
          if (!above) return CommandError::invalid("There is no item above to become the summary item.");
          CVZ_TRY_STATUS(record_item_before(batch, conn, *above));
          CVZ_TRY_STATUS(mark_summary(conn, *above));
          CVZ_TRY_STATUS(set_parent(conn, item_id, *above));
        } else {
          if (!at.parent_id) return CommandError::invalid("This item is already at the top level.");
          // Kept because the item's own parent link is about to be overwritten, and both the
          // grandparent and the new sort are found through the former parent.
          const int32_t former = *at.parent_id;
          std::optional<int32_t> grandparent;
          {
            auto st = conn.query("SELECT parent_id FROM boq_items WHERE id = ?1", former);
            if (!st.ok()) return std::move(st).error();
            CVZ_TRY_STATUS(st->expect_row());
            grandparent = st->opt_int32(0);
          }
          CVZ_TRY_STATUS(set_parent(conn, item_id, grandparent));
          // Read after the item has left, so it lands behind the former parent's
          // remaining sub-items.
          int32_t highest = 0;
          {
            auto st = conn.query(
                "SELECT MAX(sort) FROM boq_items WHERE (id = ?1 OR parent_id = ?1) AND deleted_at IS NULL", former);
            if (!st.ok()) return std::move(st).error();
            CVZ_TRY_STATUS(st->expect_row());
            // MAX is NULL when the former parent is deleted and has no live sub-items left; the
            // item then lands at 0 + 5.
            highest = static_cast<int32_t>(st->opt_int64(0).value_or(0));
          }
          // With the former parent at 10 and remaining sub-items at 20 and 40, the item goes to
          // 45, ahead of whatever follows at 50.
          CVZ_TRY_STATUS(set_sort(conn, item_id, highest + 5));
        }
        CVZ_TRY_STATUS(normalize_bill_sort(conn, at.bill_id));
        return write_edit_batch(conn, session, project_id, std::move(batch));
      }));
  return build_boq_view(conn, session.user_id, project_id, written);
}

Result<BoqView> move_boq_items_to_bill(Connection& conn, const Session& session, int32_t project_id,
                                       int32_t expected_version, const std::vector<int32_t>& ids, int32_t bill_id) {
  CVZ_TRY_STATUS(require_boq_write(conn, session, project_id));
  CVZ_TRY_STATUS(require_items_in_project(conn, project_id, ids));
  CVZ_TRY_STATUS(require_bill_in_project(conn, bill_id, project_id));
  CVZ_TRY_ASSIGN(const int32_t written,
                 with_project_write(conn, project_id, expected_version, [&](ProjectWrite& w) -> Status {
                   // Nothing to move leaves the bill's order as it is too.
                   if (ids.empty()) {
                     w.unchanged = true;
                     return {};
                   }
                   EditBatch batch = start_edit_batch("move_to_bill");
                   int64_t base = 0;
                   {
                     // Deleted rows count too: the moved rows land above every sort the bill has used.
                     auto st = conn.query("SELECT COALESCE(MAX(sort), 0) FROM boq_items WHERE bill_id = ?1", bill_id);
                     if (!st.ok()) return std::move(st).error();
                     CVZ_TRY_STATUS(st->expect_row());
                     base = st->int64(0);
                   }
                   int64_t k = 0;
                   // The order of `ids` becomes the order in the target bill. If a parent and its
                   // sub-item are both selected, the sub-item ends at the top level either way
                   // round: listed later, it is detached on its own turn; listed first, it has
                   // already left when the parent's sub-items are read.
                   for (int32_t selected : ids) {
                     std::vector<int32_t> rows;
                     // Pre-order: each parent followed by its sub-items in sort order.
                     std::vector<std::pair<int32_t, int>> stack{{selected, 0}};
                     while (!stack.empty()) {
                       // Copied, not referenced, since pop_back destroys the element on the next
                       // line.
                       auto [id, depth] = stack.back();
                       stack.pop_back();
                       rows.push_back(id);
                       // A row at depth 64 is still collected, but its sub-items are not read. The
                       // limit also ends the walk if parent links form a circle.
                       if (depth >= 64) continue;
                       CVZ_TRY_ASSIGN(std::vector<int32_t> children, live_children(conn, id, true));
                       // Pushed last to first, so the first sub-item is popped next and its own
                       // sub-items come before its sibling.
                       for (auto c = children.rbegin(); c != children.rend(); ++c) stack.emplace_back(*c, depth + 1);
                     }
                     for (size_t pos = 0; pos < rows.size(); ++pos) {
                       CVZ_TRY_STATUS(record_item_before(batch, conn, rows[pos]));
                       // Only the selected item, at position 0, loses its parent; the rows below
                       // it keep theirs and so stay nested under it. `k` runs on across
                       // selections: with a base of 40, an item with two sub-items takes 50, 60
                       // and 70, and the next selected item takes 80.
                       CVZ_TRY_STATUS(
                           conn.execute("UPDATE boq_items SET bill_id = ?2, sort = ?3, parent_id = CASE WHEN ?4 = 0 "
                                        "THEN NULL ELSE parent_id END "
                                        "WHERE id = ?1",
                                        rows[pos], bill_id, base + 10 * (k + 1), static_cast<int64_t>(pos)));
                       ++k;
                     }
                   }
                   CVZ_TRY_STATUS(normalize_bill_sort(conn, bill_id));
                   return write_edit_batch(conn, session, project_id, std::move(batch));
                 }));
  return build_boq_view(conn, session.user_id, project_id, written);
}

}  // namespace corvane
