// A merge's child rows without identity of their own. Such rows carry no uuid
// and no time of change, so nothing tells which of two versions is newer: the
// workspace's are never replaced by a file's without a choice. A parent's
// rows that read the same on both sides count as unchanged (and the file's
// ids are tied to the workspace's rows, for the rows that hang from them in
// turn); rows that differ are reported under the parent's uuid, which the
// user may then force.
#include <sqlite3.h>

#include <algorithm>
#include <set>

#include "repo/files/cvz_plan.h"
#include "repo/files/cvz_reader.h"
#include "repo/files/cvz_tables.h"

namespace corvane {

namespace {

// A value as bytes that compare equal exactly when the values are equal.
void append_key(std::string& key, const SqlParam& v) {
  const auto raw = [&](const void* p, size_t n) { key.append(static_cast<const char*>(p), n); };
  const auto sized = [&](char tag, const void* p, size_t n) {
    const uint64_t len = n;
    key += tag;
    raw(&len, sizeof len);
    raw(p, n);
  };
  if (std::holds_alternative<std::nullptr_t>(v)) {
    key += 'n';
  } else if (const auto* i = std::get_if<int64_t>(&v)) {
    key += 'i';
    raw(i, sizeof *i);
  } else if (const auto* d = std::get_if<double>(&v)) {
    key += 'd';
    raw(d, sizeof *d);
  } else if (const auto* t = std::get_if<std::string>(&v)) {
    sized('t', t->data(), t->size());
  } else {
    const auto& b = std::get<std::vector<uint8_t>>(v);
    sized('b', b.data(), b.size());
  }
}

SqlParam stored_param(sqlite3_stmt* st, int col) {
  switch (sqlite3_column_type(st, col)) {
    case SQLITE_INTEGER: return static_cast<int64_t>(sqlite3_column_int64(st, col));
    case SQLITE_FLOAT: return sqlite3_column_double(st, col);
    case SQLITE_TEXT:
      return std::string(reinterpret_cast<const char*>(sqlite3_column_text(st, col)),
                         static_cast<size_t>(sqlite3_column_bytes(st, col)));
    case SQLITE_BLOB: {
      const auto* p = static_cast<const uint8_t*>(sqlite3_column_blob(st, col));
      return std::vector<uint8_t>(p, p + sqlite3_column_bytes(st, col));
    }
    default: return nullptr;
  }
}

class ChildMerge {
 public:
  ChildMerge(CvzImportContext& ctx, const ChildTable& child, const TableData& data, const TablePlan& p)
      : ctx_(ctx), child_(child), data_(data), p_(p) {
    for (const auto& c : p.columns)
      if (c.name != child.parent_column && c.kind != FileColumn::Kind::ToNobody) compared_.push_back(&c);
    std::string sql = "SELECT ";
    for (const FileColumn* c : compared_) sql += c->name + ", ";
    sql += p.has_id ? "id" : "NULL";
    here_sql_ = sql + " FROM " + p.table + " WHERE " + std::string(child.parent_column) + " = ?1";
  }

  // The rows of one parent; those the loader is to write go into `load`.
  Status merge(int64_t parent_old, const std::vector<size_t>& rows, std::vector<size_t>& load) {
    const std::string parent_table(child_.parent_table);
    const CvzImportContext::Fate* fate = fate_of(ctx_, parent_table, parent_old);
    const auto parent = lookup_new_id(ctx_, parent_table, parent_old);
    if (is_issued_table(child_.table)) {
      // What a certificate was issued with here stays as issued here: a file
      // brings it only with an application the merge adds.
      if (fate != nullptr && fate->kind == CvzImportContext::Fate::Kind::Inserted)
        load.insert(load.end(), rows.begin(), rows.end());
      return {};
    }
    if (fate != nullptr && fate->kind == CvzImportContext::Fate::Kind::Kept) return keep(rows, fate->root);
    const bool locked = parent && parent_table == "periods" && ctx_.locked_periods.count(*parent) != 0;
    if (fate == nullptr || !parent || fate->kind == CvzImportContext::Fate::Kind::Inserted || locked) {
      load.insert(load.end(), rows.begin(), rows.end());
      return {};
    }
    CVZ_TRY_ASSIGN(const bool same, same_as_here(*parent, rows, fate->root));
    if (same) return {};
    if (ctx_.roots[static_cast<size_t>(fate->root)].forced) {
      CVZ_TRY_STATUS(ctx_.conn.execute(
          "DELETE FROM " + p_.table + " WHERE " + std::string(child_.parent_column) + " = ?1", *parent));
      ctx_.tables_written.emplace(child_.table);
      load.insert(load.end(), rows.begin(), rows.end());
      return {};
    }
    if (reported_.insert(fate->root).second) {
      const auto& root = ctx_.roots[static_cast<size_t>(fate->root)];
      ctx_.report.conflicts.push_back({p_.table, root.uuid, root.label, root.local, root.incoming});
    }
    return keep(rows, fate->root);
  }

