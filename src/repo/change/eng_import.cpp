/*
 * Reads a fee schedule out of loosely laid out sheet rows and stores it as the project's stages.
 * read_fee_schedule works on the rows alone: it finds the header, then folds the rows below into
 * one entry per stage name. import_fee_schedule calls it before opening the write, so a sheet that
 * is refused changes nothing. Inside the write the old stages are retired first and the new ones
 * inserted after, with a share worked out from the amount where the schedule gives none.
 */
#include "repo/change/eng_import.h"

#include <algorithm>
#include <optional>
#include <string_view>
#include <unordered_map>
#include <utility>

#include "export/workbook_rows.h"
#include "import/unread_cells.h"
#include "repo/change/eng_view.h"
#include "repo/change/item_claims.h"
#include "repo/common/soft_delete.h"
#include "repo/project_write.h"
#include "util/clock.h"
#include "util/numbers.h"
#include "util/text.h"
#include "util/ulid.h"

namespace corvane {
namespace {

// Counts entries of the row list from its start, so a header is looked for at indexes 0 to 29.
constexpr uint32_t kHeaderSearchRows = 30;

bool starts_with_any(const std::string& lowered, std::initializer_list<std::string_view> prefixes) {
  if (lowered.empty()) return false;
  for (auto p : prefixes) {
    if (lowered.starts_with(p)) return true;
  }
  return false;
}

// Where the header stands and which columns it names. header_row is an index into the row list,
// not a spreadsheet row number. Only the stage column is required; a column that was not found
// stays absent and its cells read as empty.
struct Columns {
  uint32_t header_row = 0;
  uint32_t stage = 0;
  std::optional<uint32_t> deliverable, share, amount;
};

// The first row with a cell beginning with "stage" or "phase" is the header, even if it names no
// other column. A header of Phase, Description, Weight %, Fee fills all four columns; where two
// cells fit the same column, the earlier one wins.
std::optional<Columns> find_header(const SheetRows& rows) {
  const std::initializer_list<std::string_view> stage = {"stage", "phase"};
  for (uint32_t r = 0; r < rows.size() && r < kHeaderSearchRows; ++r) {
    std::vector<std::pair<uint32_t, std::string>> lowered;
    for (const auto& cell : rows[r].cells) lowered.emplace_back(cell.col, to_lower_full(cell.text));
    std::optional<Columns> found;
    for (const auto& [c, text] : lowered) {
      if (starts_with_any(text, stage)) {
        found = Columns{r, c, std::nullopt, std::nullopt, std::nullopt};
        break;
      }
    }
    if (!found) continue;
    for (const auto& [c, text] : lowered) {
      if (!found->deliverable && starts_with_any(text, {"deliverable", "description", "document"}))
        found->deliverable = c;
      if (!found->share && starts_with_any(text, {"share", "weight", "%"})) found->share = c;
      if (!found->amount && starts_with_any(text, {"amount", "fee", "value"})) found->amount = c;
    }
    return found;
  }
  return std::nullopt;
}

// A figure that does not read counts as 0: a schedule's notes never stop it.
Decimal figure_or_zero(std::string text, std::string_view label) {
  auto d = parse_number_input(text, label);
  return d.ok() ? *d : Decimal();
}

// Shares are percentages, not fractions: "25%" and "25" both give 25.
Decimal share_value(const std::string& cell) {
  std::string text = cell;  // thousands separators are read by the number parser
  while (!text.empty() && text.back() == '%') text.pop_back();
  return figure_or_zero(std::move(text), "Share");
}

// The empty string is static because a reference to it is returned and must outlive the call.
const std::string& cell_at(const SheetRow& row, std::optional<uint32_t> col) {
  static const std::string empty;
  return col ? row.at(*col) : empty;
}

// Claimed stages keep their item and deliverables at share 0; the others go.
Status retire_stages(Connection& conn, int32_t project_id, const std::string& now) {
  std::vector<std::pair<int32_t, std::optional<int32_t>>> stages;
  {
    CVZ_TRY_ASSIGN(Statement st, conn.query("SELECT id, boq_item_id FROM eng_stages "
                                            "WHERE project_id = ?1 AND deleted_at IS NULL",
                                            project_id));
    while (true) {
      CVZ_TRY_ASSIGN(const bool row, st.step());
      if (!row) break;
      CVZ_TRY_ASSIGN(const std::optional<int32_t> item, st.checked_opt_int32(1));
      stages.emplace_back(st.int32(0), item);
    }
  }
  // A stage that was never given an item cannot have been claimed, so it goes without a look-up.
  for (const auto& [id, item] : stages) {
    bool claimed = false;
    if (item) {
      CVZ_TRY_ASSIGN(claimed, item_claimed_in_application(conn, *item));
    }
    if (claimed) {
      // The amount is cleared along with the share; a kept amount would otherwise still price the
      // stage.
      CVZ_TRY_STATUS(conn.execute("UPDATE eng_stages SET share_pct_s = 0, amount_c = NULL WHERE id = ?1", id));
    } else {
      CVZ_TRY_STATUS(mark_deleted(conn, DeletedTable::EngStages, id, now));
    }
  }
  return {};
}

// The stage is inserted without a BoQ item, which the next build of the bill gives it. An absent
// amount_c is stored as NULL and leaves the pricing to the share. Deliverables are numbered from 0
// in schedule order.
Status insert_stage(Connection& conn, int32_t project_id, const FeeScheduleStage& entry, const Decimal& share,
                    std::optional<int64_t> amount_c, int64_t sort, const std::string& now) {
  CVZ_TRY_ASSIGN(const int64_t share_s, scale_quantity_or_error(share, "Share"));
  CVZ_TRY_STATUS(conn.execute(
      "INSERT INTO eng_stages (uuid, project_id, name, share_pct_s, amount_c, sort, created_at, updated_at) "
      "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?7)",
      new_ulid(), project_id, entry.name, share_s, amount_c, sort, now));
  const auto stage_id = static_cast<int32_t>(conn.last_insert_rowid());
  int64_t position = 0;
  for (const auto& d : entry.deliverables) {
    CVZ_TRY_ASSIGN(const int64_t weight_s, scale_quantity_or_error(d.weight, "Weight"));
    CVZ_TRY_STATUS(
        conn.execute("INSERT INTO eng_deliverables (uuid, stage_id, name, weight_s, sort, created_at, updated_at) "
                     "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?6)",
                     new_ulid(), stage_id, d.name, weight_s, position++, now));
  }
  return {};
}

// Whether the stages priced by their amounts keep them as the schedule
// gives them: a share rounded to four places, times the fee, can miss an
// amount by cents. Only when the amounts add up to the fee, or become it,
// and each is whole cents, so the kept amounts total the fee exactly.
bool keeps_amounts(const std::vector<FeeScheduleStage>& schedule, const Decimal& fee, const Decimal& total) {
  // For a fee of 100000 split as 33333.33, 33333.33 and 33333.34, each share rounds to 33.3333 and
  // would give 33333.30, so the amounts are worth keeping. A total of 99999.99 against that fee
  // fails here.
  if (fee > Decimal(0) ? total != fee : !(fee.is_zero() && total > Decimal(0))) return false;
  return std::all_of(schedule.begin(), schedule.end(),
                     [](const FeeScheduleStage& e) { return e.amount == e.amount.round_half_away(2); });
}

}  // namespace

// A stage name carries down to the rows below it that leave the cell empty. "Design, Drawings, 60,
// 5000" followed by "(empty), Report, 40, 3000" gives one stage Design with an amount of 8000,
// deliverables weighted 60 and 40, and a share of 0, which the import then derives from the
// amount.
Result<std::vector<FeeScheduleStage>> read_fee_schedule(const SheetTable& table) {
  const SheetRows& rows = table.rows;
  const std::optional<Columns> cols = find_header(rows);
  if (!cols) return CommandError::invalid("No header row with Stage / Phase found.");

  std::vector<FeeScheduleStage> stages;
  std::unordered_map<std::string, size_t> by_name;
  std::optional<std::string> current;
  // A stage without its name, share or amount would be stored as another
  // stage or at 0: such cells refuse the schedule, all named at once.
  UnreadCells unread;
  for (uint32_t r = cols->header_row + 1; r < rows.size(); ++r) {
    const auto& row = rows[r];
    const bool stage_unread = unread.check(table.sheet, row, cols->stage);
    if (!row.at(cols->stage).empty()) current = row.at(cols->stage);
    if (!current && !stage_unread) continue;
    // A total closes the schedule above it until a row names a stage again.
    if (!stage_unread && to_lower_full(*current).starts_with("total")) continue;
    for (const std::optional<uint32_t> col : {cols->deliverable, cols->share, cols->amount}) {
      if (col) unread.check(table.sheet, row, *col);
    }
    // Once one cell is unread nothing more is gathered and the remaining rows are only checked.
    // This also protects the use of current below, which may still be unset when the stage cell
    // itself was unread.
    if (!unread.empty()) continue;
    const Decimal share = share_value(cell_at(row, cols->share));
    const Decimal amount = figure_or_zero(cell_at(row, cols->amount), "Amount");
    // A name that comes back further down adds to its first entry. Names must match exactly, so
    // "Tender" and "tender" are two stages.
    auto [it, added] = by_name.try_emplace(*current, stages.size());
    if (added) stages.push_back(FeeScheduleStage{*current, Decimal(), Decimal(), {}});
    FeeScheduleStage& stage = stages[it->second];
    const std::string& deliverable = cell_at(row, cols->deliverable);
    if (cols->deliverable && !deliverable.empty()) {
      // On a deliverable's row the share is its weight within the stage and is not added to the
      // stage's share. A weight of 0 or none becomes 1, so the deliverable still counts.
      stage.deliverables.push_back({deliverable, share.is_zero() ? Decimal(1) : share});
    } else {
      stage.share += share;
    }
    stage.amount += amount;
  }
  // Checked before the empty list, since unread cells can be the very reason that no stage was
  // gathered.
  if (auto refused = unread.refusal()) return *refused;
  if (stages.empty()) return CommandError::invalid("No stages were found below the header.");
  return stages;
}

Result<int32_t> import_fee_schedule(Connection& conn, const Session& s, int32_t project_id, int32_t version,
                                    const std::string& path) {
  CVZ_TRY_STATUS(require_module_access(conn, s, WindowKey::EngineeringBill, Access::Write, true, project_id));
  CVZ_TRY_ASSIGN(const SheetTable table, read_first_sheet_rows(path));
  CVZ_TRY_ASSIGN(const std::vector<FeeScheduleStage> schedule, read_fee_schedule(table));
  CVZ_TRY_ASSIGN(const EngSettings settings, load_eng_settings(conn, project_id));
  Decimal total;
  for (const auto& stage : schedule) total += stage.amount;

  return with_project_write(conn, project_id, version, [&](ProjectWrite& w) -> Result<int32_t> {
    const std::string now = now_timestamp();
    // Has to run before the inserts: the new stages are live and unclaimed, so afterwards they
    // would be deleted too.
    CVZ_TRY_STATUS(retire_stages(conn, project_id, now));
    // Without a fee the schedule's own total is the 100 % that the shares are measured against.
    const Decimal basis = settings.fee > Decimal(0) ? settings.fee : total;
    if (settings.fee.is_zero() && total > Decimal(0)) {
      CVZ_TRY_ASSIGN(const int64_t fee_c, scale_money_or_error(total, "Fee"));
      CVZ_TRY_STATUS(conn.execute("UPDATE eng_settings SET fee_c = ?2 WHERE project_id = ?1", project_id, fee_c));
    }
    const bool keep = keeps_amounts(schedule, settings.fee, total);
    // Each import numbers its stages from 100 up, above the positions 0 to 5 that the stage
    // template uses.
    int64_t sort = 100;
    for (const auto& entry : schedule) {
      Decimal share = entry.share;
      std::optional<int64_t> amount_c;
      if (share.is_zero()) {
        // An amount of 10000 on a basis of 30000 gives 33.3333. With no positive basis the share
        // stays 0, which also avoids a division by zero.
        share = basis > Decimal(0) ? (entry.amount / basis * Decimal(100)).round_half_away(4) : Decimal();
        if (keep) {
          CVZ_TRY_ASSIGN(amount_c, scale_money_or_error(entry.amount, "Amount"));
        }
      }
      CVZ_TRY_STATUS(insert_stage(conn, project_id, entry, share, amount_c, sort++, now));
    }
    CVZ_TRY_STATUS(conn.execute("INSERT INTO eng_references (project_id, file, imported_at) VALUES (?1, ?2, ?3)",
                                project_id, path, now));
    const auto n = static_cast<int32_t>(schedule.size());
    CVZ_TRY_STATUS(
        w.audit(s, "eng_bill", std::nullopt, "import_fee_schedule", std::nullopt, nlohmann::json{{"stages", n}}));
    return n;
  });
}

}  // namespace corvane
