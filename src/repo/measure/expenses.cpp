#include "repo/measure/expenses.h"

#include <algorithm>

#include <nlohmann/json.hpp>

#include "repo/common/checks.h"
#include "repo/common/rows.h"
#include "repo/common/soft_delete.h"
#include "repo/project_write.h"
#include "util/clock.h"
#include "util/error.h"
#include "util/numbers.h"
#include "util/text.h"
#include "util/ulid.h"

namespace corvane {
namespace {

// Budget and remaining: blank means no amount at all, not zero.
Result<std::optional<int64_t>> optional_cents(const std::optional<std::string>& text, std::string_view label) {
  if (!text || trim_ws(*text).empty()) return std::optional<int64_t>();
  CVZ_TRY_ASSIGN(const Decimal value, parse_number_input(*text, label));
  CVZ_TRY_ASSIGN(const int64_t cents, scale_money_or_error(value, label));
  return std::optional<int64_t>(cents);
}

std::optional<std::string> optional_money(const Statement& st, int col) {
  if (st.is_null(col)) return std::nullopt;
  return format_cents(st.int64(col));
}

}  // namespace

Result<std::vector<CostCategory>> list_cost_categories(Connection& conn, int32_t project_id) {
  CVZ_TRY_ASSIGN(Statement st, conn.query("SELECT key, name FROM cost_categories WHERE project_id IS NULL OR "
                                          "project_id = ?1 ORDER BY sort, name",
                                          project_id));
  std::vector<CostCategory> out;
  CVZ_TRY_STATUS(for_each_row(st, [&] { out.push_back({st.text(0), st.text(1)}); }));
  return out;
}

Result<std::vector<ExpenseRow>> load_expenses(Connection& conn, const Session& s, int32_t project_id) {
  CVZ_TRY_STATUS(require_module_access(conn, s, WindowKey::Expenses, Access::Read, true, project_id));
  // An administrator passes membership of any id: a project that is not there is said so.
  CVZ_TRY_STATUS(check_project_exists(conn, project_id));
  CVZ_TRY_ASSIGN(Statement st,
                 conn.query("SELECT id, item_id, cost_category, description, vendor, doc_ref, date, budget_c, "
                            "actual_c, remaining_c, status FROM expenses WHERE project_id = ?1 AND deleted_at IS NULL "
                            "ORDER BY date, id",
                            project_id));
  std::vector<ExpenseRow> out;
  CVZ_TRY_STATUS(for_each_row(st, [&] {
    out.push_back({st.int32(0), st.opt_int32(1), st.text(2), st.text(3), st.text(4), st.text(5), st.text(6),
                   optional_money(st, 7), format_cents(st.int64(8)), optional_money(st, 9), st.text(10)});
  }));
  return out;
}

Result<int32_t> upsert_expense(Connection& conn, const Session& s, int32_t project_id, int32_t version,
                               const ExpenseRow& expense) {
  CVZ_TRY_STATUS(require_module_access(conn, s, WindowKey::Expenses, Access::Write, true, project_id));
  if (expense.item_id)
    CVZ_TRY_STATUS(check_item_link(conn, project_id, *expense.item_id, ItemLinkKind::Expenses, expense.id));
  {
    CVZ_TRY_ASSIGN(const std::vector<CostCategory> categories, list_cost_categories(conn, project_id));
    const bool known = std::any_of(categories.begin(), categories.end(),
                                   [&](const CostCategory& c) { return c.key == expense.cost_category; });
    if (!known) return CommandError::invalid("Unknown cost category.");
  }
  if (!enum_from_text<ExpenseStatus>(expense.status)) return CommandError::invalid("Unknown status.");
  CVZ_TRY_ASSIGN(const std::string date, parse_date_input(expense.date, "Date"));
  CVZ_TRY_ASSIGN(const Decimal actual, parse_number_input(expense.actual, "Actual"));
  CVZ_TRY_ASSIGN(const int64_t actual_c, scale_money_or_error(actual, "Actual"));
  CVZ_TRY_ASSIGN(const std::optional<int64_t> budget_c, optional_cents(expense.budget, "Budget"));
  CVZ_TRY_ASSIGN(const std::optional<int64_t> remaining_c, optional_cents(expense.remaining, "Remaining"));
  const std::string description = trim_ws_copy(expense.description);
  const std::string vendor = trim_ws_copy(expense.vendor);
  const std::string doc_ref = trim_ws_copy(expense.doc_ref);
  CVZ_TRY_STATUS(check_max_length(vendor, kMaxLineText, "Vendor"));
  CVZ_TRY_STATUS(check_max_length(doc_ref, kMaxLineText, "Doc ref"));

  return with_project_write(conn, project_id, version, [&](ProjectWrite& w) -> Result<int32_t> {
    const std::string now = now_timestamp();
    int32_t id = 0;
    if (expense.id) {
      id = *expense.id;
      CVZ_TRY_ASSIGN(const int32_t owner, project_of_record(conn, RecordTable::Expenses, id));
      if (owner != project_id) return CommandError::not_found("Expense not found.");
      CVZ_TRY_STATUS(conn.execute(
          "UPDATE expenses SET item_id = ?2, cost_category = ?3, description = ?4, vendor = ?5, doc_ref = ?6, "
          "date = ?7, budget_c = ?8, actual_c = ?9, remaining_c = ?10, status = ?11, updated_at = ?12 WHERE id = ?1",
          id, expense.item_id, expense.cost_category, description, vendor, doc_ref, date, budget_c, actual_c,
          remaining_c, expense.status, now));
    } else {
      CVZ_TRY_STATUS(conn.execute(
          "INSERT INTO expenses (uuid, project_id, item_id, cost_category, description, vendor, doc_ref, date, "
          "budget_c, actual_c, remaining_c, status, created_at, updated_at) "
          "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12, ?13, ?13)",
          new_ulid(), project_id, expense.item_id, expense.cost_category, description, vendor, doc_ref, date, budget_c,
          actual_c, remaining_c, expense.status, now));
      id = static_cast<int32_t>(conn.last_insert_rowid());
    }
    CVZ_TRY_STATUS(w.audit(s, "expense", id, "save", std::nullopt, nlohmann::json(to_json_value(expense))));
    return id;
  });
}

Status delete_expense(Connection& conn, const Session& s, int32_t expense_id, int32_t version) {
  CVZ_TRY_ASSIGN(const int32_t project_id,
                 record_project_for(conn, s, WindowKey::Expenses, Access::Write,
                                    project_of_record(conn, RecordTable::Expenses, expense_id), "Record not found."));
  CVZ_TRY_STATUS(with_project_write(conn, project_id, version, [&](ProjectWrite& w) -> Status {
    CVZ_TRY_STATUS(mark_deleted(conn, DeletedTable::Expenses, expense_id, now_timestamp()));
    return w.audit(s, "expense", expense_id, "delete");
  }));
  return {};
}

Result<std::unordered_map<int32_t, std::vector<ExpenseActual>>> load_expense_actuals_by_item(Connection& conn,
                                                                                             int32_t project_id) {
  CVZ_TRY_ASSIGN(Statement st, conn.query("SELECT item_id, date, actual_c, status FROM expenses "
                                          "WHERE project_id = ?1 AND deleted_at IS NULL AND item_id IS NOT NULL",
                                          project_id));
  std::unordered_map<int32_t, std::vector<ExpenseActual>> out;
  CVZ_TRY_STATUS(for_each_row(st, [&]() -> Status {
    auto date = parse_required_date(st.text_view(1), "Date");
    if (!date.ok()) return {};
    out[st.int32(0)].push_back({st.text(3), money_from_cents(st.int64(2)), date.value()});
    return {};
  }));
  return out;
}

}  // namespace corvane