 private:
  std::optional<int64_t> old_id(size_t r) const {
    const auto& row = data_.rows[r];
    return p_.has_id && p_.id_pos && *p_.id_pos < row.size() ? json_int64(row[*p_.id_pos]) : std::nullopt;
  }

  // The workspace's rows are kept, and so are the rows hanging from them.
  Status keep(const std::vector<size_t>& rows, int32_t root) {
    for (const size_t r : rows)
      if (const auto id = old_id(r)) ctx_.fates[p_.table][*id] = {CvzImportContext::Fate::Kind::Kept, root};
    return {};
  }

  Result<bool> same_as_here(int64_t parent, const std::vector<size_t>& rows, int32_t root) {
    // Each row's values as one key, with its id in the file and here.
    std::vector<std::pair<std::string, std::optional<int64_t>>> file;
    std::vector<std::pair<std::string, int64_t>> here;
    for (const size_t r : rows) {
      const auto& row = data_.rows[r];
      std::string key;
      for (const FileColumn* c : compared_)
        append_key(key, c->file_pos < row.size() ? compared_value(ctx_, *c, row[c->file_pos]) : SqlParam(nullptr));
      file.emplace_back(std::move(key), old_id(r));
    }
    CVZ_TRY_ASSIGN(Statement st, ctx_.conn.cached(here_sql_));
    st.bind(1, parent);
    const int n = static_cast<int>(compared_.size());
    for (;;) {
      CVZ_TRY_ASSIGN(const bool row, st.step());
      if (!row) break;
      std::string key;
      for (int c = 0; c < n; ++c) append_key(key, stored_param(st.raw(), c));
      here.emplace_back(std::move(key), sqlite3_column_int64(st.raw(), n));
      if (here.size() > file.size()) return false;
    }
    if (here.size() != file.size()) return false;
    std::sort(file.begin(), file.end());
    std::sort(here.begin(), here.end());
    for (size_t i = 0; i < file.size(); ++i)
      if (file[i].first != here[i].first) return false;
    ctx_.report.unchanged += static_cast<int32_t>(file.size());
    for (size_t i = 0; i < file.size(); ++i) {
      if (!file[i].second) continue;
      record_id(ctx_, p_.table, *file[i].second, here[i].second);
      ctx_.fates[p_.table][*file[i].second] = {CvzImportContext::Fate::Kind::Matched, root};
    }
    return true;
  }

  CvzImportContext& ctx_;
  const ChildTable& child_;
  const TableData& data_;
  const TablePlan& p_;
  std::vector<const FileColumn*> compared_;
  std::string here_sql_;
  std::set<int32_t> reported_;  // roots with a conflict of this table
};

}  // namespace

Status merge_child_rows(CvzImportContext& ctx, const std::string& file_table, const TableData& data) {
  const ChildTable* child = find_child_table(file_table);
  if (child == nullptr) return import_table_rows(ctx, file_table, data);
  CVZ_TRY_ASSIGN(const TablePlan p, plan_for(ctx.conn, file_table, data));
  const auto parent_at = std::find_if(p.columns.begin(), p.columns.end(),
                                      [&](const FileColumn& c) { return c.name == child->parent_column; });
  if (parent_at == p.columns.end()) return import_table_rows(ctx, file_table, data);

  // Rows by the file's id of their parent; a row without one is left to the
  // loader, which leaves it out.
  std::map<int64_t, std::vector<size_t>> by_parent;
  std::vector<size_t> load;
  for (size_t r = 0; r < data.rows.size(); ++r) {
    const auto& row = data.rows[r];
    const auto parent = parent_at->file_pos < row.size() ? json_int64(row[parent_at->file_pos]) : std::nullopt;
    if (parent)
      by_parent[*parent].push_back(r);
    else
      load.push_back(r);
  }
  ChildMerge merge(ctx, *child, data, p);
  for (const auto& [parent, rows] : by_parent) CVZ_TRY_STATUS(merge.merge(parent, rows, load));
  return import_table_rows(ctx, file_table, data, load);
}

}  // namespace corvane
