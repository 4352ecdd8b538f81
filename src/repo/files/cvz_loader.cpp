// The row loader of project files. A file's ids and link values mean nothing
// here: they only key the id maps. SQL text holds only names the workspace
// schema gives, never a name read from the file.
#include "repo/files/cvz_loader.h"

#include <algorithm>
#include <limits>

#include "repo/files/cvz_reader.h"
#include "repo/files/cvz_tables.h"
#include "util/json_input.h"
#include "util/ulid.h"

namespace corvane {

namespace {

constexpr size_t kMapDepth = 64;

// Links without a declared foreign key, relinked after loading.
struct UndeclaredLink {
  std::string_view table, column, target;
};
constexpr UndeclaredLink kUndeclaredLinks[] = {
    {"boq_items", "variation_id", "variations"},
    {"quote_packages", "recommended", "quote_suppliers"},
};

std::optional<int64_t> decimal_key(const std::string& key) {
  size_t i = 0;
  if (!key.empty() && (key[0] == '+' || key[0] == '-')) i = 1;
  if (i == key.size() || key.size() - i > 19) return std::nullopt;
  for (size_t j = i; j < key.size(); ++j)
    if (key[j] < '0' || key[j] > '9') return std::nullopt;
  try {
    return std::stoll(key);
  } catch (...) {
    return std::nullopt;
  }
}

// The map of a schedule mapping (bill id → what the bill maps to), its keys
// turned into this workspace's bill ids; members of unknown bills dropped.
std::string remap_schedule_map(const CvzImportContext& ctx, const std::string& text) {
  auto parsed = parse_json_input(text, kMapDepth);
  JsonIn out = JsonIn::object();
  if (parsed.ok() && parsed.value.is_object()) {
    for (auto& [key, value] : parsed.value.items()) {
      const auto old_id = decimal_key(key);
      if (!old_id) continue;
      if (const auto bill = lookup_new_id(ctx, "bills", *old_id)) out[std::to_string(*bill)] = std::move(value);
    }
  }
  return out.dump(-1, ' ', false, JsonIn::error_handler_t::replace);
}

// One column of the file written to the workspace.
struct FileColumn {
  size_t file_pos = 0;
  std::string name;  // the workspace's spelling
  bool notnull = false;
  enum class Kind {
    Plain,
    ProjectId,
    ToProject,
    ToNobody,
    ToSelf,
    ToOther,
    ScheduleMap,
    Undeclared
  } kind = Kind::Plain;
  std::string ref;  // the referenced table of ToOther and Undeclared
};

struct TablePlan {
  std::string table;  // workspace table
  std::vector<FileColumn> columns;
  std::optional<size_t> id_pos, uuid_pos, updated_pos;
  bool shared = false;
  bool has_uuid = false;  // the workspace table has the column
  std::string match_sql;  // id, updated_at, owning project of the row with a uuid
};

std::optional<size_t> first_column_at(const std::vector<std::string>& cols, std::string_view name) {
  const auto it = std::find(cols.begin(), cols.end(), name);
  if (it == cols.end()) return std::nullopt;
  return static_cast<size_t>(it - cols.begin());
}

bool has_column_named(const std::vector<ColumnInfo>& cols, std::string_view name) {
  return std::any_of(cols.begin(), cols.end(), [&](const ColumnInfo& c) { return c.name == name; });
}

// The joins and the expression that give the project a row of `table`
// belongs to: its own project_id, or its parent's (and so on up); NULL for a
// row of the whole workspace.
Status owner_of(Connection& conn, const std::string& table, std::string& joins, std::string& expr) {
  std::string alias = "t";
  std::string current = table;
  for (int depth = 0; depth < 4; ++depth) {
    CVZ_TRY_ASSIGN(const auto cols, table_columns(conn, current));
    if (has_column_named(cols, "project_id")) {
      expr = alias + ".project_id";
      return {};
    }
    const ChildTable* child = find_child_table(current);
    if (child == nullptr) break;
    const std::string next = "p" + std::to_string(depth);
    joins += " LEFT JOIN " + std::string(child->parent_table) + " " + next + " ON " + next + ".id = " + alias + "." +
             std::string(child->parent_column);
    alias = next;
    current = child->parent_table;
  }
  expr = "NULL";
  return {};
}

Result<TablePlan> plan_for(Connection& conn, const std::string& file_table, const TableData& data) {
  TablePlan p;
  p.table = std::string(workspace_table_of(file_table));
  CVZ_TRY_ASSIGN(const auto cols, table_columns(conn, p.table));
  if (cols.empty()) return CommandError::database("no such table: " + p.table);
  CVZ_TRY_ASSIGN(const auto keys, foreign_keys_of(conn, p.table));
  p.shared = is_shared_table(file_table);
  p.id_pos = first_column_at(data.columns, "id");
  p.uuid_pos = first_column_at(data.columns, "uuid");
  p.updated_pos = first_column_at(data.columns, "updated_at");
  p.has_uuid = has_column_named(cols, "uuid");

  std::set<std::string> seen;
  for (size_t i = 0; i < data.columns.size(); ++i) {
    const auto info =
        std::find_if(cols.begin(), cols.end(), [&](const ColumnInfo& c) { return c.name == data.columns[i]; });
    if (info == cols.end() || info->name == "id" || !seen.insert(info->name).second) continue;
    FileColumn c;
    c.file_pos = i;
    c.name = info->name;
    c.notnull = info->notnull;
    const auto key = std::find_if(keys.begin(), keys.end(), [&](const ForeignKey& k) { return k.column == c.name; });
    const auto undeclared = std::find_if(std::begin(kUndeclaredLinks), std::end(kUndeclaredLinks),
                                         [&](const auto& u) { return u.table == p.table && u.column == c.name; });
    if (c.name == "project_id") {
      c.kind = FileColumn::Kind::ProjectId;
    } else if (key != keys.end()) {
      if (key->table == "projects")
        c.kind = FileColumn::Kind::ToProject;
      else if (key->table == "users" || key->table == "roles")
        c.kind = FileColumn::Kind::ToNobody;
      else if (key->table == p.table)
        c.kind = FileColumn::Kind::ToSelf;
      else
        c.kind = FileColumn::Kind::ToOther;
      c.ref = key->table;
    } else if (undeclared != std::end(kUndeclaredLinks)) {
      c.kind = FileColumn::Kind::Undeclared;
      c.ref = undeclared->target;
    } else if (p.table == "schedule_mapping" && c.name == "map") {
      c.kind = FileColumn::Kind::ScheduleMap;
    }
    p.columns.push_back(std::move(c));
  }

  if (p.has_uuid) {
    std::string joins, owner;
    CVZ_TRY_STATUS(owner_of(conn, p.table, joins, owner));
    p.match_sql = "SELECT t.id, " + std::string(has_column_named(cols, "updated_at") ? "t.updated_at" : "NULL") + ", " +
                  owner + " FROM " + p.table + " t" + joins + " WHERE t.uuid = ?1";
  }
  return p;
}

struct RowMatch {
  int64_t id = 0;
  std::string updated;
};

// The workspace row with this uuid, when it may stand for the file's row: a
// row of the target project, or for a shared table a row of the whole
// workspace. A row of another project is no match: the uuid is then taken.
Result<std::optional<RowMatch>> find_match(CvzImportContext& ctx, const TablePlan& p, const std::string& uuid) {
  CVZ_TRY_ASSIGN(Statement st, ctx.conn.cached(p.match_sql));
  st.bind(1, uuid);
  CVZ_TRY_ASSIGN(const bool row, st.step());
  if (!row) return std::optional<RowMatch>();
  const bool in_scope = p.shared ? st.is_null(2) : (!st.is_null(2) && st.int64(2) == ctx.project_id);
  if (!in_scope) return std::optional<RowMatch>();
  return std::optional<RowMatch>(RowMatch{st.int64(0), st.is_null(1) ? std::string() : st.text(1)});
}

std::string label_of(const TableData& data, const std::vector<JsonIn>& row) {
  for (const char* name : {"ref", "code", "name", "title", "no", "description"}) {
    const auto pos = first_column_at(data.columns, name);
    if (pos && *pos < row.size() && row[*pos].is_string()) return row[*pos].get<std::string>();
  }
  return {};
}

void record_id(CvzImportContext& ctx, std::string_view table, int64_t old_id, int64_t new_id) {
  auto it = ctx.id_maps.find(table);
  if (it == ctx.id_maps.end())
    it = ctx.id_maps.emplace(std::string(table), std::unordered_map<int64_t, int64_t>{}).first;
  it->second[old_id] = new_id;
}

Status run_bound(Connection& conn, const std::string& sql, const std::vector<SqlParam>& values) {
  CVZ_TRY_ASSIGN(Statement st, conn.cached(sql));
  for (size_t i = 0; i < values.size(); ++i) CVZ_TRY_STATUS(bind_sql_param(st, static_cast<int>(i + 1), values[i]));
  return st.run();
}

}  // namespace

SqlParam json_cell_to_sql(const JsonIn& cell) {
  switch (cell.type()) {
    case JsonIn::value_t::null: return nullptr;
    case JsonIn::value_t::boolean: return int64_t{cell.get<bool>() ? 1 : 0};
    case JsonIn::value_t::number_integer: return cell.get<int64_t>();
    case JsonIn::value_t::number_unsigned:
      if (auto v = json_int64(cell)) return *v;
      return static_cast<double>(cell.get<uint64_t>());
    case JsonIn::value_t::number_float: return cell.get<double>();
    case JsonIn::value_t::string: return cell.get<std::string>();
    case JsonIn::value_t::array: return cell.dump(-1, ' ', false, JsonIn::error_handler_t::replace);
    case JsonIn::value_t::object: {
      const auto blob = cell.find("blob");
      if (blob == cell.end() || !blob->is_array()) return nullptr;
      std::vector<uint8_t> bytes;
      bytes.reserve(blob->size());
      for (const auto& b : *blob) {
        const auto v = json_int64(b);
        if (!v || *v < 0 || *v > 255) return nullptr;
        bytes.push_back(static_cast<uint8_t>(*v));
      }
      return bytes;
    }
    default: return nullptr;
  }
}

std::optional<int64_t> lookup_new_id(const CvzImportContext& ctx, std::string_view table, int64_t old_id) {
  const auto t = ctx.id_maps.find(table);
  if (t == ctx.id_maps.end()) return std::nullopt;
  const auto it = t->second.find(old_id);
  if (it == t->second.end()) return std::nullopt;
  return it->second;
}

Status import_table_rows(CvzImportContext& ctx, const std::string& file_table, const TableData& data) {
  CVZ_TRY_ASSIGN(const TablePlan p, plan_for(ctx.conn, file_table, data));
  const std::string left_out = "A row of " + p.table + " refers to data that is not in the file and was left out.";
  const bool period_rows = p.table == "period_payments" || p.table == "period_quantities";

  struct SelfRef {
    std::string column;
    int64_t row_old, ref_old;
  };
  std::vector<SelfRef> self_refs;
  std::vector<std::string> names;
  std::vector<SqlParam> values;
  std::vector<SelfRef> row_self_refs;
  std::vector<std::pair<const FileColumn*, int64_t>> row_relinks;
  std::optional<Statement> insert_st;
  std::vector<std::string> insert_names;

  for (const auto& row : data.rows) {
    const auto cell = [&](std::optional<size_t> pos) -> const JsonIn* {
      return pos && *pos < row.size() ? &row[*pos] : nullptr;
    };
    std::optional<int64_t> old_id;
    if (const JsonIn* c = cell(p.id_pos)) old_id = json_int64(*c);
    std::optional<std::string> uuid;
    if (const JsonIn* c = cell(p.uuid_pos); c && c->is_string()) uuid = c->get<std::string>();

    std::optional<RowMatch> match;
    if (uuid && p.has_uuid && (ctx.merge || p.shared)) {
      CVZ_TRY_ASSIGN(match, find_match(ctx, p, *uuid));
    }

    if (p.shared && old_id && match) {
      record_id(ctx, file_table, *old_id, match->id);
      record_id(ctx, p.table, *old_id, match->id);
      continue;
    }

    names.clear();
    values.clear();
    row_self_refs.clear();
    row_relinks.clear();
    bool leave_out = false;
    std::optional<int64_t> period_id;
    for (const auto& col : p.columns) {
      if (col.file_pos >= row.size()) continue;  // a short row: the cell is absent
      SqlParam v = json_cell_to_sql(row[col.file_pos]);
      const int64_t* as_int = std::get_if<int64_t>(&v);
      switch (col.kind) {
        case FileColumn::Kind::ProjectId: v = ctx.project_id; break;
        case FileColumn::Kind::ToProject:
          if (as_int) v = ctx.project_id;
          break;
        case FileColumn::Kind::ToNobody:
          if (as_int) v = nullptr;
          break;
        case FileColumn::Kind::ToSelf:
          if (as_int) {
            if (old_id) row_self_refs.push_back({col.name, *old_id, *as_int});
            v = nullptr;
          }
          break;
        case FileColumn::Kind::ToOther:
          if (as_int) {
            if (const auto id = lookup_new_id(ctx, col.ref, *as_int)) {
              v = *id;
            } else {
              v = nullptr;
              if (col.notnull) leave_out = true;
            }
          }
          break;
        case FileColumn::Kind::Undeclared:
          if (as_int) {
            row_relinks.emplace_back(&col, *as_int);
            v = nullptr;
          }
          break;
        case FileColumn::Kind::ScheduleMap:
          if (const auto* text = std::get_if<std::string>(&v)) v = remap_schedule_map(ctx, *text);
          break;
        case FileColumn::Kind::Plain: break;
      }
      if (col.name == "period_id" && !period_id)
        if (const auto* id = std::get_if<int64_t>(&v)) period_id = *id;
      names.push_back(col.name);
      values.push_back(std::move(v));
    }
    if (leave_out) {
      ctx.report.warnings.push_back(left_out);
      continue;
    }

    if (ctx.merge && !ctx.locked_periods.empty()) {
      if (p.table == "periods" && match && ctx.locked_periods.count(match->id)) {
        ++ctx.report.locked_skipped;
        if (old_id) record_id(ctx, p.table, *old_id, match->id);
        continue;
      }
      if (period_rows && period_id && ctx.locked_periods.count(*period_id)) {
        ++ctx.report.locked_skipped;
        if (match && old_id) record_id(ctx, p.table, *old_id, match->id);
        continue;
      }
    }

    int64_t written = 0;
    if (match && ctx.merge) {
      if (old_id) record_id(ctx, p.table, *old_id, match->id);
      const JsonIn* up = cell(p.updated_pos);
      const std::string incoming = up && up->is_string() ? up->get<std::string>() : std::string();
      if (incoming == match->updated) {
        ++ctx.report.unchanged;
        continue;
      }
      if (!ctx.force_uuids.count(*uuid) && incoming < match->updated) {
        ctx.report.conflicts.push_back({p.table, *uuid, label_of(data, row), match->updated, incoming});
        continue;
      }
      std::string sql = "UPDATE " + p.table + " SET ";
      for (size_t i = 0; i < names.size(); ++i) {
        if (i != 0) sql += ", ";
        sql += names[i] + " = ?" + std::to_string(i + 1);
      }
      sql += " WHERE id = ?" + std::to_string(names.size() + 1);
      values.emplace_back(match->id);
      CVZ_TRY_STATUS(run_bound(ctx.conn, sql, values));
      ++ctx.report.updated;
      written = match->id;
    } else {
      const auto uuid_at = std::find(names.begin(), names.end(), "uuid");
      if (uuid_at != names.end()) {
        auto& value = values[static_cast<size_t>(uuid_at - names.begin())];
        if (const auto* text = std::get_if<std::string>(&value)) {
          CVZ_TRY_ASSIGN(Statement st, ctx.conn.cached("SELECT EXISTS(SELECT 1 FROM " + p.table + " WHERE uuid = ?1)"));
          st.bind(1, *text);
          CVZ_TRY_ASSIGN(const bool row_found, st.step());
          if (row_found && st.boolean(0)) value = new_ulid();
        }
      }
      // Rows of one table nearly always carry the same columns: the insert is
      // prepared once and only rebound while they do.
      if (!insert_st || names != insert_names) {
        const bool replace = ctx.merge && !p.id_pos;
        std::string sql = std::string(replace ? "INSERT OR REPLACE INTO " : "INSERT INTO ") + p.table;
        if (names.empty()) {
          sql += " DEFAULT VALUES";
        } else {
          std::string marks;
          for (size_t i = 0; i < names.size(); ++i) {
            sql += i == 0 ? " (" : ", ";
            marks += (i == 0 ? "?" : ", ?") + std::to_string(i + 1);
            sql += names[i];
          }
          sql += ") VALUES (" + marks + ")";
        }
        CVZ_TRY_ASSIGN(insert_st, ctx.conn.prepare(sql));
        insert_names = names;
      }
      insert_st->reset();
      for (size_t i = 0; i < values.size(); ++i)
        CVZ_TRY_STATUS(bind_sql_param(*insert_st, static_cast<int>(i + 1), values[i]));
      CVZ_TRY_STATUS(insert_st->run());
      written = ctx.conn.last_insert_rowid();
      if (old_id) {
        record_id(ctx, p.table, *old_id, written);
        if (p.shared) record_id(ctx, file_table, *old_id, written);
      }
      ++ctx.report.inserted;
    }
    for (auto& s : row_self_refs) self_refs.push_back(std::move(s));
    for (const auto& [col, old_ref] : row_relinks)
      ctx.relinks.push_back({p.table, col->name, col->ref, written, old_ref});
  }

  for (const auto& s : self_refs) {
    const auto row = lookup_new_id(ctx, p.table, s.row_old);
    const auto ref = lookup_new_id(ctx, p.table, s.ref_old);
    if (!row || !ref) continue;
    CVZ_TRY_STATUS(run_bound(ctx.conn, "UPDATE " + p.table + " SET " + s.column + " = ?1 WHERE id = ?2", {*ref, *row}));
  }
  return {};
}

Status relink_undeclared(CvzImportContext& ctx) {
  for (const auto& r : ctx.relinks) {
    const auto target = lookup_new_id(ctx, r.target, r.old_ref);
    SqlParam value = target ? SqlParam(*target) : SqlParam(nullptr);
    CVZ_TRY_STATUS(
        run_bound(ctx.conn, "UPDATE " + r.table + " SET " + r.column + " = ?1 WHERE id = ?2", {value, r.row}));
  }
  ctx.relinks.clear();
  return {};
}

Status load_all_tables(CvzImportContext& ctx, const std::map<std::string, TableData>& tables) {
  CVZ_TRY_ASSIGN(const auto order, table_loading_order(ctx.conn, known_cvz_tables(tables)));
  for (const auto& name : order) CVZ_TRY_STATUS(import_table_rows(ctx, name, tables.at(name)));
  return relink_undeclared(ctx);
}

}  // namespace corvane
