// The documents compared: the contract price against the BoQ, the schedule's
// dates against the contract's, bills against WBS names and against the
// totals their document states, each at its boundaries.
#include "repo/documents/reconciliation.h"

#include <gtest/gtest.h>

namespace corvane {
namespace {

// Flattens a finding to one string, with "none" for no finding, so that a single comparison covers
// severity, area, text and fix.
std::string line(const std::optional<ImportFinding>& f) {
  if (!f) return "none";
  return std::string(f->severity) + " | " + f->area + " | " + f->text + " | " + f->fix;
}

// Only the original total is set; the braces value-initialise everything else, so no field is left
// indeterminate.
BoqView boq_total(const std::string& original) {
  BoqView v{};
  v.totals.original = original;
  return v;
}

TEST(ContractPrice, DiffersFromTheBoqTotalByMoreThanOne) {
  const std::string fix = "The contract prevails (rule 5): check the BOQ for missing or mispriced items.";
  struct Case {
    const char* price;
    const char* total;
    // Tells a BoQ that totals zero from no BoQ at all: with a preview 0.00 is compared and
    // reported, without one the same figures give no finding.
    bool has_preview;
    std::string finding;
  } cases[] = {
      {"1500000", "1499998.75", true,
       "bad | Contract & BOQ | The contract price 1500000 (page 3) differs from the BOQ total 1499998.75 by 1.25. | " +
           fix},
      {"1500000", "1499999.00", true, "none"},
      {"1500000", "1500001.00", true, "none"},
      {"1500000", "0.00", true,
       "bad | Contract & BOQ | The contract price 1500000 (page 3) differs from the BOQ total 0.00 by 1500000.00. | " +
           fix},
      {"1000", "1002.50", true,
       "bad | Contract & BOQ | The contract price 1000 (page 3) differs from the BOQ total 1002.50 by -2.50. | " + fix},
      {"1000.005", "0", true,
       "bad | Contract & BOQ | The contract price 1000.005 (page 3) differs from the BOQ total 0 by 1000.01. | " + fix},
      {"", "25.00", true,
       "bad | Contract & BOQ | The contract price  (page 3) differs from the BOQ total 25.00 by -25.00. | " + fix},
      {"1500000", "0.00", false, "none"},
  };
  for (const auto& c : cases) {
    // The VAT entry comes first, so the check has to pick the contract sum by its key, and the
    // page 3 in the message must come from that entry.
    const std::vector<RecognisedParticular> found = {{"vat_pct", "VAT", "15", "VAT 15%", 1},
                                                     {"contract_sum", "Contract price", c.price, "", 3}};
    EXPECT_EQ(line(check_contract_price(found, c.has_preview, boq_total(c.total))), c.finding)
        << c.price << " " << c.total;
  }
  // With no recognised contract sum there is nothing to compare, unlike an entry whose price is
  // empty.
  EXPECT_EQ(line(check_contract_price({}, true, boq_total("10.00"))), "none");
}

// Equal dates give no finding, and one day outside is enough: 2024-02-29 is the day before
// 2024-03-01, 2024 being a leap year. An early start is only a warning, a late finish is bad.
// Where either date of a pair is missing, that pair is skipped.
TEST(ScheduleDates, ComeBeforeTheStartOrAfterTheCompletion) {
  const std::string start_fix = "The contract date prevails (rule 5); update the schedule.";
  const std::string finish_fix =
      "The contract date prevails (rule 5); an extension of time or a recovery programme is needed.";
  using Text = std::optional<std::string>;
  struct Case {
    Text start, completion, schedule_start, schedule_finish;
    std::vector<std::string> findings;
  } cases[] = {
      {"2024-03-01", "2025-08-23", "2024-03-01", "2025-08-23", {}},
      {"2024-03-01",
       "2025-08-23",
       "2024-02-29",
       "2025-08-24",
       {"warn | Schedule | The schedule starts on 2024-02-29 before the commencement date 2024-03-01. | " + start_fix,
        "bad | Schedule | The schedule finishes on 2025-08-24, after the contract completion date 2025-08-23. | " +
            finish_fix}},
      {"2024-03-01", std::nullopt, "2024-03-01", "2099-01-01", {}},
      {std::nullopt, std::nullopt, "2000-01-01", "2099-01-01", {}},
      {"2024-03-01", "2025-08-23", std::nullopt, std::nullopt, {}},
  };
  for (const auto& c : cases) {
    ScheduleRow row{};
    row.start = c.schedule_start;
    row.finish = c.schedule_finish;
    std::vector<std::string> got;
    // Findings are collected in the order returned, so the comparison below also fixes the start's
    // finding before the finish's.
    for (const auto& f : check_schedule_dates(c.start, c.completion, row)) got.push_back(line(f));
    EXPECT_EQ(got, c.findings) << c.schedule_start.value_or("-") << " " << c.schedule_finish.value_or("-");
  }
}

// "Alpha" shares one of five words with W1 and just reaches 20, which also shows that case is
// ignored. "kappa lambda mu" scores 19 against W2 and is dropped. "Earthworks" fits W3 and W4
// equally, and the later one wins.
TEST(BillsToWbs, TakeTheBestNameOfAtLeastTwentyAndTheLastOfEqualBest) {
  auto bill = [](int32_t id, const std::string& name) {
    BillRow b{};
    b.id = id;
    b.name = name;
    return b;
  };
  auto option = [](const std::string& key, const std::string& label) { return MapOption{key, label, 0, "0.00"}; };
  // Scores are shared words over all distinct words: 1 of 5 is 20; 3 of 16 is 19.
  const std::vector<MapOption> wbs = {
      option("W1", "alpha beta gamma delta epsilon"),
      option("W2", "kappa lambda mu nu xi omicron pi rho tau upsilon phi chi psi omega zeta eta"),
      option("W3", "earthworks"),
      option("W4", "earthworks"),
  };
  const std::vector<BillRow> bills = {bill(1, "Alpha"), bill(2, "kappa lambda mu"), bill(3, "Earthworks"),
                                      bill(4, "Unrelated")};
  std::vector<std::string> got;
  // A bill without a good enough name has no entry at all, so bills 2 and 4 are missing from the
  // result.
  for (const auto& m : choose_bill_wbs(bills, wbs)) got.push_back(std::to_string(m.bill_id) + ":" + m.keys.at(0));
  EXPECT_EQ(got, (std::vector<std::string>{"1:W1", "3:W4"}));
  EXPECT_TRUE(choose_bill_wbs(bills, {}).empty());
}

TEST(BillTotals, AreComparedWithTheDocumentsStatedTotals) {
  auto bill = [](int32_t id, const std::string& no, const std::string& amount) {
    BillRow b{};
    b.id = id;
    b.no = no;
    b.name = "Bill " + no;
    b.amount = amount;
    return b;
  };
  // Bills 1 and 2 are large and differ from their stated totals by 1.00 and 1.50, one on each side
  // of the tolerance.
  const std::vector<BillRow> bills = {bill(1, "1", "250000.00"), bill(2, "2", "250000.00"), bill(3, "3", "10.00"),
                                      bill(4, "4", "10.00"),     bill(5, "5", "10.00"),     bill(6, "6", "10.00"),
                                      bill(7, "7", "10.00")};
  BoqDocument document;
  // Bill 6's amount column held formulas without results; a summary sheet
  // states bill 7, whose own sheet says otherwise, and bill 4 as zero.
  document.preview.bills = {ImportBill{"1", "", 1, "", "250001.00"}, ImportBill{"2", "", 1, "", "250001.50"},
                            ImportBill{"3", "", 1, "", "0.00"},      ImportBill{"5", "", 1, "", "12.00"},
                            ImportBill{"5", "", 1, "", "10.00"},     ImportBill{"6", "", 1, "", ""},
                            ImportBill{"7", "", 1, "", "70.00"}};
  // The summary wins over the bill's own sheet, and its first entry over later ones, so bill 7
  // gets 10.00 rather than 70.00 or 99.00. Among sheets the first also wins: bill 5 gets 12.00. A
  // zero or empty amount counts as not stated, which leaves bills 3, 4 and 6 with null.
  document.summary = {{"7", "10.00"}, {"4", "0.00"}, {"7", "99.00"}};
  const auto rows = build_reconciliation_rows(bills, {{2, "1234.50"}}, document);
  std::vector<std::string> got;
  for (const auto& r : rows)
    got.push_back(r.bill + " | " + r.boq + " | " + r.schedule.value_or("null") + " | " + r.summary.value_or("null"));
  EXPECT_EQ(got,
            (std::vector<std::string>{"1 Bill 1 | 250000.00 | null | 250001.00",
                                      "2 Bill 2 | 250000.00 | 1234.50 | 250001.50", "3 Bill 3 | 10.00 | null | null",
                                      "4 Bill 4 | 10.00 | null | null", "5 Bill 5 | 10.00 | null | 12.00",
                                      "6 Bill 6 | 10.00 | null | null", "7 Bill 7 | 10.00 | null | 10.00"}));
  std::vector<std::string> findings;
  // The rows built above are the input here, so a wrongly chosen stated total would surface as a
  // wrong finding too.
  for (const auto& f : check_bill_totals(rows)) findings.push_back(line(f));
  const std::string fix = " | Check items whose amount is not quantity × rate.";
  // Bill 1 passes at a difference of exactly 1.00. Rows without a stated total are skipped, and
  // bill 2's schedule amount of 1234.50 raises nothing, though it is far from 250000.00.
  EXPECT_EQ(
      findings,
      (std::vector<std::string>{
          "warn | 2 Bill 2 | The bill total 250000.00 differs from the amounts in the document (250001.50)." + fix,
          "warn | 5 Bill 5 | The bill total 10.00 differs from the amounts in the document (12.00)." + fix}));
  // Without a BoQ document no bill has a stated total.
  for (const auto& r : build_reconciliation_rows(bills, {}, std::nullopt)) EXPECT_FALSE(r.summary.has_value());
}

}  // namespace
}  // namespace corvane
