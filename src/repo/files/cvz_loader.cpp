// The row loader of project files. A file's ids and link values mean nothing
// here: they only key the id maps. SQL text holds only names the workspace
// schema gives, never a name read from the file.
#include "repo/files/cvz_loader.h"

#include <algorithm>

#include "repo/files/cvz_plan.h"
#include "repo/files/cvz_reader.h"
#include "repo/files/cvz_tables.h"
#include "util/json_input.h"
#include "util/json_text.h"
#include "util/text.h"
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

// A row's label as a warning quotes it: one line, 60 characters at most.
std::string shown_row_label(const std::string& label) { return mend_text(label, text_rules::Id(60)).text; }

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
  return dump_json(out, -1, ' ', false, JsonIn::error_handler_t::replace);
}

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

struct RowMatch {
  int64_t id = 0;
  std::string updated;
};

// Who the file's row is here: the row it matches, or else the uuid it is
// written under.
struct Identity {
  std::optional<RowMatch> match;
  std::string insert_uuid;
};

Status run_bound(Connection& conn, const std::string& sql, const std::vector<SqlParam>& values) {
  CVZ_TRY_ASSIGN(Statement st, conn.cached(sql));
  for (size_t i = 0; i < values.size(); ++i) CVZ_TRY_STATUS(bind_sql_param(st, static_cast<int>(i + 1), values[i]));
  return st.run();
}

// The values one file row gives its row here. One is reused for every row
// of a table, so a large table does not allocate per row.
struct BuiltRow {
  std::vector<const std::string*> names;  // of the plan's columns
  std::vector<SqlParam> values;
  // Links set after loading: null in an insert, left out of an update.
  std::vector<bool> deferred;
  std::vector<std::pair<const FileColumn*, int64_t>> links;
  std::vector<std::string> cut;  // warnings, given only when the row is written
  std::optional<int64_t> period_id;
  bool left_out = false;
  std::optional<CvzImportContext::HeldMove> move;  // of an application written as a draft
};

// An application's columns that only its life cycle writes.
constexpr std::string_view kLifeCycleColumns[] = {"status",  "mos_appr_c",    "submitted_at", "certified_at",
                                                  "paid_at", "paid_amount_c", "issued"};

std::string text_cell(const BuiltRow& b, std::string_view name) {
  for (size_t i = 0; i < b.names.size(); ++i)
    if (*b.names[i] == name)
      if (const auto* t = std::get_if<std::string>(&b.values[i])) return *t;
  return {};
}

class TableLoader {
 public:
  TableLoader(CvzImportContext& ctx, const std::string& file_table, const TableData& data, const TablePlan& plan)
      : ctx_(ctx), file_table_(file_table), data_(data), p_(plan) {}

