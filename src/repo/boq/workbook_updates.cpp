// The comparison of an edited workbook with the stored items sees through
// what the export itself did to the values: texts lost their control
// characters and, read back, their outer blanks; a remark gained the link it shows;
// a number went through a double and the file's 16 digits. A cell that
// still holds what the export wrote is no edit, so exporting and bringing
// the copy straight back changes nothing.
#include "repo/boq/workbook_updates.h"

#include <charconv>
#include <unordered_map>
#include <utility>

#include "export/xlsx.h"
#include "import/boq_excel.h"
#include "import/unread_cells.h"
#include "import/workbook_backends.h"
#include "import/workbook_reader.h"
#include "repo/boq/edits.h"
#include "repo/boq/view.h"
#include "repo/common/rows.h"
#include "util/clock.h"
#include "util/numbers.h"
#include "util/text.h"

namespace corvane {
namespace {

constexpr std::string_view kNoKeysMessage =
    "This workbook has no Corvane item keys. Use BoQ → More → Export → \"Export to Excel for editing\" first.";

// ---- what a cell written by the export reads back as ----

// The text as the writer stored it (a literal "_xHHHH_" escaped) and a
// reader unescapes it.
std::string text_as_read(std::string_view stored) { return trim_ws_copy(unescape_ooxml_text(clean_cell_text(stored))); }

// The writer stores the decimal as a double printed with 16 significant
// digits; the reader parses that and gives it the usual number text.
std::string number_as_read(std::string_view stored) {
  const std::string plain = parse_decimal_or_zero(stored).to_string();
  double written = 0;
  if (std::from_chars(plain.data(), plain.data() + plain.size(), written).ec != std::errc()) written = 0;
  char buf[64];
  auto printed = std::to_chars(buf, buf + sizeof buf, written, std::chars_format::general, 16);
  double read = 0;
  if (printed.ec != std::errc() || std::from_chars(buf, printed.ptr, read).ec != std::errc()) read = written;
  return cell_to_text(CellValue::of_number(read));
}

// A link as the file carries it: the writer keeps a "#" part apart and
// percent-escapes some characters, so links are compared without the one
// and with every escape decoded.
std::string link_for_comparison(std::string_view link) {
  link = link.substr(0, link.find('#'));
  auto hex = [](char c) -> int {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
  };
  std::string out;
  for (size_t i = 0; i < link.size(); ++i) {
    if (link[i] == '%' && i + 2 < link.size() && hex(link[i + 1]) >= 0 && hex(link[i + 2]) >= 0) {
      out.push_back(static_cast<char>(hex(link[i + 1]) * 16 + hex(link[i + 2])));
      i += 2;
    } else {
      out.push_back(link[i]);
    }
  }
  return out;
}

// ---- reading the workbook ----

std::optional<std::string> cell_text(const CellRange& values, uint32_t row, std::optional<uint32_t> col) {
  if (!col) return std::nullopt;
  return cell_to_text(values.at(row, *col));
}

// The keyed rows of one sheet. Each cell a row is taken from must hold what
// it shows: one saved without its result would make an edit of its stand-in,
// a quantity of 0 or an empty description; such cells go to `unread`.
void read_sheet_rows(std::string_view sheet, const SheetData& data, const BoqHeader& header, UnreadCells& unread,
                     std::vector<UpdateRow>& out) {
  const CellRange& values = data.values;
  const uint32_t key_col = *header.column(BoqRole::Key);
  auto unread_at = [&](uint32_t r, std::optional<uint32_t> col) {
    return col && unread.check(sheet, data, {values.first_row() + r, values.first_col() + *col});
  };
  const uint32_t height = rows_to_read(data);
  for (uint32_t r = header.row + 1; r < height; ++r) {
    std::string key = cell_to_text(values.at(r, key_col));
    const bool key_unread = unread_at(r, key_col);
    if (key.empty() && !key_unread) continue;
    for (BoqRole role :
         {BoqRole::Ref, BoqRole::Description, BoqRole::Unit, BoqRole::Qty, BoqRole::Rate, BoqRole::Remarks}) {
      unread_at(r, header.column(role));
    }
    if (!unread.empty()) continue;
    UpdateRow row;
    row.sheet = std::string(sheet);
    row.row = values.first_row() + r + 1;
    row.key = std::move(key);
    row.ref = cell_text(values, r, header.column(BoqRole::Ref));
    row.description = cell_text(values, r, header.column(BoqRole::Description));
    row.unit = cell_text(values, r, header.column(BoqRole::Unit));
    if (auto qty = cell_text(values, r, header.column(BoqRole::Qty))) row.qty = std::move(*qty);
    if (auto rate = cell_text(values, r, header.column(BoqRole::Rate))) row.rate = std::move(*rate);
    if (auto remarks_col = header.column(BoqRole::Remarks)) {
      std::string remarks = cell_to_text(values.at(r, *remarks_col));
      const CellPosition at{values.first_row() + r, values.first_col() + *remarks_col};
      if (auto link = data.links.find(at); link != data.links.end())
        remarks = merge_cell_link_text(remarks, link->second);
      row.remarks = std::move(remarks);
    }
    out.push_back(std::move(row));
  }
}

// ---- comparing ----

bool ref_unchanged(std::string_view cell, const std::string& stored) {
  const std::string_view trimmed = trim_ws(cell);
  return trimmed == stored || trimmed == text_as_read(stored);
}

bool text_unchanged(const std::string& cell, const std::string& stored) {
  return cell == stored || cell == text_as_read(stored);
}

// The export shows the whole remark and links it to the remark's first link
// word; read back, that is the shown text, or the text and the link joined.
bool remarks_unchanged(const std::string& cell, const std::string& stored) {
  if (text_unchanged(cell, stored)) return true;
  auto target = remark_link_target(stored);
  if (!target) return false;
  const std::string joined = text_as_read(stored) + " — ";
  if (cell.size() <= joined.size() || cell.compare(0, joined.size(), joined) != 0) return false;
  return link_for_comparison(std::string_view(cell).substr(joined.size())) == link_for_comparison(*target);
}

bool number_unchanged(const std::string& cell, const std::string& stored) {
  return numbers_equal(cell, stored) || numbers_equal(cell, number_as_read(stored));
}

void compare_row(const UpdateRow& row, const ItemRow& item, std::vector<CellEdit>& edits) {
  auto differs = [&](const std::optional<std::string>& cell, const char* field, auto unchanged,
                     const std::string& stored) {
    if (cell && !unchanged(*cell, stored)) edits.push_back(CellEdit{item.id, field, *cell});
  };
  differs(row.ref, "ref", ref_unchanged, item.reference);
  differs(row.description, "description", text_unchanged, item.description);
  differs(row.unit, "unit", ref_unchanged, item.unit);
  differs(row.remarks, "remarks", remarks_unchanged, item.remarks);
  if (!item.is_summary) {
    differs(row.qty, "qty", number_unchanged, item.qty);
    differs(row.rate, "rate", number_unchanged, item.rate);
  }
}

}  // namespace

bool numbers_equal(std::string_view workbook, std::string_view stored) {
  auto a = parse_number_input(workbook, "");
  auto b = parse_number_input(stored, "");
  if (a.ok() && b.ok()) return a.value() == b.value();
  return workbook == stored;
}

Result<ItemKeys> load_item_keys(Connection& conn, const Session& session, int32_t project_id) {
  CVZ_TRY_STATUS(require_module_access(conn, session, WindowKey::Boq, Access::Read, true, project_id));
  auto st = conn.query("SELECT id, uuid FROM boq_items WHERE project_id = ?1 AND deleted_at IS NULL", project_id);
  if (!st.ok()) return std::move(st).error();
  ItemKeys keys;
  CVZ_TRY_STATUS(for_each_row(*st, [&] { keys.emplace(st->int32(0), st->text(1)); }));
  return keys;
}

Status export_boq_excel(Connection& conn, const Session& session, int32_t project_id, const std::filesystem::path& path,
                        bool for_editing) {
  CVZ_TRY_STATUS(require_module_access(conn, session, WindowKey::Boq, Access::Read, true, project_id));
  CVZ_TRY_ASSIGN(BoqView view, build_boq_view(conn, session.user_id, project_id));
  auto st = conn.query("SELECT code, name FROM projects WHERE id = ?1", project_id);
  if (!st.ok()) return std::move(st).error();
  CVZ_TRY_STATUS(st->expect_row());
  const std::string title = st->text(0) + " — " + st->text(1);
  std::optional<ItemKeys> keys;
  if (for_editing) {
    CVZ_TRY_ASSIGN(keys, load_item_keys(conn, session, project_id));
  }
  CVZ_TRY_STATUS(write_boq_workbook(view, title, path, keys ? &*keys : nullptr));
  // The workbook is written; a failure to record it must not report the
  // export as failed.
  (void)conn.execute("INSERT INTO exports (user_id, type, file, created_at) VALUES (?1, ?2, ?3, ?4)", session.user_id,
                     std::string(for_editing ? "boq-editing" : "boq"), path.string(), now_timestamp());
  return {};
}

Result<std::vector<UpdateRow>> read_boq_update_rows(const std::filesystem::path& path) {
  auto opened = WorkbookReader::open(path);
  if (!opened.ok()) return CommandError::invalid("Cannot read the workbook: " + opened.error().message);
  WorkbookReader reader = std::move(opened).value();
  std::vector<UpdateRow> rows;
  ImportBudget& budget = reader.budget();
  const std::vector<std::string>& names = reader.sheet_names();
  std::vector<std::string> hidden;
  UnreadCells unread;
  for (size_t s = 0; s < names.size(); ++s) {
    // A hidden sheet is a superseded copy or workings, not the BoQ: its
    // quantities are no edits.
    if (reader.sheet_hidden(s)) {
      hidden.push_back(names[s]);
      continue;
    }
    auto sheet = reader.read_sheet(s);
    // Past the budget every sheet after is refused too, and a sheet that
    // cannot be read may hold edits: the edits of the other sheets must not
    // go in alone.
    if (!sheet.ok() && budget.exceeded()) return budget.refusal();
    if (!sheet.ok()) {
      return CommandError::invalid("The sheet " + quoted_sheet(names[s]) + " cannot be read (" + sheet.error().message +
                                   "); open the workbook in a spreadsheet program, save it again and import it again.");
    }
    const CellRange& values = sheet->values;
    auto header = find_boq_header_row(values);
    if (!header || !header->column(BoqRole::Key)) continue;
    const size_t before = rows.size();
    read_sheet_rows(names[s], *sheet, *header, unread, rows);
    for (size_t i = before; i < rows.size(); ++i) {
      const UpdateRow& row = rows[i];
      uint64_t bytes = sizeof row + held_text_bytes(row.key);
      for (const auto* text : {&row.ref, &row.description, &row.unit, &row.qty, &row.rate, &row.remarks})
        bytes += *text ? held_text_bytes(**text) : 0;
      if (!budget.add_row(bytes)) return budget.refusal();
    }
  }
  if (auto refused = unread.refusal()) return *refused;
  if (rows.empty()) return CommandError::invalid(std::string(kNoKeysMessage) + hidden_sheets_left_out(hidden));
  return rows;
}

namespace {

// The cell edits the rows would make to the items as they stand, and how many
// rows have a key that matches no item.
struct UpdatePlan {
  std::vector<CellEdit> edits;
  std::vector<UpdateFinding> findings;
  int32_t unknown_keys = 0;
};

Result<UpdatePlan> plan_boq_updates(Connection& conn, const Session& session, int32_t project_id,
                                    const std::vector<UpdateRow>& rows) {
  CVZ_TRY_ASSIGN(ItemKeys keys, load_item_keys(conn, session, project_id));
  std::unordered_map<std::string, int32_t> item_of_key;
  item_of_key.reserve(keys.size());
  for (auto& [id, key] : keys) item_of_key.emplace(std::move(key), id);

  CVZ_TRY_ASSIGN(BoqView before, build_boq_view(conn, session.user_id, project_id));
  std::unordered_map<int32_t, const ItemRow*> items;
  items.reserve(before.items.size());
  for (const ItemRow& item : before.items) items.emplace(item.id, &item);

  UpdatePlan plan;
  for (const UpdateRow& row : rows) {
    auto id = item_of_key.find(row.key);
    // A live item of a deleted bill is not in the view: it cannot be edited
    // from the workbook, so its key counts as unknown.
    auto item = id == item_of_key.end() ? items.end() : items.find(id->second);
    if (item == items.end()) {
      ++plan.unknown_keys;
      continue;
    }
    const size_t first = plan.edits.size();
    compare_row(row, *item->second, plan.edits);
    // A text breaking its column's rule is found beside its row, before the
    // engine would refuse it without saying where it stands; none of the
    // row's cells is planned.
    for (size_t e = first; e < plan.edits.size(); ++e) {
      const CellEdit& edit = plan.edits[e];
      if (auto refused = text_refusal(edit.value.value_or(std::string()), item_cell_rule(edit.field), edit.field)) {
        plan.findings.push_back({row.sheet, static_cast<int32_t>(row.row), std::move(refused->message)});
        plan.edits.resize(first);
        break;
      }
    }
  }
  return plan;
}

// The refusal of an update with a row the engine would refuse: the first
// such row, named.
CommandError row_refusal(const UpdateFinding& f) {
  return CommandError::invalid("Row " + std::to_string(f.row) + " of the sheet " + quoted_sheet(f.sheet) + ": " +
                               f.text);
}

}  // namespace

Result<UpdateSummary> apply_boq_updates(Connection& conn, const Session& session, int32_t project_id,
                                        int32_t expected_version, const std::vector<UpdateRow>& rows) {
  CVZ_TRY_ASSIGN(UpdatePlan plan, plan_boq_updates(conn, session, project_id, rows));
  if (!plan.findings.empty()) return row_refusal(plan.findings.front());
  std::optional<int32_t> written;
  if (!plan.edits.empty()) {
    CVZ_TRY_ASSIGN(written, apply_cell_edits(conn, session, project_id, expected_version, plan.edits));
  }
  UpdateSummary outcome;
  outcome.unknown_keys = plan.unknown_keys;
  outcome.changed_cells = static_cast<int32_t>(plan.edits.size());
  CVZ_TRY_ASSIGN(outcome.view, build_boq_view(conn, session.user_id, project_id, written));
  return outcome;
}

Result<UpdatePreview> preview_boq_updates(Connection& conn, const Session& session, int32_t project_id,
                                          const std::filesystem::path& path) {
  CVZ_TRY_ASSIGN(std::vector<UpdateRow> rows, read_boq_update_rows(path));
  CVZ_TRY_ASSIGN(UpdatePlan plan, plan_boq_updates(conn, session, project_id, rows));
  return UpdatePreview{std::move(plan.edits), std::move(plan.findings)};
}

Result<UpdateSummary> import_boq_updates(Connection& conn, const Session& session, int32_t project_id,
                                         int32_t expected_version, const std::filesystem::path& path) {
  CVZ_TRY_ASSIGN(std::vector<UpdateRow> rows, read_boq_update_rows(path));
  return apply_boq_updates(conn, session, project_id, expected_version, rows);
}

}  // namespace corvane
