// The patch of a change to a project's items, from kept figures.
#include "repo/boq/patch.h"

#include <sqlite3.h>

#include <algorithm>
#include <map>
#include <mutex>
#include <optional>
#include <unordered_set>
#include <utility>

#include "domain/boq/figures.h"
#include "repo/boq/view.h"
#include "util/numbers.h"

namespace corvane {
namespace {

// Projects whose figures are kept at once; a desktop works on one or two.
constexpr size_t kKeptProjects = 4;

using KeptKey = std::pair<std::string, int32_t>;  // workspace file, project id

class KeptFigures {
 public:
  // The figures kept for exactly this state, taken out so that no other call
  // uses them meanwhile; figures of any other state are dropped.
  std::optional<BoqFigures> take(const KeptKey& key, const ProjectStamp& stamp) {
    std::lock_guard lock(mutex_);
    auto it = entries_.find(key);
    if (it == entries_.end()) return std::nullopt;
    std::optional<BoqFigures> out;
    if (it->second.stamp == stamp) out = std::move(it->second.figures);
    entries_.erase(it);
    return out;
  }

  // Keeps figures unless those of the same state or a later version are
  // kept already; the figures put aside are freed once the lock is let go.
  void keep(const KeptKey& key, ProjectStamp stamp, BoqFigures figures) {
    std::optional<BoqFigures> put_aside;
    {
      std::lock_guard lock(mutex_);
      auto it = entries_.find(key);
      if (it != entries_.end()) {
        const ProjectStamp& held = it->second.stamp;
        if (held == stamp || (held.uuid == stamp.uuid && held.version > stamp.version)) return;
        put_aside = std::move(it->second.figures);
      }
      entries_.insert_or_assign(key, Entry{std::move(stamp), std::move(figures), ++clock_});
      while (entries_.size() > kKeptProjects) {
        auto oldest = std::min_element(entries_.begin(), entries_.end(),
                                       [](const auto& a, const auto& b) { return a.second.used < b.second.used; });
        entries_.erase(oldest);
      }
    }
  }

  void drop(const KeptKey& key) {
    std::lock_guard lock(mutex_);
    entries_.erase(key);
  }