  Status load(const std::vector<JsonIn>& row) {
    const auto cell = [&](std::optional<size_t> pos) -> const JsonIn* {
      return pos && *pos < row.size() ? &row[*pos] : nullptr;
    };
    std::optional<int64_t> old_id;
    if (const JsonIn* c = cell(p_.id_pos); c && p_.has_id) old_id = json_int64(*c);
    std::optional<std::string> uuid;
    if (const JsonIn* c = cell(p_.uuid_pos); c && c->is_string()) uuid = c->get<std::string>();
    CVZ_TRY_ASSIGN(const Identity who, identify(uuid));

    // A directory row found here is only referred to: the workspace's copy
    // serves every project, so a file never rewrites it. A merge or an import
    // says when the file's copy differs.
    if (p_.shared && who.match) {
      if (old_id) {
        record_id(ctx_, file_table_, *old_id, who.match->id);
        record_id(ctx_, p_.table, *old_id, who.match->id);
      }
      CVZ_TRY_STATUS(note_if_differs(who.match->id, row));
      return {};
    }
    // A merge adds a directory row only for someone who may write that directory.
    if (p_.shared && ctx_.merge && ctx_.writable_shared.count(p_.table) == 0) {
      ctx_.report.warnings.push_back("A row of " + p_.table + label_in_brackets(row) +
                                     " is not in this workspace and was left out: adding it needs the right to "
                                     "change that list.");
      return {};
    }

    int32_t root = -1;
    if (who.match && ctx_.merge) {
      // Recorded before anything is decided, so later rows can refer to it.
      const JsonIn* up = cell(p_.updated_pos);
      root = static_cast<int32_t>(ctx_.roots.size());
      ctx_.roots.push_back({*uuid, label_of(data_, row), who.match->updated,
                            up && up->is_string() ? up->get<std::string>() : std::string(),
                            ctx_.force_uuids.count(*uuid) != 0});
      if (old_id) {
        record_id(ctx_, p_.table, *old_id, who.match->id);
        ctx_.fates[p_.table][*old_id] = {CvzImportContext::Fate::Kind::Matched, root};
      }
    }

    BuiltRow& b = build(row);
    if (b.left_out) {
      ctx_.report.warnings.push_back("A row of " + p_.table +
                                     " refers to data that is not in the file and was left out.");
      return {};
    }
    if (ctx_.merge && !ctx_.locked_periods.empty()) {
      const bool locked_period = p_.table == "periods" && who.match && ctx_.locked_periods.count(who.match->id);
      const bool period_row = p_.table == "period_payments" || p_.table == "period_quantities";
      if (locked_period || (period_row && b.period_id && ctx_.locked_periods.count(*b.period_id))) {
        ++ctx_.report.locked_skipped;
        if (locked_period) CVZ_TRY_STATUS(note_locked(who.match->id, ctx_.roots[static_cast<size_t>(root)]));
        // A payment the file adds or changes is no payment here.
        const bool payment_differs =
            p_.table == "period_payments" && (!who.match || ctx_.roots[static_cast<size_t>(root)].incoming !=
                                                                ctx_.roots[static_cast<size_t>(root)].local);
        if (payment_differs && ctx_.payments_kept.insert(*b.period_id).second)
          CVZ_TRY_STATUS(note_payments_kept(*b.period_id));
        return {};
      }
    }
    if (ctx_.merge && p_.table == "periods") hold_back_life_cycle(who, b);
    if (who.match && ctx_.merge) return update(*who.match, ctx_.roots[static_cast<size_t>(root)], b);
    return insert(who, old_id, b);
  }

 private:
  // The row here with the uuid, when it may stand for the file's row: a row
  // of the target project, or for a directory a row of the whole workspace.
  // A uuid held outside that is taken: the row is written under one made
  // from it and the target project's, which a later merge finds again.
  Result<Identity> identify(const std::optional<std::string>& uuid) {
    Identity out;
    if (!uuid || !p_.has_uuid) return out;
    out.insert_uuid = *uuid;
    const bool may_match = ctx_.merge || p_.shared;
    for (int attempt = 0; attempt < 2; ++attempt) {
      CVZ_TRY_ASSIGN(Statement st, ctx_.conn.cached(p_.match_sql));
      st.bind(1, out.insert_uuid);
      CVZ_TRY_ASSIGN(const bool found, st.step());
      if (!found) return out;
      const bool in_scope = p_.shared ? st.is_null(2) : (!st.is_null(2) && st.int64(2) == ctx_.project_id);
      if (in_scope && may_match) {
        out.match = RowMatch{st.int64(0), st.is_null(1) ? std::string() : st.text(1)};
        return out;
      }
      out.insert_uuid = ulid_from(*uuid + "/" + ctx_.project_uuid);
    }
    out.insert_uuid = new_ulid();
    return out;
  }

  // An application sent out here that the file shows otherwise.
  Status note_locked(int64_t id, const CvzImportContext::Root& root) {
    if (root.incoming == root.local) return {};
    CVZ_TRY_ASSIGN(Statement st, ctx_.conn.query("SELECT no, status FROM periods WHERE id = ?1", id));
    CVZ_TRY_STATUS(st.expect_row());
    ctx_.report.warnings.push_back("Application No. " + std::to_string(st.int64(0)) + " is " + st.text(1) +
                                   " in this workspace and was kept as in this workspace.");
    return {};
  }

  Status note_payments_kept(int64_t period) {
    CVZ_TRY_ASSIGN(Statement st, ctx_.conn.query("SELECT no, status FROM periods WHERE id = ?1", period));
    CVZ_TRY_STATUS(st.expect_row());
    ctx_.report.warnings.push_back("Application No. " + std::to_string(st.int64(0)) + " is " + st.text(1) +
                                   " in this workspace; its payments were kept as in this workspace.");
    return {};
  }

  std::string label_in_brackets(const std::vector<JsonIn>& row) const {
    const std::string label = shown_row_label(label_of(data_, row));
    return label.empty() ? std::string() : " (\"" + label + "\")";
  }

