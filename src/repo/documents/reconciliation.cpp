// Reconciling a new project's documents. Amounts within 1 of each other
// agree; a text that does not read as an amount counts as 0.
#include "repo/documents/reconciliation.h"

#include "domain/pricing/matching.h"
#include "repo/project_write.h"
#include "repo/schedule/reads.h"
#include "util/numbers.h"

namespace corvane {

namespace {

// Shared by the contract price and bill total checks. The bound itself agrees: a difference of
// 1.00 passes, one of 1.01 is reported.
const Decimal kTolerance(1);

// Rounded half away from zero to at most two places; fewer stay as they are.
std::string difference_text(const Decimal& d) {
  // 1234.565 becomes 1234.57, while 1.5 stays 1.5. The sign is kept, except on a zero.
  return (d.scale() > 2 ? d.round_half_away(2) : d).without_negative_zero().to_string();
}

bool amounts_differ(const Decimal& a, const Decimal& b) { return (a - b).abs() > kTolerance; }

}  // namespace

// The first particular with the key wins. The pointer leads into the caller's vector, so it holds
// only while that vector lives and is not resized.
const RecognisedParticular* find_contract_sum(const std::vector<RecognisedParticular>& particulars) {
  for (const auto& p : particulars)
    if (p.key == "contract_sum") return &p;
  return nullptr;
}

std::optional<ImportFinding> check_contract_price(const std::vector<RecognisedParticular>& particulars,
                                                  bool has_preview, const BoqView& view) {
  const RecognisedParticular* sum = find_contract_sum(particulars);
  if (!has_preview || !sum) return std::nullopt;
  // A price that does not read as an amount is still compared, as 0: against a BOQ total of 500000
  // it gives a finding with a difference of -500000.
  const Decimal price = parse_amount_or_zero(sum->value);
  const Decimal total = parse_amount_or_zero(view.totals.original);
  // Price minus total, so the finding shows a negative figure when the BOQ is the larger of the
  // two.
  const Decimal difference = price - total;
  if (difference.abs() <= kTolerance) return std::nullopt;
  return new_finding("bad", "Contract & BOQ",
                     "The contract price " + sum->value + " (page " + std::to_string(sum->page) +
                         ") differs from the BOQ total " + view.totals.original + " by " + difference_text(difference) +
                         ".",
                     "The contract prevails (rule 5): check the BOQ for missing or mispriced items.");
}

std::vector<ImportFinding> check_schedule_dates(const std::optional<std::string>& start,
                                                const std::optional<std::string>& completion,
                                                const ScheduleRow& schedule) {
  std::vector<ImportFinding> out;
  // The dates are compared as texts, which gives date order only while both are written
  // YYYY-MM-DD. A missing date on either side skips this check, and a start on the commencement
  // date itself passes.
  if (start && schedule.start && *schedule.start < *start) {
    out.push_back(
        new_finding("warn", "Schedule",
                    "The schedule starts on " + *schedule.start + " before the commencement date " + *start + ".",
                    "The contract date prevails (rule 5); update the schedule."));
  }
  // Independent of the check above, so one schedule can give both findings. Finishing on the
  // completion date itself passes.
  if (completion && schedule.finish && *schedule.finish > *completion) {
    out.push_back(new_finding(
        "bad", "Schedule",
        "The schedule finishes on " + *schedule.finish + ", after the contract completion date " + *completion + ".",
        "The contract date prevails (rule 5); an extension of time or a recovery programme is needed."));
  }
  return out;
}

namespace {

// The score of score_item_match with blank units, from word sets made once
// per name rather than once per pair: bills x options pairs are scored.
int name_score(const WordSet& a, const WordSet& b) {
  // A name left without significant words matches nothing, not even another such name.
  if (a.empty() || b.empty()) return 0;
  int64_t common = 0;
  for (const auto& w : a) common += static_cast<int64_t>(b.count(w));
  // The second argument is the number of distinct words in both names together: names of 3 and 4
  // words sharing 2 give 3 + 4 - 2 = 5.
  return match_score(common, static_cast<int64_t>(a.size() + b.size()) - common, true);
}

}  // namespace

std::vector<BillMap> choose_bill_wbs(const std::vector<BillRow>& bills, const std::vector<MapOption>& wbs) {
  std::vector<BillMap> out;
  if (wbs.empty()) return out;
  // Kept in step with `wbs`: labels[i] belongs to wbs[i], which the inner loop relies on.
  std::vector<WordSet> labels;
  labels.reserve(wbs.size());
  for (const auto& option : wbs) labels.push_back(significant_words(option.label));
  for (const auto& bill : bills) {
    const WordSet name = significant_words(bill.name);
    const MapOption* best = nullptr;
    int best_score = 0;
    for (size_t i = 0; i < wbs.size(); ++i) {
      const MapOption& option = wbs[i];
      const int score = name_score(name, labels[i]);
      if (score < kMinWbsScore || score <= 0) continue;
      // With scores of 40, 60 and 60 the third option is taken, so the order of `wbs` decides
      // between equals.
      if (!best || score >= best_score) {
        best = &option;
        best_score = score;
      }
    }
    // A bill without a match gets no entry, so the result can be shorter than `bills`. Nothing
    // reserves a branch: several bills may take the same one.
    if (best) out.push_back(BillMap{bill.id, {best->key}});
  }
  return out;
}

Result<WbsMapping> map_bills_to_wbs(Connection& conn, const Session& s, int32_t project_id, const BoqView& view) {
  WbsMapping out;
  CVZ_TRY_ASSIGN(const MappingView before, build_mapping_view(conn, s, project_id));
  const std::vector<BillMap> chosen = choose_bill_wbs(view.bills, before.wbs);
  // Nothing is saved here, and mapped_cost stays empty. The finding is left out when the BOQ has
  // no bills, since there was nothing to match.
  if (chosen.empty()) {
    if (!view.bills.empty()) {
      out.findings.push_back(new_finding("info", "Schedule", "No WBS branch matched a bill by name.",
                                         "Map the schedule to the bills in Schedule import (XER)."));
    }
    return out;
  }
  CVZ_TRY_ASSIGN(const int32_t version, read_project_version(conn, project_id));
  CVZ_TRY_STATUS(upsert_schedule_mapping(conn, s, project_id, version, "wbs", "", chosen));
  // Read again because the mapping has been saved since the first read; the curves are built
  // against the version as it stands now.
  CVZ_TRY_ASSIGN(const int32_t mapped_version, read_project_version(conn, project_id));
  // A failure here becomes a finding and does not end the function: the mapping saved above is
  // still read back below.
  if (!build_curves_from_schedule(conn, s, project_id, mapped_version)) {
    out.findings.push_back(new_finding("info", "Schedule",
                                       "The mapped activities carry no cost loading, so no bill curves were made.",
                                       "Set the time distribution by hand or from curve shapes."));
  }
  // `before` was built ahead of the save, so the costs of the new mapping can only come from a
  // fresh view.
  CVZ_TRY_ASSIGN(const MappingView after, build_mapping_view(conn, s, project_id));
  for (const auto& c : after.mapped_cost) out.mapped_cost[c.bill_id] = c.amount;
  return out;
}

namespace {

// None for "0.00", and for an empty text (an amount column of formulas saved
// without their results), which states nothing.
std::optional<std::string> document_total(const BoqDocument& document, const std::string& bill_no) {
  const std::string* total = nullptr;
  // The first summary line with the bill's number settles it, even when its amount is blank: the
  // bill's own sheet is then not consulted, and the result is none.
  for (const auto& t : document.summary) {
    if (t.no == bill_no) {
      total = &t.amount;
      break;
    }
  }
  // Runs only when no summary line had the number, and `!total` also ends it at the first bill
  // found.
  for (size_t i = 0; !total && i < document.preview.bills.size(); ++i) {
    if (document.preview.bills[i].no == bill_no) total = &document.preview.bills[i].stated;
  }
  if (!total || total->empty() || *total == "0.00") return std::nullopt;
  return *total;
}

}  // namespace

std::vector<ReconciliationRow> build_reconciliation_rows(const std::vector<BillRow>& bills,
                                                         const std::map<int32_t, std::string>& mapped_cost,
                                                         const std::optional<BoqDocument>& document) {
  std::vector<ReconciliationRow> rows;
  for (const auto& bill : bills) {
    // One row per bill, in the order given, labelled for example "2 Concrete". The last two fields
    // stay empty unless the schedule or the document has a figure, which keeps "no figure" apart
    // from zero.
    ReconciliationRow row{bill.no + " " + bill.name, bill.amount, std::nullopt, std::nullopt};
    if (auto it = mapped_cost.find(bill.id); it != mapped_cost.end()) row.schedule = it->second;
    if (document) row.summary = document_total(*document, bill.no);
    rows.push_back(std::move(row));
  }
  return rows;
}

std::vector<ImportFinding> check_bill_totals(const std::vector<ReconciliationRow>& rows) {
  std::vector<ImportFinding> out;
  for (const auto& row : rows) {
    // A bill the document gives no figure for is passed over, not compared with 0. Against
    // 1000.00, a document figure of 1001.00 agrees and 1001.01 is reported. The row's schedule
    // cost plays no part.
    if (!row.summary || !amounts_differ(parse_amount_or_zero(row.boq), parse_amount_or_zero(*row.summary))) continue;
    out.push_back(
        new_finding("warn", row.bill,
                    "The bill total " + row.boq + " differs from the amounts in the document (" + *row.summary + ").",
                    "Check items whose amount is not quantity × rate."));
  }
  return out;
}

}  // namespace corvane
