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

// Each step reads the version afresh; the first error ends the row, and the
// steps before it stay. Values the steps taken could not keep as given go
// into `changes`.
Status import_takeover_variation(TakeoverRun& run, const TakeoverRow& row, const std::string& reference,
                                 std::vector<std::string>& changes) {
  // A missing column and a blank cell both read as empty text, and text cells arrive trimmed, so a
  // title of spaces also falls back to the reference.
  std::string title = row_text(row, "Title");
  if (title.empty()) title = reference;
  const std::string today = local_today().to_string();
  const std::string given_date = row_text(row, "Date");
  // Empty when the cell is blank or unreadable. Both cases date the variation today, but only an
  // unreadable date is reported, and only once the header has been saved.
  const std::optional<std::string> date = row_date_text(given_date);
  const VariationHeader header{
      std::nullopt, reference, title, row_text(row, "Reason"), date.value_or(today), VoIntegration::Separate,
      std::nullopt};
  CVZ_TRY_ASSIGN(int32_t version, read_project_version(run.conn, run.project_id));
  CVZ_TRY_ASSIGN(const int32_t id, upsert_variation_header(run.conn, run.session, run.project_id, version, header));
  if (!date && !trim_ws(given_date).empty())
    changes.push_back("The date " + in_quotes(given_date) + " is not a date; the variation was dated " + today + ".");

  // A blank amount becomes "0", so the variation still gets its line; text that is no number goes
  // on to the writer to judge.
  std::string rate = without_commas(row_text(row, "Amount"));
  if (rate.empty()) rate = "0";
  // The register gives one figure per variation, so it becomes a single added line of quantity 1
  // whose rate is the whole amount: 185000 in the sheet is 1 sum at 185000.
  const VoLineRow line{std::nullopt, std::nullopt, std::nullopt,    title,        "sum",
                       "1",          rate,         VoLineMode::Add, std::nullopt, ""};
  CVZ_TRY_ASSIGN(version, read_project_version(run.conn, run.project_id));
  CVZ_TRY_STATUS(upsert_vo_line(run.conn, run.session, id, version, line));

  // Trimmed and lower-cased for A to Z, so " Approved" matches "approved".
  const std::string status = row_word(row_text(row, "Status"));
  if (status == "draft") return {};
  // Every status but draft is submitted first, a blank or unknown one included; approval and
  // rejection then start from the submitted variation.
  CVZ_TRY_ASSIGN(version, read_project_version(run.conn, run.project_id));
  CVZ_TRY_STATUS(apply_vo_transition(run.conn, run.session, id, version, VoAction::Submit, std::nullopt));
  if (status == "approved") {
    const std::string given_on = row_text(row, "Approved on");
    const std::optional<std::string> approved_on = row_date_text(given_on);
    CVZ_TRY_ASSIGN(version, read_project_version(run.conn, run.project_id));
    CVZ_TRY_STATUS(apply_vo_transition(run.conn, run.session, id, version, VoAction::Approve, approved_on));
    // Reached only after the approval went through, so the note never reports an approval that was
    // refused. A blank approval date is passed on as absent without a note.
    if (!approved_on && !trim_ws(given_on).empty()) {
      changes.push_back("The approval date " + in_quotes(given_on) + " is not a date; the variation was approved on " +
                        today + ".");
    }
    return {};
  }
  if (status == "rejected") {
    CVZ_TRY_ASSIGN(version, read_project_version(run.conn, run.project_id));
    return apply_vo_transition(run.conn, run.session, id, version, VoAction::Reject, std::nullopt);
  }
  // A blank status means pending and needs no note; only a word outside the four is reported.
  if (!status.empty() && status != "pending") {
    changes.push_back("The status " + in_quotes(row_text(row, "Status")) +
                      " is not draft, pending, approved or rejected; the variation was left pending.");
  }
  return {};
}

// The category the expense takes; `kept` is false when the row gave another.
std::string cost_category(std::string_view text, bool& kept) {
  std::string category = row_word(text);
  for (const char* known : {"labour", "plant", "material", "subcontract", "other"}) {
    if (category == known) return category;
  }
  // Known words return before this line and leave `kept` untouched, so the caller must start it as
  // true. "Labour" gives labour, a blank gives other with `kept` true, and "fuel" gives other with
  // `kept` false.
  kept = category.empty();
  return "other";
}