  // The file's values of a directory row against the workspace's, column by
  // column as written (links through the id maps; the time of change, the
  // project and links to users and to rows set later left aside).
  Status note_if_differs(int64_t id, const std::vector<JsonIn>& row) {
    if (!same_row_sql_) {
      std::string sql = "SELECT EXISTS(SELECT 1 FROM " + p_.table + " WHERE id = ?1";
      for (const FileColumn& col : p_.columns) {
        const bool compared = col.kind == FileColumn::Kind::Plain || col.kind == FileColumn::Kind::ToOther ||
                              col.kind == FileColumn::Kind::ScheduleMap;
        if (!compared || col.name == "updated_at" || col.name == "uuid") continue;
        compared_.push_back(&col);
        sql += " AND " + col.name + " IS ?" + std::to_string(compared_.size() + 1);
      }
      same_row_sql_ = sql + ")";
    }
    CVZ_TRY_ASSIGN(Statement st, ctx_.conn.cached(*same_row_sql_));
    st.bind(1, id);
    for (size_t k = 0; k < compared_.size(); ++k) {
      const FileColumn& col = *compared_[k];
      const SqlParam v = col.file_pos < row.size() ? compared_value(ctx_, col, row[col.file_pos]) : SqlParam(nullptr);
      CVZ_TRY_STATUS(bind_sql_param(st, static_cast<int>(k + 2), v));
    }
    CVZ_TRY_STATUS(st.expect_row());
    // A reused directory row counts as nothing; only a difference is said.
    if (!st.boolean(0))
      ctx_.report.warnings.push_back("A row of " + p_.table + label_in_brackets(row) +
                                     " differs from this workspace's and was kept as in this workspace.");
    return {};
  }

  BuiltRow& build(const std::vector<JsonIn>& row) {
    BuiltRow& b = built_;
    b.names.clear();
    b.values.clear();
    b.deferred.clear();
    b.links.clear();
    b.cut.clear();
    b.period_id.reset();
    b.left_out = false;
    b.move.reset();
    for (const auto& col : p_.columns) {
      if (col.file_pos >= row.size()) continue;  // a short row: the cell is absent
      const JsonIn& cell = row[col.file_pos];
      const std::optional<int64_t> link = json_int64(cell);
      SqlParam v = nullptr;
      bool deferred = false;
      switch (col.kind) {
        case FileColumn::Kind::ProjectId: v = ctx_.project_id; break;
        case FileColumn::Kind::ToNobody: break;  // rows no file carries (users, roles)
        case FileColumn::Kind::ToProject:
          if (link) v = ctx_.project_id;
          b.left_out |= !link && (!cell.is_null() || col.notnull);
          break;
        case FileColumn::Kind::ToOther:
          // A row the file does not carry (a resource of the whole
          // workspace, say) is no link here: null where that may stand.
          if (link) {
            const auto id = lookup_new_id(ctx_, col.ref, *link);
            if (id) v = *id;
            b.left_out |= !id && col.notnull;
          } else {
            b.left_out |= !cell.is_null() || col.notnull;
          }
          break;
        case FileColumn::Kind::ToSelf:
        case FileColumn::Kind::Undeclared:
          if (link) {
            b.links.emplace_back(&col, *link);
            deferred = true;
          } else {
            b.left_out |= !cell.is_null() || col.notnull;
          }
          break;
        case FileColumn::Kind::ScheduleMap:
          v = json_cell_to_sql(cell);
          if (const auto* text = std::get_if<std::string>(&v)) v = remap_schedule_map(ctx_, *text);
          break;
        case FileColumn::Kind::Plain:
          v = json_cell_to_sql(cell);
          if (auto* text = std::get_if<std::string>(&v); text && col.text && !ctx_.keep_texts_whole)
            mend_to_rule(col, *text, row, b);
          break;
      }
      if (col.name == "period_id" && !b.period_id)
        if (const auto* id = std::get_if<int64_t>(&v)) b.period_id = *id;
      b.names.push_back(&col.name);
      b.values.push_back(std::move(v));
      b.deferred.push_back(deferred);
    }
    return b;
  }

