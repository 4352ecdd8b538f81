// Renumbering of item references and the tree order of a bill's items.
#include "repo/boq/numbering.h"

#include <unordered_map>
#include <unordered_set>

#include "repo/boq/bills.h"
#include "repo/boq/edit_log.h"
#include "repo/boq/edits.h"
#include "repo/boq/view.h"
#include "repo/common/rows.h"
#include "repo/project_write.h"

namespace corvane {
namespace {

// Pre-order walk of the parent links; the depth bound keeps the recursion short.
class TreeWalk {
 public:
  // All ids are gathered before any parent is looked up, since a parent may come later in the rows
  // than its sub-item. An item whose parent is absent, for example deleted, becomes a top.
  explicit TreeWalk(const std::vector<WalkRow>& rows) {
    std::unordered_set<int32_t> present;
    for (const auto& r : rows) present.insert(r.id);
    for (const auto& r : rows) {
      if (r.parent_id && present.contains(*r.parent_id))
        children_[*r.parent_id].push_back(r.id);
      else
        tops_.push_back(r.id);
    }
    order_.reserve(rows.size());
  }

  // Moves the result out, so a walk serves once; the && lets it be called only on a temporary or a
  // moved walk. Items on a loop all have a present parent, so none of them is a top and no visit
  // starts there.
  std::vector<int32_t> order() && {
    for (int32_t top : tops_) visit(top, 0);
    return std::move(order_);
  }

 private:
  void visit(int32_t id, int depth) {
    order_.push_back(id);
    // Tops have depth 0. An item at depth 32 is still placed, but its sub-items are not.
    if (depth >= kMaxItemDepth) return;
    auto it = children_.find(id);
    if (it == children_.end()) return;
    for (int32_t child : it->second) visit(child, depth + 1);
  }

