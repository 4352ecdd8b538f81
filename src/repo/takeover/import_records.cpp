// The takeover's variations, costs and subcontractor pool. Variations are
// driven through the life cycle a user would follow; costs become approved
// expenses; pool entries join the workspace-wide pool.
#include <algorithm>
#include <unordered_map>
#include <unordered_set>

#include "repo/boq/reads.h"
#include "repo/change/reads.h"
#include "repo/measure/reads.h"
#include "repo/project_write.h"
#include "repo/subcontract/reads.h"
#include "repo/takeover/import_steps.h"
#include "util/clock.h"
#include "util/numbers.h"
#include "util/text.h"

namespace corvane {
namespace {

std::string ascii_lower_trimmed(std::string_view text) {
  std::string out(trim_ws(text));
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

// Each step reads the version afresh; the first error ends the row, and the
// steps before it stay.
Status import_takeover_variation(TakeoverRun& run, const TakeoverRow& row, const std::string& reference) {
  std::string title = row_text(row, "Title");
  if (title.empty()) title = reference;
  const std::string date = row_date_text(row_text(row, "Date")).value_or(local_today().to_string());
  const VariationHeader header{std::nullopt, reference, title, row_text(row, "Reason"), date, VoIntegration::Separate,
                               std::nullopt};
  CVZ_TRY_ASSIGN(int32_t version, read_project_version(run.conn, run.project_id));
  CVZ_TRY_ASSIGN(const int32_t id, upsert_variation_header(run.conn, run.session, run.project_id, version, header));

  std::string rate = without_commas(row_text(row, "Amount"));
  if (rate.empty()) rate = "0";
  const VoLineRow line{std::nullopt, std::nullopt, std::nullopt,    title,        "sum",
                       "1",          rate,         VoLineMode::Add, std::nullopt, ""};
  CVZ_TRY_ASSIGN(version, read_project_version(run.conn, run.project_id));
  CVZ_TRY_STATUS(upsert_vo_line(run.conn, run.session, id, version, line));

  const std::string status = ascii_lower_trimmed(row_text(row, "Status"));
  if (status == "draft") return {};
  CVZ_TRY_ASSIGN(version, read_project_version(run.conn, run.project_id));
  CVZ_TRY_STATUS(apply_vo_transition(run.conn, run.session, id, version, VoAction::Submit, std::nullopt));
  if (status == "approved") {
    CVZ_TRY_ASSIGN(version, read_project_version(run.conn, run.project_id));
    return apply_vo_transition(run.conn, run.session, id, version, VoAction::Approve,
                               row_date_text(row_text(row, "Approved on")));
  }
  if (status == "rejected") {
    CVZ_TRY_ASSIGN(version, read_project_version(run.conn, run.project_id));
    return apply_vo_transition(run.conn, run.session, id, version, VoAction::Reject, std::nullopt);
  }
  return {};
}

std::string cost_category(std::string_view text) {
  std::string category = ascii_lower_trimmed(text);
  for (const char* known : {"labour", "plant", "material", "subcontract", "other"}) {
    if (category == known) return category;
  }
  return "other";
}

std::string expense_key(std::string_view date, std::string_view description, std::string_view amount) {
  std::string key(date);
  key += '\x1f';
  key += description;
  key += '\x1f';
  key += amount;
  return key;
}

int32_t rating_of(std::string_view text) {
  const std::optional<int32_t> n = parse_int32_text(text);
  if (!n) return 0;
  return std::clamp(*n, 0, 5);
}

}  // namespace

Status import_variations(TakeoverRun& run) {
  // Without read access nothing counts as existing: the writers then refuse
  // each row with their own texts.
  std::unordered_set<std::string> existing;
  if (auto loaded = load_variation_rows(run.conn, run.session, run.project_id); loaded.ok()) {
    for (const VariationRow& v : *loaded) existing.insert(v.reference);
  }
  CVZ_TRY_ASSIGN(const std::vector<TakeoverRow> rows, read_takeover_sheet(run.path, TAKEOVER_SHEETS[kVariationSheet]));
  for (size_t i = 0; i < rows.size(); ++i) {
    const std::string reference = trim_ws_copy(row_text(rows[i], "Ref."));
    if (reference.empty() || existing.contains(reference)) continue;
    if (Status imported = import_takeover_variation(run, rows[i], reference); imported.ok()) {
      ++run.summary.variations;
    } else {
      run.finding(kVariationSheet, i, writer_error_text(imported.error()));
    }
  }
  return {};
}

Status import_costs(TakeoverRun& run) {
  // Loaded after the variations, so items their approval created can be named.
  CVZ_TRY_ASSIGN(const BoqView boq, load_boq_view(run.conn, run.session, run.project_id));
  std::unordered_map<std::string, int32_t> items;
  for (const ItemRow& item : boq.items) items[item.reference] = item.id;

  std::unordered_set<std::string> existing;
  if (auto loaded = load_expenses(run.conn, run.session, run.project_id); loaded.ok()) {
    for (const ExpenseRow& e : *loaded) existing.insert(expense_key(e.date, e.description, e.actual));
  }
  CVZ_TRY_ASSIGN(const std::vector<TakeoverRow> rows, read_takeover_sheet(run.path, TAKEOVER_SHEETS[kCostSheet]));
  for (size_t i = 0; i < rows.size(); ++i) {
    const TakeoverRow& row = rows[i];
    const std::optional<std::string> date = row_date_text(row_text(row, "Date"));
    if (!date) {
      run.finding(kCostSheet, i, "The date is not a date.");
      continue;
    }
    const std::string amount = without_commas(row_text(row, "Amount"));
    const std::string description = row_text(row, "Description");
    // An empty amount is saved as zero, so it is recognised as zero.
    const std::optional<std::string> compared =
        amount.empty() ? std::optional<std::string>("0.00") : comparison_amount(amount);
    if (compared && existing.contains(expense_key(*date, description, *compared))) continue;

    ExpenseRow expense;
    if (auto item = items.find(trim_ws_copy(row_text(row, "BOQ item"))); item != items.end())
      expense.item_id = item->second;
    expense.cost_category = cost_category(row_text(row, "Category"));
    expense.description = description;
    expense.vendor = row_text(row, "Vendor");
    expense.doc_ref = row_text(row, "Document");
    expense.date = *date;
    expense.actual = amount;
    expense.status = ExpenseStatus::Approved;
    CVZ_TRY_ASSIGN(const int32_t version, read_project_version(run.conn, run.project_id));
    if (auto saved = upsert_expense(run.conn, run.session, run.project_id, version, expense); saved.ok()) {
      ++run.summary.costs;
    } else {
      run.finding(kCostSheet, i, writer_error_text(saved.error()));
    }
  }
  return {};
}

Status import_pool(TakeoverRun& run) {
  std::unordered_set<std::string> existing;
  if (auto loaded = load_subcontractors(run.conn, run.session); loaded.ok()) {
    for (const Subcontractor& s : *loaded) existing.insert(to_lower_full(s.name));
  }
  CVZ_TRY_ASSIGN(const std::vector<TakeoverRow> rows, read_takeover_sheet(run.path, TAKEOVER_SHEETS[kPoolSheet]));
  for (size_t i = 0; i < rows.size(); ++i) {
    const TakeoverRow& row = rows[i];
    const std::string name = trim_ws_copy(row_text(row, "Name"));
    if (name.empty() || existing.contains(to_lower_full(name))) continue;
    const Subcontractor entry{std::nullopt,
                              name,
                              row_text(row, "Trade"),
                              row_text(row, "Contact"),
                              row_text(row, "Phone"),
                              row_text(row, "Email"),
                              row_text(row, "CR no."),
                              row_text(row, "VAT no."),
                              rating_of(row_text(row, "Rating")),
                              ""};
    if (auto saved = upsert_subcontractor(run.conn, run.session, entry); saved.ok()) {
      ++run.summary.subcontractors;
    } else {
      run.finding(kPoolSheet, i, writer_error_text(saved.error()));
    }
  }
  return {};
}

}  // namespace corvane