  // A text of the file holds to its record's rule as every command's does:
  // the characters its kind allows none of are taken out and it is cut to its
  // bound, each said in a warning naming the row and the field.
  void mend_to_rule(const FileColumn& col, std::string& text, const std::vector<JsonIn>& row, BuiltRow& b) {
    const TextRule& rule = col.text->rule;
    if (!text_refusal(text, rule, col.text->key)) return;
    MendedText mended = mend_text(text, rule);
    text = std::move(mended.text);
    const std::string field = col.text->label();
    const std::string label = shown_row_label(label_of(data_, row));
    const std::string where = label.empty() ? "a row of " + p_.table : p_.table + " " + label;
    if (mended.removed) b.cut.push_back(field + " of " + where + " held control characters, which were taken out.");
    if (mended.cut)
      b.cut.push_back(field + " of " + where + " was cut to " + std::to_string(rule.max) + " characters.");
  }

  // A file's application past draft is written as a draft here (a match
  // here is one, or it would be locked) and moved on after loading by the
  // life cycle, which holds its order, the merging user's rights and the
  // issued figures it computes; a past certificate is left as it is.
  void hold_back_life_cycle(const Identity& who, BuiltRow& b) {
    const std::string status = text_cell(b, "status");
    bool past = false;
    for (size_t i = 0; i < b.names.size(); ++i)
      if (*b.names[i] == "hist") past = !std::holds_alternative<std::nullptr_t>(b.values[i]);
    if (past || status.empty() || status == "draft") return;
    b.move = CvzImportContext::HeldMove{0, status, text_cell(b, "submitted_at"), text_cell(b, "certified_at")};
    for (size_t i = 0; i < b.names.size(); ++i) {
      const std::string& name = *b.names[i];
      if (std::find(std::begin(kLifeCycleColumns), std::end(kLifeCycleColumns), name) == std::end(kLifeCycleColumns))
        continue;
      if (who.match)
        b.deferred[i] = true;  // left as the draft here has it
      else
        b.values[i] = name == "status"          ? SqlParam(std::string("draft"))
                      : name == "paid_amount_c" ? SqlParam(int64_t{0})
                                                : SqlParam(nullptr);
    }
  }

  void written(int64_t id, BuiltRow& b, bool updated) {
    if (b.move) {
      b.move->period = id;
      ctx_.held_moves.push_back(std::move(*b.move));
      b.move.reset();
    }
    if (p_.has_id) ctx_.written[p_.table].push_back(id);
    if (ctx_.tables_written.find(file_table_) == ctx_.tables_written.end()) ctx_.tables_written.insert(file_table_);
    for (auto& w : b.cut) ctx_.report.warnings.push_back(std::move(w));
    queue_links(id, b, updated);
  }

  void queue_links(int64_t id, const BuiltRow& b, bool keep_unresolved) {
    for (const auto& [col, old_ref] : b.links)
      ctx_.relinks.push_back({p_.table, col->name, col->ref, id, old_ref, keep_unresolved});
  }

  Status update(const RowMatch& match, const CvzImportContext::Root& root, BuiltRow& b) {
    if (root.incoming == root.local) {
      ++ctx_.report.unchanged;
      if (root.forced) queue_links(match.id, b, true);
      return {};
    }
    if (!root.forced && root.incoming < root.local) {
      ctx_.report.conflicts.push_back({p_.table, root.uuid, root.label, root.local, root.incoming});
      return {};
    }
    std::string sql = "UPDATE " + p_.table + " SET ";
    std::vector<SqlParam> values;
    for (size_t i = 0; i < b.names.size(); ++i) {
      if (b.deferred[i]) continue;
      if (!values.empty()) sql += ", ";
      values.push_back(std::move(b.values[i]));
      sql += *b.names[i] + " = ?" + std::to_string(values.size());
    }
    if (values.empty()) return {};
    sql += " WHERE id = ?" + std::to_string(values.size() + 1);
    values.emplace_back(match.id);
    CVZ_TRY_STATUS(run_bound(ctx_.conn, sql, values));
    ++ctx_.report.updated;
    written(match.id, b, true);
    return {};
  }

