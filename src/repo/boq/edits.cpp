// The cell-edit engine.
#include "repo/boq/edits.h"

#include <array>
#include <map>
#include <variant>

#include "domain/valuation/records.h"
#include "repo/boq/edit_log.h"
#include "repo/boq/patch.h"
#include "repo/boq/view.h"
#include "repo/common/checks.h"
#include "repo/project_write.h"
#include "util/clock.h"
#include "util/date.h"
#include "util/json_text.h"
#include "util/numbers.h"
#include "util/record.h"
#include "util/text.h"

namespace corvane {
namespace {

enum class Cell { Text, Number, NumberOrNone, Basis, Summary, Resource };
enum class Scale { Quantity, Money };

// The item columns a cell edit may write. Only these names ever reach the
// UPDATE text.
struct ColumnSpec {
  std::string_view key;
  std::string_view column;
  Cell cell;
  Scale scale = Scale::Quantity;
  bool trim = false;
  std::string_view label;  // of a number in its messages; a text's rule names it
};

// A text column's bound and words are its declared rule (item_cell_rule).
constexpr std::array<ColumnSpec, 13> kColumns = {{
    {"ref", "ref", Cell::Text, Scale::Quantity, true, ""},
    {"qty", "qty_s", Cell::Number, Scale::Quantity, false, "Quantity"},
    {"unit", "unit", Cell::Text, Scale::Quantity, true, ""},
    {"rate", "rate_s", Cell::Number, Scale::Quantity, false, "Rate"},
    {"basis", "basis", Cell::Basis, Scale::Quantity, true, ""},
    {"budget", "budget_c", Cell::NumberOrNone, Scale::Money, false, "Budget"},
    {"feePct", "fee_pct_s", Cell::NumberOrNone, Scale::Quantity, false, "Fee %"},
    {"section", "section", Cell::Text, Scale::Quantity, false, ""},
    {"remarks", "remarks", Cell::Text, Scale::Quantity, false, ""},
    {"description", "description", Cell::Text, Scale::Quantity, false, ""},
    {"activityCode", "activity_code", Cell::Text, Scale::Quantity, true, ""},
    {"isSummary", "is_summary", Cell::Summary, Scale::Quantity, false, ""},
    {"resourceId", "resource_id", Cell::Resource, Scale::Quantity, true, ""},
}};

using CellValue = std::variant<std::nullptr_t, int64_t, std::string>;

Result<int64_t> scaled_number(std::string_view text, const ColumnSpec& spec) {
  CVZ_TRY_ASSIGN(Decimal value, parse_number_input(text, spec.label));
  return spec.scale == Scale::Money ? scale_money_or_error(value, spec.label)
                                    : scale_quantity_or_error(value, spec.label);
}

Result<CellValue> column_value(Connection& conn, const ColumnSpec& spec, int32_t project_id, int32_t item_id,
                               const std::string& value) {
  switch (spec.cell) {
    case Cell::Text: {
      // Find and replace, workbook updates and adoptions write through here
      // too, with texts the command's own argument check never saw: each
      // column holds to its declared rule whichever road brings the text.
      const TextRule rule = item_cell_rule(spec.key);
      // A cell's bound counts the text as sent, blanks around it included.
      if (auto refused = text_refusal(value, rule, spec.key, true)) return std::move(*refused);
      return CellValue(spec.trim ? trim_ws_copy(value) : value);
    }
    case Cell::Number: {
      CVZ_TRY_ASSIGN(int64_t scaled, scaled_number(value, spec));
      return CellValue(scaled);
    }
    case Cell::NumberOrNone: {
      if (trim_ws(value).empty()) return CellValue(nullptr);
      CVZ_TRY_ASSIGN(int64_t scaled, scaled_number(value, spec));
      return CellValue(scaled);
    }
    case Cell::Basis: {
      std::string_view basis = trim_ws(value);
      if (basis.empty()) return CellValue(nullptr);
      if (!enum_from_text<ValuationBasis>(basis)) return CommandError::invalid("Unknown valuation basis.");
      return CellValue(std::string(basis));
    }
    case Cell::Summary: {
      if (value == "1" || value == "true") return CellValue(int64_t{1});
      CVZ_TRY_ASSIGN(int64_t children, count_live_children(conn, item_id));
      if (children > 0) return CommandError::invalid("This summary item has sub-items. Outdent or delete them first.");
      return CellValue(int64_t{0});
    }
    case Cell::Resource: {
      auto id = parse_int32_text(trim_ws(value));
      if (!id) return CellValue(nullptr);  // anything that is not an id clears the resource
      CVZ_TRY_ASSIGN(bool usable, resource_usable(conn, *id, project_id));
      if (!usable) return CommandError::not_found("Resource not found.");
      return CellValue(int64_t{*id});
    }
  }
  return CellValue(nullptr);
}

// The text cells of one write, held back until its other edits are made and
// then written a column at a time in one statement each, so the items' text
// search index takes thousands of cells in one go rather than one small
// update per cell. No check of another edit reads an item's text.
struct TextWrites {
  std::string at;  // the write's time, every edited item's updated_at
  // Per column of kColumns, item id to its new text; a later edit of the
  // same cell replaces an earlier one. Written in id order: the rows and the
  // text search's records are then met in their own order, which costs far
  // less than visiting them at random.
  std::array<std::map<int32_t, std::string>, kColumns.size()> cells;
};

Status update_column(Connection& conn, const ColumnSpec& spec, int32_t item_id, const CellValue& value,
                     const std::string& at) {
  auto st =
      conn.query("UPDATE boq_items SET " + std::string(spec.column) + " = ?2, updated_at = ?3 WHERE id = ?1", item_id);
  if (!st.ok()) return std::move(st).error();
  std::visit([&](const auto& v) { st->bind(2, v); }, value);
  st->bind(3, at);
  return st->run();
}

// An item's image after is made from its image before and the texts written
// through JSON (stored as they stand); any other write to its row has it read back.
Status write_texts(Connection& conn, EditBatch& batch, TextWrites& texts) {
  for (size_t k = 0; k < kColumns.size(); ++k) {
    auto& cells = texts.cells[k];
    if (cells.empty()) continue;
    const ColumnSpec& spec = kColumns[k];
    std::string rows = "[";
    for (auto& [item_id, text] : cells) {
      // Text JSON cannot carry byte for byte (not UTF-8, or holding a NUL) is written alone.
      if (text.find('\0') != std::string::npos || !is_valid_utf8(text)) {
        after_must_be_read(batch, item_id);
        CVZ_TRY_STATUS(update_column(conn, spec, item_id, CellValue(std::move(text)), texts.at));
        continue;
      }
      note_text_written(batch, item_id, spec.column, text);
      if (rows.size() > 1) rows.push_back(',');
      rows.push_back('[');
      rows.append(std::to_string(item_id));
      rows.push_back(',');
      record_detail::append_json_string(rows, text);
      rows.push_back(']');
    }
    cells.clear();
    if (rows.size() == 1) continue;
    rows.push_back(']');
    auto st = conn.query("UPDATE boq_items SET " + std::string(spec.column) +
                             " = json_extract(j.value, '$[1]'), updated_at = ?2 FROM json_each(?1) AS j "
                             "WHERE boq_items.id = json_extract(j.value, '$[0]')",
                         rows, texts.at);
    if (!st.ok()) return std::move(st).error();
    CVZ_TRY_STATUS(st->run());
  }
  return {};
}

Status edit_column(Connection& conn, EditBatch& batch, TextWrites& texts, int32_t project_id, const CellEdit& edit,
                   const std::string& value) {
  CVZ_TRY_STATUS(record_item_before(batch, conn, edit.item_id));
  const ColumnSpec* spec = nullptr;
  for (const auto& c : kColumns) {
    if (c.key == edit.field) spec = &c;
  }
  if (!spec) return CommandError::invalid("The field " + quoted_input(edit.field) + " cannot be edited here.");
  CVZ_TRY_ASSIGN(CellValue converted, column_value(conn, *spec, project_id, edit.item_id, value));
  if (spec->cell == Cell::Text) {
    texts.cells[static_cast<size_t>(spec - kColumns.data())].insert_or_assign(
        edit.item_id, std::get<std::string>(std::move(converted)));
    return {};
  }
  after_must_be_read(batch, edit.item_id);
  return update_column(conn, *spec, edit.item_id, converted, texts.at);
}

Status edit_code(Connection& conn, EditBatch& batch, const CellEdit& edit, std::string_view type_text,
                 const std::string& value) {
  auto type_id = parse_int32_text(type_text);
  if (!type_id) return CommandError::invalid("Unknown field.");
  CVZ_TRY_ASSIGN(Image before, side_table_snapshot(conn, "boq_item_codes", edit.item_id));
  record_change(batch, "boq_item_codes", edit.item_id, std::move(before));
  auto value_id = parse_int32_text(trim_ws(value));
  if (!value_id) {
    return conn.execute("DELETE FROM boq_item_codes WHERE item_id = ?1 AND type_id = ?2", edit.item_id, *type_id);
  }
  {
    auto st =
        conn.query("SELECT EXISTS(SELECT 1 FROM code_values WHERE id = ?1 AND type_id = ?2 AND deleted_at IS NULL)",
                   *value_id, *type_id);
    if (!st.ok()) return std::move(st).error();
    CVZ_TRY_STATUS(st->expect_row());
    if (!st->boolean(0)) return CommandError::not_found("Code value not found.");
  }
  return conn.execute(
      "INSERT INTO boq_item_codes (item_id, type_id, value_id) VALUES (?1, ?2, ?3) "
      "ON CONFLICT (item_id, type_id) DO UPDATE SET value_id = excluded.value_id",
      edit.item_id, *type_id, *value_id);
}

// The options of a list field; options that do not read as a list of texts
// count as none, so every value is refused.
std::vector<std::string> list_options(std::string_view options) {
  auto parsed = parse_json(options, false);
  std::vector<std::string> out;
  if (parsed.is_discarded() || !parsed.is_array()) return out;
  for (const auto& o : parsed) {
    if (!o.is_string()) return {};
    out.push_back(o.get<std::string>());
  }
  return out;
}

Status check_udf_value(std::string_view type, std::string_view options, const std::string& value) {
  if (type == "date") {
    if (!Date::parse_iso(value)) return CommandError::invalid("Dates are YYYY-MM-DD.");
  } else if (type == "list") {
    for (const auto& o : list_options(options)) {
      if (o == value) return {};
    }
    return CommandError::invalid("Choose a value from the list.");
  } else if (type == "number") {
    CVZ_TRY_STATUS(parse_number_input(value, "Value"));
  }
  return {};
}

Status edit_udf(Connection& conn, EditBatch& batch, int32_t project_id, const CellEdit& edit, std::string_view udf_text,
                const std::string& value) {
  auto udf_id = parse_int32_text(udf_text);
  if (!udf_id) return CommandError::invalid("Unknown field.");
  std::string type;
  std::string options;
  {
    auto st = conn.query(
        "SELECT type, options FROM udfs WHERE id = ?1 AND deleted_at IS NULL AND (project_id IS NULL OR project_id = "
        "?2)",
        *udf_id, project_id);
    if (!st.ok()) return std::move(st).error();
    CVZ_TRY_ASSIGN(bool row, st->step());
    if (!row) return CommandError::not_found("User-defined field not found.");
    type = st->text(0);
    options = st->text(1);
  }
  // Numbers and dates are checked but stored as typed, trimmed.
  const std::string stored = trim_ws_copy(value);
  if (!stored.empty()) CVZ_TRY_STATUS(check_udf_value(type, options, stored));
  CVZ_TRY_ASSIGN(Image before, side_table_snapshot(conn, "udf_values", edit.item_id));
  record_change(batch, "udf_values", edit.item_id, std::move(before));
  if (stored.empty()) {
    return conn.execute("DELETE FROM udf_values WHERE udf_id = ?1 AND item_id = ?2", *udf_id, edit.item_id);
  }
  return conn.execute(
      "INSERT INTO udf_values (udf_id, item_id, value) VALUES (?1, ?2, ?3) "
      "ON CONFLICT (udf_id, item_id) DO UPDATE SET value = excluded.value",
      *udf_id, edit.item_id, stored);
}

Status apply_one(Connection& conn, EditBatch& batch, TextWrites& texts, int32_t project_id, const CellEdit& edit) {
  const std::string value = edit.value.value_or(std::string());
  const std::string_view field = edit.field;
  if (field.starts_with("udf:")) return edit_udf(conn, batch, project_id, edit, field.substr(4), value);
  if (field.starts_with("code:")) return edit_code(conn, batch, edit, field.substr(5), value);
  return edit_column(conn, batch, texts, project_id, edit, value);
}

}  // namespace

Status write_cell_edits(Connection& conn, EditBatch& batch, int32_t project_id, const std::vector<CellEdit>& edits) {
  std::vector<int32_t> ids;
  ids.reserve(edits.size());
  for (const auto& e : edits) ids.push_back(e.item_id);
  // Every item's state before is read at once: an edit changes only its own item's row.
  CVZ_TRY_STATUS(prefetch_items_before(batch, conn, ids));
  // Each edit but a text cell is written at once, so a later edit sees the earlier ones.
  TextWrites texts;
  texts.at = now_timestamp();
  for (const auto& edit : edits) CVZ_TRY_STATUS(apply_one(conn, batch, texts, project_id, edit));
  return write_texts(conn, batch, texts);
}

namespace {

struct CellsWritten {
  int32_t version = 0;
  ItemsWrite write;
};

// The edits written and committed; none for an empty list.
Result<std::optional<CellsWritten>> write_cells(Connection& conn, const Session& session, int32_t project_id,
                                                int32_t expected_version, const std::vector<CellEdit>& edits) {
  CVZ_TRY_STATUS(require_module_access(conn, session, WindowKey::Boq, Access::Write, true, project_id));
  if (edits.empty()) return std::optional<CellsWritten>();
  CellsWritten out;
  out.write.changed.reserve(edits.size());
  for (const auto& e : edits) out.write.changed.push_back(e.item_id);
  CVZ_TRY_STATUS(require_items_in_project(conn, project_id, out.write.changed));
  CVZ_TRY_ASSIGN(out.write.before, read_project_stamp(conn, project_id));

  CVZ_TRY_ASSIGN(out.version, with_project_write(conn, project_id, expected_version, [&](ProjectWrite&) -> Status {
                   EditBatch batch = start_edit_batch(edits.size() == 1 ? "edit" : "edit_many");
                   CVZ_TRY_STATUS(write_cell_edits(conn, batch, project_id, edits));
                   CVZ_TRY_STATUS(write_edit_batch(conn, session, project_id, std::move(batch)));
                   CVZ_TRY_ASSIGN(out.write.after, read_project_stamp(conn, project_id));
                   return {};
                 }));
  return std::optional<CellsWritten>(std::move(out));
}

}  // namespace

Result<std::optional<int32_t>> apply_cell_edits(Connection& conn, const Session& session, int32_t project_id,
                                                int32_t expected_version, const std::vector<CellEdit>& edits) {
  CVZ_TRY_ASSIGN(const std::optional<CellsWritten> written,
                 write_cells(conn, session, project_id, expected_version, edits));
  if (!written) return std::optional<int32_t>();
  follow_items_write(conn, project_id, written->write);
  return std::optional<int32_t>(written->version);
}

Result<BoqView> apply_cell_edits_and_reload(Connection& conn, const Session& session, int32_t project_id,
                                            int32_t expected_version, const std::vector<CellEdit>& edits) {
  CVZ_TRY_ASSIGN(const std::optional<CellsWritten> written,
                 write_cells(conn, session, project_id, expected_version, edits));
  // The view values every item afresh and keeps those figures, so the kept
  // ones are not brought forward first.
  return build_boq_view(conn, session.user_id, project_id,
                        written ? std::optional<int32_t>(written->version) : std::nullopt);
}

Result<BoqPatch> edit_boq_cells(Connection& conn, const Session& session, int32_t project_id, int32_t expected_version,
                                const std::vector<CellEdit>& edits) {
  CVZ_TRY_ASSIGN(const std::optional<CellsWritten> written,
                 write_cells(conn, session, project_id, expected_version, edits));
  if (!written) return build_boq_patch(conn, session.user_id, project_id, {}, false, std::nullopt);
  return patch_after_items_write(conn, session.user_id, project_id, written->write, written->write.changed, false,
                                 written->version);
}

Result<int64_t> count_live_children(Connection& conn, int32_t item_id) {
  auto st = conn.query("SELECT COUNT(*) FROM boq_items WHERE parent_id = ?1 AND deleted_at IS NULL", item_id);
  if (!st.ok()) return std::move(st).error();
  CVZ_TRY_STATUS(st->expect_row());
  return st->int64(0);
}

Result<bool> resource_usable(Connection& conn, int32_t resource_id, int32_t project_id) {
  auto st = conn.query(
      "SELECT EXISTS(SELECT 1 FROM resources WHERE id = ?1 AND deleted_at IS NULL "
      "AND (project_id IS NULL OR project_id = ?2))",
      resource_id, project_id);
  if (!st.ok()) return std::move(st).error();
  CVZ_TRY_STATUS(st->expect_row());
  return st->boolean(0);
}

}  // namespace corvane