// The separator keeps the fields apart, so the description "Pump 1" with amount "5.00" cannot
// equal "Pump " with "15.00". Both sides must pass date and amount in the stored form, or an
// imported cost is not recognised.
std::string expense_key(std::string_view date, std::string_view description, std::string_view amount) {
  std::string key(date);
  key += '\x1f';
  key += description;
  key += '\x1f';
  key += amount;
  return key;
}

// The rating the entry takes; `kept` is false when the row gave another.
int32_t rating_of(std::string_view text, bool& kept) {
  const std::optional<int32_t> n = parse_int32_text(text);
  // Numbers outside the range go to the nearest end and text that is no number to 0: "7" gives 5
  // and "good" gives 0, both with `kept` false, while a blank gives 0 with `kept` true.
  const int32_t rating = n ? std::clamp(*n, 0, 5) : 0;
  kept = n ? *n == rating : trim_ws(text).empty();
  return rating;
}

}  // namespace

Status import_variations(TakeoverRun& run) {
  // Without read access nothing counts as existing: the writers then refuse
  // each row with their own texts.
  std::unordered_set<std::string> existing;
  if (auto loaded = load_variation_rows(run.conn, run.session, run.project_id); loaded.ok()) {
    for (const VariationRow& v : *loaded) existing.insert(v.reference);
  }
  CVZ_TRY_ASSIGN(const TakeoverRows sheet,
                 read_takeover_sheet(run.path, TAKEOVER_SHEETS[kVariationSheet], &run.summary.findings, &run.budget));
  const std::vector<TakeoverRow>& rows = sheet.rows;
  for (size_t i = 0; i < rows.size(); ++i) {
    // Recording a finding charges the budget but returns no status, so the total is checked before
    // each row; the return after the loop covers what the last row added.
    CVZ_TRY_STATUS(run.within_budget());
    const std::string reference = trim_ws_copy(row_text(rows[i], "Ref."));
    // A row without a reference is passed over without a finding, as nothing could recognise it on
    // a later import.
    if (reference.empty() || existing.contains(reference)) continue;
    std::vector<std::string> changes;
    const Status imported = import_takeover_variation(run, rows[i], reference, changes);
    if (imported.ok()) ++run.summary.variations;
    // Filed even when the row failed, because the steps before the error stay and their replaced
    // values still need telling.
    for (std::string& change : changes) run.changed(kVariationSheet, i, std::move(change));
    // The amount is the variation line's rate.
    static constexpr WriterLabel kLabels[] = {{"Rate", "Amount"}};
    if (!imported.ok()) run.finding(kVariationSheet, i, writer_error_text(imported.error(), rows[i], kLabels));
  }
  return run.within_budget();
}