 private:
  struct Entry {
    ProjectStamp stamp;
    BoqFigures figures;
    uint64_t used = 0;
  };
  std::mutex mutex_;
  std::map<KeptKey, Entry> entries_;
  uint64_t clock_ = 0;
};

KeptFigures& kept() {
  static KeptFigures figures;
  return figures;
}

// Figures of a database held only in memory are never kept: it has no name
// that tells it from another.
std::optional<KeptKey> kept_key(Connection& conn, int32_t project_id) {
  const char* file = sqlite3_db_filename(conn.raw(), "main");
  if (!file || !*file) return std::nullopt;
  return KeptKey{file, project_id};
}

// The changed items' values now, read in one statement. False when any of
// them left its place: moved in the tree or to another bill, gained or lost
// a variation, was removed or brought back.
Result<bool> read_changes(Connection& conn, const BoqFigures& figures, std::vector<int32_t> ids,
                          std::vector<FigureChange>& out) {
  std::sort(ids.begin(), ids.end());
  ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
  auto st = conn.query(
      "SELECT i.id, i.bill_id, i.parent_id, i.ref, i.qty_s, i.rate_s, i.variation_id IS NOT NULL, i.is_summary, "
      "i.deleted_at IS NULL AND b.deleted_at IS NULL FROM boq_items i JOIN bills b ON b.id = i.bill_id "
      "WHERE i.id IN (SELECT value FROM json_each(?1))",
      json_id_array(ids));
  if (!st.ok()) return std::move(st).error();
  size_t seen = 0;
  for (;;) {
    CVZ_TRY_ASSIGN(bool row, st->step());
    if (!row) break;
    ++seen;
    CVZ_TRY_ASSIGN(const int32_t id, st->checked_int32(0));
    const bool live = st->boolean(8);
    if (live != figures.contains(id)) return false;
    if (!live) continue;
    CVZ_TRY_ASSIGN(const int32_t bill_id, st->checked_int32(1));
    CVZ_TRY_ASSIGN(const std::optional<int32_t> parent_id, st->checked_opt_int32(2));
    // Parents compared as ids, 0 for none: ids start at 1.
    const int32_t valued_parent = parent_id && figures.contains(*parent_id) ? *parent_id : 0;
    if (bill_id != figures.bill_of(id) || valued_parent != figures.valued_parent(id).value_or(0) ||
        st->boolean(6) != figures.is_variation(id)) {
      return false;
    }
    out.push_back(
        {id, quantity_from_scaled(st->int64(4)), quantity_from_scaled(st->int64(5)), st->boolean(7), st->text(3)});
  }
  // An id with no row at all (or in no bill) is not something these figures can follow.
  return seen == ids.size();
}

// The figures of the state the write left: the kept ones brought forward
// from the changed items when the write started from their state, moved
// nothing and nobody wrote since; none otherwise.
Result<std::optional<BoqFigures>> follow(Connection& conn, const std::optional<KeptKey>& key, const ItemsWrite& write,
                                         const ProjectStamp& now) {
  if (!key || write.moved || now != write.after) return std::optional<BoqFigures>();
  std::optional<BoqFigures> figures = kept().take(*key, write.before);
  if (!figures) return figures;
  std::vector<FigureChange> changes;
  CVZ_TRY_ASSIGN(const bool in_place, read_changes(conn, *figures, write.changed, changes));
  if (!in_place || !figures->apply(changes)) return std::optional<BoqFigures>();
  return figures;
}

Result<BoqPatch> patch_from(Connection& conn, int32_t user_id, int32_t project_id, const BoqFigures& figures,
                            const std::vector<int32_t>& touched, bool reload, int32_t written) {
  BoqPatch patch;
  patch.reload = reload;
  patch.version = written;
  // Each touched id with its live ancestors, at most 33 levels up; a walk
  // stops where it meets an id already collected, so a loop ends too.
  std::unordered_set<int32_t> wanted;
  for (int32_t id : touched) {
    int32_t current = id;
    for (int steps = 0;; ++steps) {
      if (!wanted.insert(current).second || steps == 33) break;
      auto parent = figures.valued_parent(current);
      if (!parent) break;
      current = *parent;
    }
    if (!figures.contains(id)) patch.removed.push_back(id);
  }
  std::vector<std::pair<uint32_t, int32_t>> ranked;
  for (int32_t id : wanted) {
    if (auto rank = figures.rank(id)) ranked.emplace_back(*rank, id);
  }
  std::sort(ranked.begin(), ranked.end());
  std::vector<int32_t> chosen;
  chosen.reserve(ranked.size());
  for (const auto& [rank, id] : ranked) chosen.push_back(id);

  // Only the returned items are read in full; no live item touched means all.
  CVZ_TRY_ASSIGN(LoadedItems items, load_item_rows(conn, project_id, chosen));
  patch.items = std::move(items.rows);
  for (auto& row : patch.items) row.amount = amount_text(figures.amount(row.id));
  CVZ_TRY_STATUS(attach_item_side_values(conn, project_id, chosen, patch.items));
  CVZ_TRY_STATUS(put_project_figures(conn, user_id, project_id, figures, patch));
  return patch;
}

}  // namespace

Result<ProjectStamp> read_project_stamp(Connection& conn, int32_t project_id) {
  auto st =
      conn.query("SELECT uuid, version, updated_at FROM projects WHERE id = ?1 AND deleted_at IS NULL", project_id);
  if (!st.ok()) return std::move(st).error();
  CVZ_TRY_ASSIGN(bool row, st->step());
  if (!row) return CommandError::not_found("Project not found.");
  ProjectStamp stamp;
  stamp.uuid = st->text(0);
  CVZ_TRY_ASSIGN(stamp.version, st->checked_int32(1));
  stamp.updated_at = st->text(2);
  return stamp;
}

void keep_read_figures(Connection& conn, int32_t project_id, ProjectStamp stamp, BoqFigures figures) {
  if (const auto key = kept_key(conn, project_id)) kept().keep(*key, std::move(stamp), std::move(figures));
}

void follow_items_write(Connection& conn, int32_t project_id, const ItemsWrite& write) {
  const auto key = kept_key(conn, project_id);
  if (!key) return;
  ReadSnapshot snapshot(conn);
  auto now = read_project_stamp(conn, project_id);
  if (!now.ok()) {
    kept().drop(*key);
    return;
  }
  auto figures = follow(conn, key, write, *now);
  if (figures.ok() && *figures) kept().keep(*key, std::move(*now), std::move(**figures));
}

Result<BoqPatch> patch_after_items_write(Connection& conn, int32_t user_id, int32_t project_id, const ItemsWrite& write,
                                         const std::vector<int32_t>& touched, bool reload, int32_t written) {
  const auto key = kept_key(conn, project_id);
  ReadSnapshot snapshot(conn);
  CVZ_TRY_ASSIGN(ProjectStamp now, read_project_stamp(conn, project_id));
  ItemsWrite as_read = write;
  as_read.moved = write.moved || reload;
  CVZ_TRY_ASSIGN(std::optional<BoqFigures> figures, follow(conn, key, as_read, now));
  if (!figures) {
    CVZ_TRY_ASSIGN(const std::vector<FigureItem> rows, load_valuation_rows(conn, project_id));
    auto valued = BoqFigures::value(rows);
    // A BoQ the figures cannot hold answers as the whole valuation does.
    if (!valued.ok()) return build_boq_patch(conn, user_id, project_id, touched, reload, written);
    figures = std::move(valued).value();
  }
  CVZ_TRY_ASSIGN(BoqPatch patch, patch_from(conn, user_id, project_id, *figures, touched, reload, written));
  if (key) kept().keep(*key, std::move(now), std::move(*figures));
  return patch;
}

}  // namespace corvane