  std::unordered_map<int32_t, std::vector<int32_t>> children_;
  std::vector<int32_t> tops_;
  std::vector<int32_t> order_;
};

// A bill's live items in their present order.
Result<std::vector<WalkRow>> read_walk_rows(Connection& conn, int32_t bill_id) {
  // The id settles the order of items with equal sorts, so the same rows come out in the same
  // order each time.
  auto st = conn.query(
      "SELECT id, parent_id FROM boq_items WHERE bill_id = ?1 AND deleted_at IS NULL ORDER BY sort, id", bill_id);
  if (!st.ok()) return std::move(st).error();
  std::vector<WalkRow> rows;
  CVZ_TRY_STATUS(for_each_row(*st, [&] { rows.push_back({st->int32(0), st->opt_int32(1)}); }));
  return rows;
}

// The width counts digits without the sign, and longer numbers are not cut: at width 3, 7 gives
// "007", -7 gives "-007" and 1234 stays "1234".
std::string zero_padded(int64_t n, int32_t width) {
  std::string digits = std::to_string(n < 0 ? -n : n);
  if (static_cast<int64_t>(digits.size()) < width) digits.insert(0, static_cast<size_t>(width) - digits.size(), '0');
  return n < 0 ? "-" + digits : digits;
}

}  // namespace

IdRule default_id_rule() { return IdRule{}; }

Result<std::optional<IdRule>> load_id_rule(Connection& conn, int32_t bill_id) {
  auto st = conn.query("SELECT prefix, separator, digits, start, step FROM boq_id_rules WHERE bill_id = ?1", bill_id);
  if (!st.ok()) return std::move(st).error();
  CVZ_TRY_ASSIGN(bool row, st->step());
  // No stored rule is an empty optional, not an error; renumber_bill then falls back on the
  // default rule.
  if (!row) return std::optional<IdRule>();
  return std::optional<IdRule>(IdRule{st->text(0), st->text(1), st->int32(2), st->int64(3), st->int64(4)});
}

// One pass, so parents must come before their sub-items. With prefix "A", separator ".", 3 digits,
// start 10 and step 10, the first top-level item gets "A.010", its second sub-item "A.010.02" and
// the next top-level item "A.020".
std::vector<std::pair<int32_t, std::string>> compute_item_refs(const IdRule& rule, const std::vector<WalkRow>& rows) {
  std::unordered_map<int32_t, std::string> given;
  std::unordered_map<int32_t, int64_t> children_numbered;
  int64_t t = 0;
  std::vector<std::pair<int32_t, std::string>> out;
  out.reserve(rows.size());
  for (const auto& row : rows) {
    std::string ref;
    auto parent = row.parent_id ? given.find(*row.parent_id) : given.end();
    if (parent != given.end()) {
      // The count starts at 0 for a new parent, so the first sub-item is 01; the hundredth becomes
      // 100, three digits wide.
      const int64_t k = ++children_numbered[*row.parent_id];
      ref = parent->second + rule.separator + zero_padded(k, 2);
    } else {
      const int64_t n = rule.start + t * rule.step;
      const std::string number = zero_padded(n, rule.digits);
      // Without a prefix the separator is dropped too, so that a reference does not begin with it.
      ref = rule.prefix.empty() ? number : rule.prefix + rule.separator + number;
      // Advances for top-level items only, so sub-items leave no gaps in the running numbers.
      ++t;
    }
    // Copied for the sub-items to come before the text is moved into the result.
    given[row.id] = ref;
    out.emplace_back(row.id, std::move(ref));
  }
  return out;
}

std::vector<int32_t> bill_tree_order(const std::vector<WalkRow>& rows) { return TreeWalk(rows).order(); }

Result<bool> normalize_bill_sort(Connection& conn, int32_t bill_id) {
  auto st = conn.query(
      "SELECT id, parent_id, sort FROM boq_items WHERE bill_id = ?1 AND deleted_at IS NULL ORDER BY sort, id", bill_id);
  if (!st.ok()) return std::move(st).error();
  std::vector<WalkRow> rows;
  std::unordered_map<int32_t, int64_t> sort_of;
  CVZ_TRY_STATUS(for_each_row(*st, [&] {
    rows.push_back({st->int32(0), st->opt_int32(1)});
    sort_of.emplace(rows.back().id, st->int64(2));
  }));
  // The read is finished with before the same table is written.
  st->reset();
  // Items the tree order leaves out are missing here and keep the sort they had.
  const std::vector<int32_t> order = bill_tree_order(rows);
  bool moved = false;
  // Most bills are in order already: only the rows whose sort differs are written.
  for (size_t k = 0; k < order.size(); ++k) {
    // Sorts of 0, 10 and 25 lead to one write, 25 to 20; a second run finds nothing to change and
    // answers false.
    const auto sort = static_cast<int64_t>(k * 10);
    if (sort_of[order[k]] == sort) continue;
    CVZ_TRY_STATUS(conn.execute("UPDATE boq_items SET sort = ?2 WHERE id = ?1", order[k], sort));
    moved = true;
  }
  return moved;
}

Result<BoqView> renumber_bill(Connection& conn, const Session& session, int32_t project_id, int32_t expected_version,
                              int32_t bill_id) {
  CVZ_TRY_STATUS(require_module_access(conn, session, WindowKey::Boq, Access::Write, true, project_id));
  CVZ_TRY_STATUS(require_bill_in_project(conn, bill_id, project_id));
  CVZ_TRY_ASSIGN(const int32_t written,
                 with_project_write(conn, project_id, expected_version, [&](ProjectWrite&) -> Status {
                   CVZ_TRY_ASSIGN(std::optional<IdRule> stored, load_id_rule(conn, bill_id));
                   const IdRule rule = stored.value_or(default_id_rule());
                   // A rule stored before its texts were checked, or brought by a file.
                   CVZ_TRY_STATUS(check_rule_texts(rule.prefix, rule.separator));
                   // Parents first, so each sub-item finds its parent's new reference.
                   CVZ_TRY_STATUS(normalize_bill_sort(conn, bill_id));
                   // Read again after the sorting, because compute_item_refs relies on the new
                   // order. Items left out of the tree order are among these rows and get a
                   // reference as well.
                   CVZ_TRY_ASSIGN(const std::vector<WalkRow> rows, read_walk_rows(conn, bill_id));
                   EditBatch batch = start_edit_batch("renumber");
                   for (const auto& [id, ref] : compute_item_refs(rule, rows)) {
                     // Recorded before the update; afterwards the old reference would be lost to
                     // the undo batch.
                     CVZ_TRY_STATUS(record_item_before(batch, conn, id));
                     CVZ_TRY_STATUS(conn.execute("UPDATE boq_items SET ref = ?2 WHERE id = ?1", id, ref));
                   }
                   return write_edit_batch(conn, session, project_id, std::move(batch));
                 }));
  // The view is built only after the write has succeeded, with the version it returned.
  return build_boq_view(conn, session.user_id, project_id, written);
}

}  // namespace corvane