  Status insert(const Identity& who, std::optional<int64_t> old_id, BuiltRow& b) {
    const auto uuid_at =
        std::find_if(b.names.begin(), b.names.end(), [](const std::string* n) { return *n == "uuid"; });
    if (uuid_at != b.names.end() && !who.insert_uuid.empty()) {
      auto& value = b.values[static_cast<size_t>(uuid_at - b.names.begin())];
      if (std::holds_alternative<std::string>(value)) value = who.insert_uuid;
    }
    // Built-in rows come with the workspace; a file never makes one.
    if (p_.shared)
      for (size_t i = 0; i < b.names.size(); ++i)
        if (*b.names[i] == "builtin") b.values[i] = int64_t{0};
    // Rows of one table nearly always carry the same columns: the insert is
    // prepared once and only rebound while they do.
    if (!insert_st_ || b.names != insert_names_) {
      // Rows keyed by their parents replace the row they meet in a merge.
      const bool replace = ctx_.merge && !p_.has_id;
      std::string sql = std::string(replace ? "INSERT OR REPLACE INTO " : "INSERT INTO ") + p_.table;
      if (b.names.empty()) {
        sql += " DEFAULT VALUES";
      } else {
        std::string marks;
        for (size_t i = 0; i < b.names.size(); ++i) {
          sql += i == 0 ? " (" : ", ";
          marks += (i == 0 ? "?" : ", ?") + std::to_string(i + 1);
          sql += *b.names[i];
        }
        sql += ") VALUES (" + marks + ")";
      }
      CVZ_TRY_ASSIGN(insert_st_, ctx_.conn.prepare(sql));
      insert_names_ = b.names;
    }
    insert_st_->reset();
    for (size_t i = 0; i < b.values.size(); ++i)
      CVZ_TRY_STATUS(bind_sql_param(*insert_st_, static_cast<int>(i + 1), b.values[i]));
    CVZ_TRY_STATUS(insert_st_->run());
    const int64_t id = ctx_.conn.last_insert_rowid();
    if (old_id) {
      record_id(ctx_, p_.table, *old_id, id);
      if (p_.shared) record_id(ctx_, file_table_, *old_id, id);
      if (ctx_.merge) ctx_.fates[p_.table][*old_id] = {CvzImportContext::Fate::Kind::Inserted, -1};
    }
    ++ctx_.report.inserted;
    written(id, b, false);
    return {};
  }