Status import_costs(TakeoverRun& run) {
  // Loaded after the variations, so items their approval created can be named.
  CVZ_TRY_ASSIGN(const BoqView boq, load_boq_view(run.conn, run.session, run.project_id));
  // By reference; a heading without one is no item a row can name.
  std::unordered_map<std::string, int32_t> items;
  for (const ItemRow& item : boq.items) {
    // If two items share a reference, the later one in the view takes the row's cost.
    if (!item.reference.empty()) items[item.reference] = item.id;
  }

  std::unordered_set<std::string> existing;
  if (auto loaded = load_expenses(run.conn, run.session, run.project_id); loaded.ok()) {
    for (const ExpenseRow& e : *loaded) existing.insert(expense_key(e.date, e.description, e.actual));
  }
  CVZ_TRY_ASSIGN(const TakeoverRows sheet,
                 read_takeover_sheet(run.path, TAKEOVER_SHEETS[kCostSheet], &run.summary.findings, &run.budget));
  const std::vector<TakeoverRow>& rows = sheet.rows;
  for (size_t i = 0; i < rows.size(); ++i) {
    CVZ_TRY_STATUS(run.within_budget());
    const TakeoverRow& row = rows[i];
    const std::optional<std::string> date = row_date_text(row_text(row, "Date"));
    // Unlike a variation, a cost does not fall back to today: the date is part of the key that
    // recognises the row on the next import.
    if (!date) {
      run.finding(kCostSheet, i, "The date is not a date.");
      continue;
    }
    const std::string amount = without_commas(row_text(row, "Amount"));
    const std::string description = row_text(row, "Description");
    // An empty amount is saved as zero, so it is recognised as zero.
    const std::optional<std::string> compared =
        amount.empty() ? std::optional<std::string>("0.00") : comparison_amount(amount);
    // With stored amounts at two places, "84,500" is compared as "84500.00" and matches the
    // expense an earlier import saved. An amount that is no number skips the check and reaches the
    // writer, whose refusal becomes the finding. `existing` is not extended in the loop, so two
    // equal rows in one sheet are both put to the writer.
    if (compared && existing.contains(expense_key(*date, description, *compared))) continue;

    ExpenseRow expense;
    const std::string item_ref = trim_ws_copy(row_text(row, "BOQ item"));
    // The reference must match exactly, case included, after trimming. Without a match the cost
    // keeps no item, which is noted below once the row is saved.
    if (auto item = items.find(item_ref); item != items.end()) expense.item_id = item->second;
    bool category_kept = true;
    expense.cost_category = cost_category(row_text(row, "Category"), category_kept);
    expense.description = description;
    expense.vendor = row_text(row, "Vendor");
    expense.doc_ref = row_text(row, "Document");
    expense.date = *date;
    // The amount goes in as the row gave it, without commas; the rounded form serves only the
    // comparison.
    expense.actual = amount;
    expense.status = ExpenseStatus::Approved;
    // A failed version read ends the whole import, whereas a refused expense costs only its own
    // row.
    CVZ_TRY_ASSIGN(const int32_t version, read_project_version(run.conn, run.project_id));
    if (auto saved = upsert_expense(run.conn, run.session, run.project_id, version, expense); saved.ok()) {
      ++run.summary.costs;
      if (!category_kept) {
        run.changed(kCostSheet, i,
                    "The category " + in_quotes(row_text(row, "Category")) +
                        " is not labour, plant, material, subcontract or other; the cost was imported as other.");
      }
      if (!item_ref.empty() && !expense.item_id) {
        run.changed(kCostSheet, i,
                    "There is no BOQ item " + in_quotes(item_ref) + "; the cost was imported without one.");
      }
    } else {
      // The writer speaks of "Actual", a word the sheet lacks; the label ties it to the Amount
      // cell, so the finding can use that cell's value.
      static constexpr WriterLabel kLabels[] = {{"Actual", "Amount"}};
      run.finding(kCostSheet, i, writer_error_text(saved.error(), row, kLabels));
    }
  }
  return run.within_budget();
}

Status import_pool(TakeoverRun& run) {
  std::unordered_set<std::string> existing;
  if (auto loaded = load_subcontractors(run.conn, run.session); loaded.ok()) {
    // Names are compared in lower case on both sides, so "GULF CONCRETE WORKS" in the sheet is
    // skipped when "Gulf Concrete Works" is already in the pool.
    for (const Subcontractor& s : *loaded) existing.insert(to_lower_full(s.name));
  }
  CVZ_TRY_ASSIGN(const TakeoverRows sheet,
                 read_takeover_sheet(run.path, TAKEOVER_SHEETS[kPoolSheet], &run.summary.findings, &run.budget));
  const std::vector<TakeoverRow>& rows = sheet.rows;
  for (size_t i = 0; i < rows.size(); ++i) {
    CVZ_TRY_STATUS(run.within_budget());
    const TakeoverRow& row = rows[i];
    const std::string name = trim_ws_copy(row_text(row, "Name"));
    if (name.empty() || existing.contains(to_lower_full(name))) continue;
    bool rating_kept = true;
    const Subcontractor entry{std::nullopt,
                              name,
                              row_text(row, "Trade"),
                              row_text(row, "Contact"),
                              row_text(row, "Phone"),
                              row_text(row, "Email"),
                              row_text(row, "CR no."),
                              row_text(row, "VAT no."),
                              rating_of(row_text(row, "Rating"), rating_kept),
                              ""};
    // No project version is read here, since the entry belongs to no single project.
    if (auto saved = upsert_subcontractor(run.conn, run.session, entry); saved.ok()) {
      ++run.summary.subcontractors;
      if (!rating_kept) {
        // Quotes the cell as given beside the rating actually stored, so "7" is reported as
        // imported with rating 5.
        run.changed(kPoolSheet, i,
                    "The rating " + in_quotes(row_text(row, "Rating")) +
                        " is not a whole number from 0 to 5; the subcontractor was imported with rating " +
                        std::to_string(entry.rating) + ".");
      }
    } else {
      run.finding(kPoolSheet, i, writer_error_text(saved.error()));
    }
  }
  return run.within_budget();
}

}  // namespace corvane
