// The BoQ edit log: batches, item images, and their replay by undo and redo.
#include "repo/boq/edit_log.h"

#include <sqlite3.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <set>
#include <utility>

#include "repo/boq/issued_items.h"
#include "repo/boq/numbering.h"
#include "repo/boq/patch.h"
#include "repo/boq/view.h"
#include "repo/common/rows.h"
#include "repo/common/soft_delete.h"
#include "repo/project_write.h"
#include "util/clock.h"
#include "util/json_text.h"
#include "util/numbers.h"
#include "util/record.h"
#include "util/text.h"
#include "util/ulid.h"

namespace corvane {
namespace {

constexpr std::string_view kItems = "boq_items";
constexpr std::string_view kCodes = "boq_item_codes";
constexpr std::string_view kUdfValues = "udf_values";

// The columns of an item image, which are also the only columns a replay
// writes; in byte order of their names, the order the UPDATE lists them in.
constexpr std::array<std::string_view, 17> kImageColumns = {
    "activity_code", "basis",       "bill_id",   "budget_c", "deleted_at", "description",
    "fee_pct_s",     "is_summary",  "parent_id", "qty_s",    "rate_s",     "ref",
    "remarks",       "resource_id", "section",   "sort",     "unit"};

const std::string kChangedAgain = "This change cannot be undone: the same items were changed again afterwards.";

std::string compact(const std::optional<Image>& image) {
  return image ? dump_json(*image, -1, ' ', false, Image::error_handler_t::replace) : std::string();
}

Image column_value(const Statement& st, int col) {
  switch (sqlite3_column_type(st.raw(), col)) {
    case SQLITE_NULL: return nullptr;
    case SQLITE_INTEGER: return st.int64(col);
    default: return repair_utf8(st.text_view(col));
  }
}

using ImageTokens = std::array<std::string_view, kImageColumns.size()>;

// The members of an image text laid out as the log writes it (every column,
// in order, compact), as their raw JSON values: null, an integer or a
// string. None for any other layout, which is read as a document instead.
std::optional<ImageTokens> split_image(std::string_view text) {
  ImageTokens tokens;
  size_t at = 0;
  auto expect = [&](std::string_view s) {
    if (text.substr(at, s.size()) != s) return false;
    at += s.size();
    return true;
  };
  for (size_t k = 0; k < kImageColumns.size(); ++k) {
    if (!expect(k ? ",\"" : "{\"") || !expect(kImageColumns[k]) || !expect("\":")) return std::nullopt;
    const size_t start = at;
    if (at < text.size() && text[at] == '"') {
      for (++at; at < text.size() && text[at] != '"'; ++at) {
        if (text[at] == '\\') ++at;
      }
      if (at >= text.size()) return std::nullopt;
      ++at;
    } else if (!expect("null")) {
      if (at < text.size() && text[at] == '-') ++at;
      const size_t digits = at;
      while (at < text.size() && text[at] >= '0' && text[at] <= '9') ++at;
      if (at == digits) return std::nullopt;
    }
    tokens[k] = text.substr(start, at - start);
  }
  if (!expect("}") || at != text.size()) return std::nullopt;
  return tokens;
}

int32_t i32_or_zero(std::string_view s) { return parse_int32_text(s).value_or(0); }

// A replayed value as the column takes it; what no column could hold becomes 0.
void bind_image_value(Statement& st, int idx, const Image& v) {
  switch (v.type()) {
    case Image::value_t::null: st.bind(idx, nullptr); break;
    case Image::value_t::boolean: st.bind(idx, static_cast<int64_t>(v.get<bool>() ? 1 : 0)); break;
    case Image::value_t::number_integer: st.bind(idx, v.get<int64_t>()); break;
    case Image::value_t::number_unsigned: {
      const auto u = v.get<uint64_t>();
      st.bind(idx, u > static_cast<uint64_t>(INT64_MAX) ? int64_t{0} : static_cast<int64_t>(u));
      break;
    }
    case Image::value_t::number_float: st.bind(idx, int64_t{0}); break;
    case Image::value_t::string: st.bind(idx, v.get_ref<const std::string&>()); break;
    default: st.bind(idx, dump_json(v, -1, ' ', false, Image::error_handler_t::replace)); break;
  }
}

}  // namespace

namespace {
Result<std::string> item_image_text(Connection& conn, int32_t item_id, bool* as_stored = nullptr);
}  // namespace

// ---- batches ----

EditBatch start_edit_batch(std::string_view label) {
  EditBatch batch;
  batch.id = new_ulid();
  batch.label = std::string(label);
  return batch;
}

Status record_item_before(EditBatch& batch, Connection& conn, int32_t item_id) {
  if (batch.items_recorded.contains(item_id)) return {};
  auto ahead = batch.prefetched.find(item_id);
  batch.item_change.insert_or_assign(item_id, batch.changes.size());
  if (ahead != batch.prefetched.end()) {
    batch.changes.push_back({std::string(kItems), item_id, std::move(ahead->second)});
    batch.prefetched.erase(ahead);
  } else {
    bool as_stored = true;
    CVZ_TRY_ASSIGN(std::string image, item_image_text(conn, item_id, &as_stored));
    batch.changes.push_back({std::string(kItems), item_id, std::move(image)});
    if (!as_stored) batch.repaired.insert(item_id);
  }
  batch.items_recorded.insert(item_id);
  return {};
}

Status prefetch_items_before(EditBatch& batch, Connection& conn, std::span<const int32_t> item_ids) {
  std::vector<int32_t> wanted;
  for (int32_t id : item_ids) {
    if (!batch.items_recorded.contains(id) && !batch.prefetched.contains(id)) wanted.push_back(id);
  }
  CVZ_TRY_ASSIGN(auto images, item_image_texts(conn, wanted, &batch.repaired));
  batch.prefetched.merge(images);
  return {};
}

void record_new_item(EditBatch& batch, int32_t item_id) {
  batch.after_unknown.insert(item_id);
  batch.changes.push_back({std::string(kItems), item_id, std::nullopt});
  batch.items_recorded.insert(item_id);
}

void after_must_be_read(EditBatch& batch, int32_t item_id) {
  batch.after_unknown.insert(item_id);
  batch.known_after.erase(item_id);
}

void note_text_written(EditBatch& batch, int32_t item_id, std::string_view column, std::string_view text) {
  if (batch.after_unknown.contains(item_id)) return;
  const auto slot = std::find(kImageColumns.begin(), kImageColumns.end(), column);
  const auto change = batch.item_change.find(item_id);
  // The image before is the row as the action found it only when it was
  // stored as read, with no text repaired.
  if (slot == kImageColumns.end() || change == batch.item_change.end() || batch.repaired.contains(item_id)) {
    after_must_be_read(batch, item_id);
    return;
  }
  auto known = batch.known_after.find(item_id);
  const std::optional<std::string>& before = batch.changes[change->second].before;
  const std::string_view image = known != batch.known_after.end() ? std::string_view(known->second)
                                 : before                         ? std::string_view(*before)
                                                                  : std::string_view();
  const std::optional<ImageTokens> tokens = split_image(image);
  if (!tokens) {
    after_must_be_read(batch, item_id);
    return;
  }
  // The image as append_image_text writes it, with the one value replaced.
  const auto at = static_cast<size_t>(slot - kImageColumns.begin());
  std::string after;
  after.reserve(image.size() + text.size());
  for (size_t k = 0; k < kImageColumns.size(); ++k) {
    after.append(k ? ",\"" : "{\"");
    after.append(kImageColumns[k]);
    after.append("\":");
    if (k == at) {
      record_detail::append_json_string(after, text);
    } else {
      after.append((*tokens)[k]);
    }
  }
  after.push_back('}');
  batch.known_after.insert_or_assign(item_id, std::move(after));
}

void record_change(EditBatch& batch, std::string_view table, int32_t row_id, Image before) {
  batch.changes.push_back({std::string(table), row_id, compact(before)});
}

namespace {

const std::string kImageSelect =
    "SELECT activity_code, basis, bill_id, budget_c, deleted_at, description, fee_pct_s, is_summary, "
    "parent_id, qty_s, rate_s, ref, remarks, resource_id, section, sort, unit, id FROM boq_items ";

Image image_of(const Statement& st) {
  Image image = Image::object();
  for (size_t k = 0; k < kImageColumns.size(); ++k) {
    image[std::string(kImageColumns[k])] = column_value(st, static_cast<int>(k));
  }
  return image;
}

// The compact text of image_of's object, written straight from the row: the
// members in name order, no spaces, text repaired to UTF-8 and escaped as
// the document writer escapes it. `as_stored` turns false when some text had
// to be repaired to valid UTF-8.
void append_image_text(std::string& out, const Statement& st, bool* as_stored = nullptr) {
  out.push_back('{');
  for (size_t k = 0; k < kImageColumns.size(); ++k) {
    if (k) out.push_back(',');
    out.push_back('"');
    out.append(kImageColumns[k]);
    out.append("\":");
    const int col = static_cast<int>(k);
    switch (sqlite3_column_type(st.raw(), col)) {
      case SQLITE_NULL: out.append("null"); break;
      case SQLITE_INTEGER: {
        std::array<char, 24> digits;
        auto end = std::to_chars(digits.data(), digits.data() + digits.size(), st.int64(col)).ptr;
        out.append(digits.data(), end);
        break;
      }
      default: {
        const std::string_view raw = st.text_view(col);
        if (is_valid_utf8(raw)) {
          record_detail::append_json_string(out, raw);
        } else {
          if (as_stored) *as_stored = false;
          record_detail::append_json_string(out, repair_utf8(raw));
        }
      }
    }
  }
  out.push_back('}');
}

Result<std::string> item_image_text(Connection& conn, int32_t item_id, bool* as_stored) {
  auto st = conn.query(kImageSelect + "WHERE id = ?1", item_id);
  if (!st.ok()) return std::move(st).error();
  CVZ_TRY_ASSIGN(bool row, st->step());
  if (!row) return CommandError::not_found("BOQ item not found.");
  std::string text;
  append_image_text(text, *st, as_stored);
  return text;
}

}  // namespace

Result<Image> item_snapshot(Connection& conn, int32_t item_id) {
  auto st = conn.query(kImageSelect + "WHERE id = ?1", item_id);
  if (!st.ok()) return std::move(st).error();
  CVZ_TRY_ASSIGN(bool row, st->step());
  if (!row) return CommandError::not_found("BOQ item not found.");
  return image_of(*st);
}

Result<std::unordered_map<int32_t, std::string>> item_image_texts(Connection& conn, std::span<const int32_t> item_ids,
                                                                  std::unordered_set<int32_t>* repaired) {
  std::unordered_map<int32_t, std::string> images;
  if (item_ids.empty()) return images;
  auto st = conn.query(kImageSelect + "WHERE id IN (SELECT value FROM json_each(?1))", json_id_array(item_ids));
  if (!st.ok()) return std::move(st).error();
  images.reserve(item_ids.size());
  CVZ_TRY_STATUS(for_each_row(*st, [&] {
    const int32_t id = st->int32(static_cast<int>(kImageColumns.size()));
    bool as_stored = true;
    std::string text;
    text.reserve(256);
    append_image_text(text, *st, &as_stored);
    images.insert_or_assign(id, std::move(text));
    if (!as_stored && repaired) repaired->insert(id);
  }));
  return images;
}

Result<Image> side_table_snapshot(Connection& conn, std::string_view table, int32_t item_id) {
  auto st = table == kUdfValues
                ? conn.query("SELECT udf_id, value FROM udf_values WHERE item_id = ?1", item_id)
                : conn.query("SELECT type_id, CAST(value_id AS TEXT) FROM boq_item_codes WHERE item_id = ?1", item_id);
  if (!st.ok()) return std::move(st).error();
  Image image = Image::object();
  CVZ_TRY_STATUS(for_each_row(*st, [&] { image[std::to_string(st->int64(0))] = repair_utf8(st->text_view(1)); }));
  return image;
}

namespace {

// Log rows are stored many to a statement: stepping one statement per row
// costs more than storing the rows. The rows of a statement are stored in the
// order listed, so their ids are those one statement per row would give.
constexpr size_t kLogRowsPerInsert = 64;
// ?1 project, ?2 user, ?3 batch, ?4 time, ?5 label; then four a row.
constexpr int kLogSharedParams = 5;

std::string log_insert_sql(size_t rows) {
  std::string sql =
      "INSERT INTO edit_log (project_id, user_id, batch_id, \"table\", row_id, before, after, at, label) VALUES ";
  for (size_t k = 0; k < rows; ++k) {
    const int first = kLogSharedParams + 1 + static_cast<int>(k) * 4;
    if (k) sql += ", ";
    sql += "(?1, ?2, ?3";
    for (int p = first; p < first + 4; ++p) sql += ", ?" + std::to_string(p);
    sql += ", ?4, ?5)";
  }
  return sql;
}

struct LogRow {
  const EditChange* change;
  std::optional<std::string> after;
};

}  // namespace

Status write_edit_batch(Connection& conn, const Session& session, int32_t project_id, EditBatch&& batch) {
  // An action that touched no row is no step to undo, ends no redo and is
  // not audited: the write changed nothing (project_write.h).
  if (batch.changes.empty()) return {};
  const std::string at = now_timestamp();
  // The items' images after are read together; the action is over, nothing changes them meanwhile.
  // Those the action made from its own writes are not read back.
  std::vector<int32_t> item_ids;
  for (const auto& change : batch.changes) {
    if (change.table == kItems && !batch.known_after.contains(change.row_id)) item_ids.push_back(change.row_id);
  }
  CVZ_TRY_ASSIGN(auto items_after, item_image_texts(conn, item_ids));
  items_after.merge(batch.known_after);
  std::vector<LogRow> rows;
  rows.reserve(kLogRowsPerInsert);
  CVZ_TRY_ASSIGN(Statement full, conn.cached(log_insert_sql(kLogRowsPerInsert)));
  auto flush = [&](Statement& insert) -> Status {
    insert.reset();
    insert.bind_all(project_id, session.user_id, batch.id, at, batch.label);
    int param = kLogSharedParams;
    for (const auto& row : rows) {
      insert.bind(++param, row.change->table);
      insert.bind(++param, row.change->row_id);
      insert.bind(++param, row.change->before);
      insert.bind(++param, row.after);
    }
    CVZ_TRY_STATUS(insert.run());
    rows.clear();
    return {};
  };
  for (const auto& change : batch.changes) {
    std::optional<std::string> after;
    if (change.table == kItems) {
      auto read = items_after.find(change.row_id);
      if (read == items_after.end()) {
        CVZ_TRY_ASSIGN(after, item_image_text(conn, change.row_id));
      } else {
        after = std::move(read->second);
        items_after.erase(read);
      }
    } else if (change.table == kCodes || change.table == kUdfValues) {
      CVZ_TRY_ASSIGN(const Image side, side_table_snapshot(conn, change.table, change.row_id));
      after = compact(side);
    }
    rows.push_back({&change, std::move(after)});
    if (rows.size() == kLogRowsPerInsert) CVZ_TRY_STATUS(flush(full));
  }
  if (!rows.empty()) {
    // The last few rows have a statement of their own length, made once.
    CVZ_TRY_ASSIGN(Statement tail, conn.prepare(log_insert_sql(rows.size())));
    CVZ_TRY_STATUS(flush(tail));
  }
  // A new action ends what this user could redo here.
  CVZ_TRY_STATUS(conn.execute("DELETE FROM edit_log WHERE project_id = ?1 AND user_id = ?2 AND undone = 1", project_id,
                              session.user_id));
  nlohmann::json after = {{"batch", batch.id}, {"rows", batch.changes.size()}};
  return audit_event(conn, session.user_id, project_id, "boq", std::nullopt, batch.label, std::nullopt,
                     std::move(after));
}

Status require_items_in_project(Connection& conn, int32_t project_id, std::span<const int32_t> ids) {
  if (ids.empty()) return {};
  std::vector<int32_t> distinct(ids.begin(), ids.end());
  std::sort(distinct.begin(), distinct.end());
  distinct.erase(std::unique(distinct.begin(), distinct.end()), distinct.end());
  auto st = conn.query(
      "SELECT COUNT(*) FROM boq_items WHERE id IN (SELECT value FROM json_each(?1)) AND deleted_at IS NULL "
      "AND project_id = ?2",
      json_id_array(distinct), project_id);
  if (!st.ok()) return std::move(st).error();
  CVZ_TRY_STATUS(st->expect_row());
  if (st->int64(0) != static_cast<int64_t>(distinct.size())) return CommandError::not_found("BOQ item not found.");
  return {};
}

// ---- replay ----

std::optional<Image> parse_snapshot(const std::optional<std::string>& text) {
  if (!text) return std::nullopt;
  Image v = parse_json(*text, false);
  if (v.is_discarded() || !v.is_object()) return std::nullopt;
  return v;
}

bool snapshot_structure_differs(const Image& current, const std::optional<Image>& target) {
  if (!target) return true;
  for (const char* key : {"parent_id", "bill_id", "deleted_at", "sort"}) {
    auto a = current.find(key);
    auto b = target->find(key);
    const bool in_a = a != current.end();
    const bool in_b = b != target->end();
    if (in_a != in_b || (in_a && *a != *b)) return true;
  }
  return false;
}

bool snapshot_changed_since(const Image& expected, const Image& current) {
  for (auto it = expected.begin(); it != expected.end(); ++it) {
    if (it.key() == "sort") continue;
    auto now = current.find(it.key());
    if (now == current.end() || *now != it.value()) return true;
  }
  return false;
}

Status restore_item_columns(Connection& conn, int32_t item_id, const Image& target, const Image* stored) {
  std::vector<std::pair<std::string_view, const Image*>> columns;
  bool any = false;
  for (std::string_view name : kImageColumns) {
    auto it = target.find(std::string(name));
    if (it == target.end()) continue;
    any = true;
    // A column that already holds the value is left out, so the indexes and
    // the text search of columns an undo does not change are not rewritten.
    if (stored) {
      auto now = stored->find(std::string(name));
      if (now != stored->end() && *now == *it) continue;
    }
    columns.emplace_back(name, &*it);
  }
  if (!any) return {};
  // Column names come from the fixed list above, never from the image.
  std::string sql = "UPDATE boq_items SET ";
  int idx = 2;
  for (const auto& [name, value] : columns) {
    sql += std::string(name) + " = ?" + std::to_string(idx++) + ", ";
  }
  sql += "updated_at = ?" + std::to_string(idx) + " WHERE id = ?1";
  auto st = conn.query(sql, item_id);
  if (!st.ok()) return std::move(st).error();
  idx = 2;
  for (const auto& [name, value] : columns) bind_image_value(*st, idx++, *value);
  st->bind(idx, now_timestamp());
  return st->run();
}

Status restore_side_table(Connection& conn, std::string_view table, int32_t project_id, int32_t item_id,
                          const Image& target) {
  const bool udf = table == kUdfValues;
  CVZ_TRY_STATUS(udf ? conn.execute("DELETE FROM udf_values WHERE item_id = ?1", item_id)
                     : conn.execute("DELETE FROM boq_item_codes WHERE item_id = ?1", item_id));
  for (auto it = target.begin(); it != target.end(); ++it) {
    const int32_t key = i32_or_zero(it.key());
    const std::string text = it.value().is_string() ? it.value().get<std::string>() : std::string();
    if (udf) {
      auto live = conn.query(
          "SELECT EXISTS(SELECT 1 FROM udfs WHERE id = ?1 AND deleted_at IS NULL "
          "AND (project_id IS NULL OR project_id = ?2))",
          key, project_id);
      if (!live.ok()) return std::move(live).error();
      CVZ_TRY_STATUS(live->expect_row());
      if (!live->boolean(0)) continue;  // the field was deleted since
      live->reset();
      CVZ_TRY_STATUS(
          conn.execute("INSERT INTO udf_values (udf_id, item_id, value) VALUES (?1, ?2, ?3)", key, item_id, text));
    } else {
      const int32_t value = i32_or_zero(text);
      auto live = conn.query(
          "SELECT EXISTS(SELECT 1 FROM code_values WHERE id = ?1 AND type_id = ?2 AND deleted_at IS NULL)", value, key);
      if (!live.ok()) return std::move(live).error();
      CVZ_TRY_STATUS(live->expect_row());
      if (!live->boolean(0)) continue;  // the code value was deleted since
      live->reset();
      CVZ_TRY_STATUS(conn.execute("INSERT INTO boq_item_codes (item_id, type_id, value_id) VALUES (?1, ?2, ?3)",
                                  item_id, key, value));
    }
  }
  return {};
}

namespace {

Result<std::optional<std::string>> pick_batch(Connection& conn, int32_t project_id, int32_t user_id, bool redo) {
  auto st = redo ? conn.query(
                       "SELECT batch_id FROM edit_log WHERE project_id = ?1 AND user_id = ?2 AND undone = 1 "
                       "ORDER BY id ASC LIMIT 1",
                       project_id, user_id)
                 : conn.query(
                       "SELECT batch_id FROM edit_log WHERE project_id = ?1 AND user_id = ?2 AND undone = 0 "
                       "ORDER BY id DESC LIMIT 1",
                       project_id, user_id);
  if (!st.ok()) return std::move(st).error();
  CVZ_TRY_ASSIGN(bool row, st->step());
  if (!row) return std::optional<std::string>();
  return std::optional<std::string>(st->text(0));
}

// A batch belongs to one user in one project; naming both lets the log's
// (project, user, batch) index find its rows without scanning the log.
Result<std::vector<EditLogRow>> load_batch_rows(Connection& conn, int32_t project_id, int32_t user_id,
                                                const std::string& batch_id) {
  auto st = conn.query(
      "SELECT id, \"table\", row_id, before, after FROM edit_log "
      "WHERE project_id = ?1 AND user_id = ?2 AND batch_id = ?3 ORDER BY id",
      project_id, user_id, batch_id);
  if (!st.ok()) return std::move(st).error();
  std::vector<EditLogRow> rows;
  CVZ_TRY_STATUS(for_each_row(*st, [&] {
    rows.push_back({static_cast<int32_t>(st->int64(0)), st->text(1), static_cast<int32_t>(st->int64(2)),
                    st->opt_text(3), st->opt_text(4)});
  }));
  return rows;
}

struct Replay {
  std::vector<int32_t> touched;
  bool reload = false;
  std::set<int32_t> bills;
  // (table, item) pairs already replayed: only the first replayed row of each
  // meets the batch's own end state; later ones follow what this replay wrote.
  std::set<std::pair<std::string, int32_t>> seen;
  std::unordered_map<int32_t, std::string> current;  // the batch's items' images as they are, read ahead
  std::unordered_set<int32_t> repaired;              // those whose stored text is not valid UTF-8
  // Restores waiting to be written, by the set of columns they write (a bit
  // per image column): per set, each item id with its values as JSON, each
  // led by a comma.
  std::map<uint32_t, std::vector<std::pair<int32_t, std::string>>> restores;
  std::string at;  // the replay's time, every restored item's updated_at
};

// A value as bind_image_value binds it, written as JSON for the restore
// statement to read back; false for text it could not carry exactly (not
// UTF-8, or holding a NUL), which goes through restore_item_columns instead.
bool append_restore_value(std::string& out, const Image& v) {
  switch (v.type()) {
    case Image::value_t::null: out.append("null"); return true;
    case Image::value_t::boolean: out.append(v.get<bool>() ? "1" : "0"); return true;
    case Image::value_t::number_integer: out.append(std::to_string(v.get<int64_t>())); return true;
    case Image::value_t::number_unsigned: {
      const auto u = v.get<uint64_t>();
      out.append(u > static_cast<uint64_t>(INT64_MAX) ? "0" : std::to_string(u));
      return true;
    }
    case Image::value_t::number_float: out.append("0"); return true;
    case Image::value_t::string: {
      const auto& text = v.get_ref<const std::string&>();
      if (text.find('\0') != std::string::npos || !is_valid_utf8(text)) return false;
      record_detail::append_json_string(out, text);
      return true;
    }
    default:
      record_detail::append_json_string(out, dump_json(v, -1, ' ', false, Image::error_handler_t::replace));
      return true;
  }
}

// Adds [item id, values...] to the restores that write the columns of `mask`;
// `values` holds each value led by a comma.
void add_restore_row(Replay& replay, uint32_t mask, int32_t item_id, std::string_view values) {
  replay.restores[mask].emplace_back(item_id, std::string(values));
}

// Queues what restore_item_columns would write. Restores are written
// together, one statement per set of columns, so the items' text search
// index takes a replay of thousands of items in one go.
Status queue_restore(Connection& conn, Replay& replay, int32_t item_id, const Image& target, const Image* stored) {
  uint32_t mask = 0;
  bool any = false;
  std::string values;
  for (size_t k = 0; k < kImageColumns.size(); ++k) {
    auto it = target.find(std::string(kImageColumns[k]));
    if (it == target.end()) continue;
    any = true;
    if (stored) {
      auto now = stored->find(std::string(kImageColumns[k]));
      if (now != stored->end() && *now == *it) continue;
    }
    values.push_back(',');
    if (!append_restore_value(values, *it)) return restore_item_columns(conn, item_id, target, stored);
    mask |= 1u << k;
  }
  if (!any) return {};
  add_restore_row(replay, mask, item_id, values);
  return {};
}

Status write_restores(Connection& conn, Replay& replay) {
  for (auto& [mask, restores] : replay.restores) {
    // In id order: the rows and the text search's records are then met in
    // their own order, which costs far less than visiting them at random.
    // A stable sort keeps two restores of one item in the order queued.
    std::stable_sort(restores.begin(), restores.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    std::string rows;
    for (const auto& [item_id, values] : restores) {
      rows.push_back(rows.empty() ? '[' : ',');
      rows.push_back('[');
      rows.append(std::to_string(item_id));
      rows.append(values);
      rows.push_back(']');
    }
    // Column names come from the fixed list, never from an image.
    std::string sql = "UPDATE boq_items SET ";
    int pos = 1;
    for (size_t k = 0; k < kImageColumns.size(); ++k) {
      if (!(mask & (1u << k))) continue;
      sql += std::string(kImageColumns[k]) + " = json_extract(j.value, '$[" + std::to_string(pos++) + "]'), ";
    }
    sql += "updated_at = ?2 FROM json_each(?1) AS j WHERE boq_items.id = json_extract(j.value, '$[0]')";
    rows.push_back(']');
    auto st = conn.query(sql, rows);
    if (!st.ok()) return std::move(st).error();
    st->bind(2, replay.at);
    CVZ_TRY_STATUS(st->run());
  }
  replay.restores.clear();
  return {};
}

constexpr std::array<std::string_view, 4> kStructureColumns = {"parent_id", "bill_id", "deleted_at", "sort"};

// The replay of an item the batch left as it still is, from the texts alone:
// two images in the log's own layout are equal member for member exactly
// when their raw values are, and those values go to the restore statement
// as they stand. False, having done nothing, when the texts do not allow it.
bool replay_item_from_texts(std::string_view current, std::string_view target, Replay& replay, int32_t item_id) {
  const auto now = split_image(current);
  const auto to = split_image(target);
  if (!now || !to) return false;
  uint32_t mask = 0;
  std::string values;
  for (size_t k = 0; k < kImageColumns.size(); ++k) {
    if ((*now)[k] == (*to)[k]) continue;
    // JSON text cannot bring a NUL back into a column byte for byte.
    if ((*to)[k].find("\\u0000") != std::string_view::npos) return false;
    values.push_back(',');
    values.append((*to)[k]);
    mask |= 1u << k;
  }
  for (size_t k = 0; k < kImageColumns.size(); ++k) {
    if (std::find(kStructureColumns.begin(), kStructureColumns.end(), kImageColumns[k]) != kStructureColumns.end() &&
        (*now)[k] != (*to)[k]) {
      replay.reload = true;
    }
    if (kImageColumns[k] == "bill_id") {
      int32_t bill = 0;
      const std::string_view v = (*now)[k];
      if (std::from_chars(v.data(), v.data() + v.size(), bill).ptr == v.data() + v.size()) replay.bills.insert(bill);
    }
  }
  add_restore_row(replay, mask, item_id, values);
  return true;
}

Status replay_item_row(Connection& conn, const EditLogRow& row, const std::optional<std::string>& target_text,
                       const std::optional<std::string>& expected_text, Replay& replay) {
  // A batch holds one row per item, so the image read ahead is still the item's.
  Image current;
  bool unchanged = false;  // whether the item is byte for byte as the batch left it
  bool as_stored = false;  // whether `current` holds exactly the stored values
  auto ahead = replay.current.find(row.row_id);
  if (ahead != replay.current.end()) {
    unchanged = expected_text && *expected_text == ahead->second;
    if (unchanged && target_text && !replay.repaired.contains(row.row_id) &&
        replay_item_from_texts(ahead->second, *target_text, replay, row.row_id)) {
      replay.current.erase(ahead);
      return {};
    }
    current = parse_json(ahead->second, false);
    replay.current.erase(ahead);
    as_stored = !replay.repaired.contains(row.row_id);
  } else {
    // Read as it stands, with the restores queued so far written.
    CVZ_TRY_STATUS(write_restores(conn, replay));
    CVZ_TRY_ASSIGN(current, item_snapshot(conn, row.row_id));
  }
  const std::optional<Image> target = parse_snapshot(target_text);
  if (snapshot_structure_differs(current, target)) replay.reload = true;
  if (!unchanged) {
    const std::optional<Image> expected = parse_snapshot(expected_text);
    if (expected && snapshot_changed_since(*expected, current)) return CommandError::invalid(kChangedAgain);
  }
  if (target) {
    CVZ_TRY_STATUS(queue_restore(conn, replay, row.row_id, *target, as_stored ? &current : nullptr));
  } else {
    // Undoing an addition: the item goes as a deletion, its updated_at untouched.
    CVZ_TRY_STATUS(mark_deleted(conn, DeletedTable::BoqItems, row.row_id, replay.at));
  }
  auto bill = current.find("bill_id");
  if (bill != current.end() && bill->is_number_integer()) replay.bills.insert(bill->get<int32_t>());
  return {};
}

// Codes and field values meet the same test as item rows: a later change by
// someone else is refused, never silently overwritten.
Status replay_side_row(Connection& conn, int32_t project_id, const EditLogRow& row, const std::optional<Image>& target,
                       const std::optional<Image>& expected, bool first_of_item) {
  if (expected && first_of_item) {
    CVZ_TRY_ASSIGN(Image current, side_table_snapshot(conn, row.table, row.row_id));
    if (current != *expected) return CommandError::invalid(kChangedAgain);
  }
  if (!target) return {};
  return restore_side_table(conn, row.table, project_id, row.row_id, *target);
}

// Those of `item_ids` that are live or, with `live` false, deleted, in the order given.
Result<std::vector<int32_t>> items_by_liveness(Connection& conn, std::span<const int32_t> item_ids, bool live) {
  std::vector<int32_t> out;
  for (int32_t id : item_ids) {
    CVZ_TRY_ASSIGN(Statement st, conn.query("SELECT deleted_at IS NULL FROM boq_items WHERE id = ?1", id));
    CVZ_TRY_ASSIGN(const bool row, st.step());
    if (row && (st.int64(0) != 0) == live) out.push_back(id);
  }
  return out;
}

}  // namespace

Result<BoqPatch> undo_boq(Connection& conn, const Session& session, int32_t project_id, int32_t version, bool redo) {
  CVZ_TRY_STATUS(require_module_access(conn, session, WindowKey::Boq, Access::Write, true, project_id));
  Replay replay;
  std::string batch_id;
  ItemsWrite write;
  CVZ_TRY_ASSIGN(write.before, read_project_stamp(conn, project_id));
  CVZ_TRY_ASSIGN(const int32_t written, with_project_write(conn, project_id, version, [&](ProjectWrite& w) -> Status {
                   CVZ_TRY_ASSIGN(auto picked, pick_batch(conn, project_id, session.user_id, redo));
                   if (!picked) return CommandError::invalid(redo ? "Nothing to redo." : "Nothing to undo.");
                   batch_id = *picked;
                   CVZ_TRY_ASSIGN(auto rows, load_batch_rows(conn, project_id, session.user_id, batch_id));
                   if (!redo) std::reverse(rows.begin(), rows.end());
                   std::vector<int32_t> item_ids;
                   for (const auto& row : rows) {
                     if (row.table == kItems) item_ids.push_back(row.row_id);
                   }
                   // An undo or redo that would take away an item an issued certificate values is
                   // refused like the deletion itself.
                   CVZ_TRY_ASSIGN(const std::vector<int32_t> live_before, items_by_liveness(conn, item_ids, true));
                   CVZ_TRY_ASSIGN(replay.current, item_image_texts(conn, item_ids, &replay.repaired));
                   replay.at = now_timestamp();
                   for (const auto& row : rows) {
                     const std::optional<std::string>& target_text = redo ? row.after : row.before;
                     const std::optional<std::string>& expected_text = redo ? row.before : row.after;
                     replay.touched.push_back(row.row_id);
                     const bool first_of_item = replay.seen.emplace(row.table, row.row_id).second;
                     if (row.table == kItems) {
                       CVZ_TRY_STATUS(replay_item_row(conn, row, target_text, expected_text, replay));
                     } else if (row.table == kCodes || row.table == kUdfValues) {
                       CVZ_TRY_STATUS(replay_side_row(conn, project_id, row, parse_snapshot(target_text),
                                                      parse_snapshot(expected_text), first_of_item));
                     }
                   }
                   CVZ_TRY_STATUS(write_restores(conn, replay));
                   CVZ_TRY_ASSIGN(const std::vector<int32_t> taken, items_by_liveness(conn, live_before, false));
                   CVZ_TRY_STATUS(refuse_items_issued(conn, taken));
                   CVZ_TRY_STATUS(conn.execute(
                       "UPDATE edit_log SET undone = ?4 WHERE project_id = ?1 AND user_id = ?2 AND batch_id = ?3",
                       project_id, session.user_id, batch_id, redo ? 0 : 1));
                   for (int32_t bill : replay.bills) {
                     CVZ_TRY_ASSIGN(const bool moved, normalize_bill_sort(conn, bill));
                     write.moved = write.moved || moved;
                   }
                   CVZ_TRY_STATUS(w.audit(session, "boq", std::nullopt, redo ? "redo" : "undo", std::nullopt,
                                          nlohmann::json{{"batch", batch_id}}));
                   CVZ_TRY_ASSIGN(write.after, read_project_stamp(conn, project_id));
                   return {};
                 }));
  write.changed = replay.touched;
  return patch_after_items_write(conn, session.user_id, project_id, write, replay.touched, replay.reload, written);
}

}  // namespace corvane