  CvzImportContext& ctx_;
  const std::string& file_table_;
  const TableData& data_;
  const TablePlan& p_;
  BuiltRow built_;
  std::optional<std::string> same_row_sql_;
  std::vector<const FileColumn*> compared_;
  std::optional<Statement> insert_st_;
  std::vector<const std::string*> insert_names_;
};

}  // namespace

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
  p.has_id = has_column_named(cols, "id");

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
      else if (!is_known_cvz_table(key->table))  // users, roles: rows no file carries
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
    } else {
      c.text = stored_text(p.table, c.name);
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

SqlParam compared_value(const CvzImportContext& ctx, const FileColumn& col, const JsonIn& cell) {
  // Link columns hold integers: a text never equals what one holds.
  static const SqlParam kNoRowHere = std::string("\x01");
  switch (col.kind) {
    case FileColumn::Kind::ProjectId: return ctx.project_id;
    case FileColumn::Kind::ToNobody: return nullptr;
    case FileColumn::Kind::ToProject:
    case FileColumn::Kind::ToSelf:
    case FileColumn::Kind::ToOther:
    case FileColumn::Kind::Undeclared: {
      if (cell.is_null()) return nullptr;
      const auto link = json_int64(cell);
      if (!link) return kNoRowHere;
      if (col.kind == FileColumn::Kind::ToProject) return ctx.project_id;
      const auto id = lookup_new_id(ctx, col.ref, *link);
      if (id) return *id;
      return col.notnull ? kNoRowHere : SqlParam(nullptr);
    }
    case FileColumn::Kind::ScheduleMap: {
      SqlParam v = json_cell_to_sql(cell);
      if (const auto* text = std::get_if<std::string>(&v)) v = remap_schedule_map(ctx, *text);
      return v;
    }
    case FileColumn::Kind::Plain: {
      // Compared as it would be stored.
      SqlParam v = json_cell_to_sql(cell);
      if (auto* text = std::get_if<std::string>(&v); text && col.text && !ctx.keep_texts_whole)
        if (text_refusal(*text, col.text->rule, col.text->key)) *text = mend_text(*text, col.text->rule).text;
      return v;
    }
  }
  return nullptr;
}

std::string label_of(const TableData& data, const std::vector<JsonIn>& row) {
  for (const char* name : {"ref", "code", "name", "title", "no", "description"}) {
    const auto pos = first_column_at(data.columns, name);
    if (pos && *pos < row.size() && row[*pos].is_string()) return row[*pos].get<std::string>();
  }
  return {};
}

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
    case JsonIn::value_t::array: return dump_json(cell, -1, ' ', false, JsonIn::error_handler_t::replace);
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

const CvzImportContext::Fate* fate_of(const CvzImportContext& ctx, std::string_view table, int64_t old_id) {
  const auto t = ctx.fates.find(table);
  if (t == ctx.fates.end()) return nullptr;
  const auto it = t->second.find(old_id);
  return it == t->second.end() ? nullptr : &it->second;
}

void record_id(CvzImportContext& ctx, std::string_view table, int64_t old_id, int64_t new_id) {
  auto it = ctx.id_maps.find(table);
  if (it == ctx.id_maps.end())
    it = ctx.id_maps.emplace(std::string(table), std::unordered_map<int64_t, int64_t>{}).first;
  it->second[old_id] = new_id;
}

Status import_table_rows(CvzImportContext& ctx, const std::string& file_table, const TableData& data) {
  CVZ_TRY_ASSIGN(const TablePlan p, plan_for(ctx.conn, file_table, data));
  TableLoader loader(ctx, file_table, data, p);
  for (const auto& row : data.rows) CVZ_TRY_STATUS(loader.load(row));
  return {};
}

Status import_table_rows(CvzImportContext& ctx, const std::string& file_table, const TableData& data,
                         const std::vector<size_t>& rows) {
  CVZ_TRY_ASSIGN(const TablePlan p, plan_for(ctx.conn, file_table, data));
  TableLoader loader(ctx, file_table, data, p);
  for (const size_t r : rows) CVZ_TRY_STATUS(loader.load(data.rows[r]));
  return {};
}

Status relink_undeclared(CvzImportContext& ctx) {
  for (const auto& r : ctx.relinks) {
    const auto target = lookup_new_id(ctx, r.target, r.old_ref);
    if (!target && r.keep_unresolved) continue;
    SqlParam value = target ? SqlParam(*target) : SqlParam(nullptr);
    CVZ_TRY_STATUS(
        run_bound(ctx.conn, "UPDATE " + r.table + " SET " + r.column + " = ?1 WHERE id = ?2", {value, r.row}));
    ctx.written[r.table].push_back(r.row);
  }
  ctx.relinks.clear();
  return {};
}

Status load_all_tables(CvzImportContext& ctx, const std::map<std::string, TableData>& tables) {
  CVZ_TRY_ASSIGN(const auto order, table_loading_order(ctx.conn, known_cvz_tables(tables)));
  for (const auto& name : order) CVZ_TRY_STATUS(import_table_rows(ctx, name, tables.at(name)));
  return relink_undeclared(ctx);
}

Status check_rows_in_project(CvzImportContext& ctx) {
  std::map<std::string, std::vector<int64_t>, std::less<>> ids;
  for (const auto& [name, map] : ctx.id_maps) {
    auto& list = ids[std::string(workspace_table_of(name))];
    for (const auto& [old_id, id] : map) list.push_back(id);
  }
  for (const auto& [table, list] : ctx.written) ids[table].insert(ids[table].end(), list.begin(), list.end());

  constexpr size_t kIdsPerCheck = 20000;
  for (auto& [table, list] : ids) {
    std::sort(list.begin(), list.end());
    list.erase(std::unique(list.begin(), list.end()), list.end());
    std::string joins, owner;
    CVZ_TRY_STATUS(owner_of(ctx.conn, table, joins, owner));
    // Directory rows belong to no project.
    const bool directory = std::any_of(SHARED_TABLES.begin(), SHARED_TABLES.end(),
                                       [&](std::string_view s) { return workspace_table_of(s) == table; });
    const std::string outside =
        directory ? "(" + owner + " IS NOT NULL AND " + owner + " != ?2)" : owner + " IS NOT ?2";
    const std::string sql = "SELECT EXISTS(SELECT 1 FROM " + table + " t" + joins +
                            " WHERE t.id IN (SELECT value FROM json_each(?1)) AND " + outside + ")";
    for (size_t start = 0; start < list.size(); start += kIdsPerCheck) {
      const auto end = list.begin() + static_cast<std::ptrdiff_t>(std::min(list.size(), start + kIdsPerCheck));
      const std::string chunk =
          dump_json(JsonIn(std::vector<int64_t>(list.begin() + static_cast<std::ptrdiff_t>(start), end)));
      CVZ_TRY_ASSIGN(Statement st, ctx.conn.query(sql, chunk, ctx.project_id));
      CVZ_TRY_STATUS(st.expect_row());
      if (st.boolean(0)) return CommandError::invalid(kWritesOutsideProject);
    }
  }
  return {};
}

}  // namespace corvane
