// The final account statement through build_report: its eight lines and the
// contract works bill by bill, what a user without the registers or the sums
// gets (zero lines and a note saying so), the refusals and failures that end
// it, and the Arabic edition.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/commercial_reports_fixture.h"

namespace corvane::testing {
namespace {

// The tests address blocks by position: the statement table is block 1 and the contract works
// table block 3, as long as no note stands between them. Each note moves the contract works down
// by one.
class FinalAccount : public CommercialReportsFixture {
 protected:
  // Gives one "type:text" entry per block. A block without a text, such as a table, ends in a bare
  // colon instead of throwing on the missing key.
  static std::vector<std::string> headings(const Json& doc) {
    std::vector<std::string> out;
    for (const auto& b : doc["blocks"]) out.push_back(b["type"].get<std::string>() + ":" + b.value("text", ""));
    return out;
  }
};

// The lines as seen with full access and a certified application. They add up to the total: 3500 +
// 200 + 300 - 1000 + 150 + 110 + 850 - 500 = 3610. A change to the fixture's amounts has to be
// carried through here, to that total and to the bill table.
constexpr const char* kLines =
    R"([["Original contract","3500.00"],["Remeasurement","200.00"],["Approved variations","300.00"],)"
    R"(["Provisional sum adjustment","-1000.00"],["Claims agreed","150.00"],["Dayworks certified","110.00"],)"
    R"(["Price adjustment","850.00"],["Contra-charges","-500.00"]])";

TEST_F(FinalAccount, StatesEightLinesAndTheContractWorksByBill) {
  const Json doc = report("final_account");
  EXPECT_EQ(doc["title"], "Final account statement");
  EXPECT_FALSE(doc["landscape"].get<bool>());
  EXPECT_EQ(headings(doc),
            (std::vector<std::string>{"heading:Statement", "table:", "heading:Contract works", "table:"}));
  const Json statement = block(doc, 1);
  EXPECT_EQ(statement["columns"].dump(), R"([{"label":"Line","kind":"text"},{"label":"Amount","kind":"money"}])");
  EXPECT_EQ(rows_of(statement), kLines);
  EXPECT_EQ(statement["total"].dump(), R"(["Final account","3610.00"])");
  EXPECT_EQ(statement["strong"].dump(), "[]");

  // Item A remeasured at its certified 1,200.00; lump sum L capped at its
  // 500.00; the sum P and the variation items V and W in neither column; the
  // variations bill has no row, the sums bill a row of zeros.
  const Json works = block(doc, 3);
  EXPECT_EQ(works["columns"].dump(),
            R"([{"label":"Bill","kind":"text"},{"label":"Original contract","kind":"money"},)"
            R"({"label":"Final account","kind":"money"},{"label":"Difference","kind":"money"}])");
  // The differences add up to 200.00, the Remeasurement line of the statement. The works begin at
  // 1,500.00 against an original contract of 3,500.00 because the provisional sum of 2,000.00 is
  // stated on its own line.
  EXPECT_EQ(rows_of(works), R"([["1 Bill 1","1000.00","1200.00","200.00"],["2 Bill 2","500.00","500.00","0.00"],)"
                            R"(["3 Bill 3","0.00","0.00","0.00"]])");
  EXPECT_EQ(works["total"].dump(), R"(["Total","1500.00","1700.00","200.00"])");
}

TEST_F(FinalAccount, WithoutACertifiedApplicationNothingIsFinalYet) {
  // Submitted work is not certified, so the final column drops to zero and Remeasurement becomes 0
  // - 1,500.00 = -1,500.00, the whole value of the contract works.
  exec("UPDATE periods SET status = 'submitted' WHERE no = 1");
  const Json doc = report("final_account");
  EXPECT_EQ(block(doc, 1)["rows"][1].dump(), R"(["Remeasurement","-1500.00"])");
  EXPECT_EQ(rows_of(block(doc, 3)), R"([["1 Bill 1","1000.00","0.00","-1000.00"],)"
                                    R"(["2 Bill 2","500.00","0.00","-500.00"],["3 Bill 3","0.00","0.00","0.00"]])");
  // A paid application counts as certified.
  exec("UPDATE periods SET status = 'paid' WHERE no = 1");
  // Comparing all eight lines shows that paid restores the full statement, not just the
  // remeasurement.
  EXPECT_EQ(rows_of(block(report("final_account"), 1)), kLines);
}

TEST_F(FinalAccount, LinesTheUserMayNotReadAreZeroAndNamed) {
  struct Case {
    const char* username;
    std::vector<std::string> modules;
    const char* lines;
    const char* total;
    std::vector<std::string> notes;
  };
  const std::vector<std::string> base = {"variations", "boq", "payment_applications", "projects"};
  // Takes the extra modules by value and puts the base ones in front, so a case names only what
  // sets it apart. The base alone is enough for the report to be built.
  auto with = [&](std::vector<std::string> more) {
    more.insert(more.begin(), base.begin(), base.end());
    return more;
  };
  // Each missing module turns its own lines to zero, and the total follows the lines shown:
  // without the registers it is 3500 + 200 + 300 - 1000 = 3000. Without the sums the total stays
  // at 3,610.00, because the -1,000.00 moves into Remeasurement, 200 - 1000 = -800, and is not
  // lost.
  const std::vector<Case> cases = {
      {"noregisters",
       with({"ps_sums"}),
       R"([["Original contract","3500.00"],["Remeasurement","200.00"],["Approved variations","300.00"],)"
       R"(["Provisional sum adjustment","-1000.00"],["Claims agreed","0.00"],["Dayworks certified","0.00"],)"
       R"(["Price adjustment","0.00"],["Contra-charges","0.00"]])",
       "3000.00",
       {"Not included, no access to Commercial registers: Claims agreed, Dayworks certified, Price adjustment, "
        "Contra-charges."}},
      // Without the sums their item stays in the contract works: P is then
      // remeasured like any item (2,000.00 down to 1,000.00).
      {"nosums",
       with({"registers"}),
       R"([["Original contract","3500.00"],["Remeasurement","-800.00"],["Approved variations","300.00"],)"
       R"(["Provisional sum adjustment","0.00"],["Claims agreed","150.00"],["Dayworks certified","110.00"],)"
       R"(["Price adjustment","850.00"],["Contra-charges","-500.00"]])",
       "3610.00",
       {"Not included, no access to PS, schedule works & cost plus: Provisional sum adjustment."}},
      {"everything", with({"ps_sums", "registers"}), kLines, "3610.00", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.username);
    sign_in_reader(c.username, c.modules);
    const Json doc = report("final_account");
    EXPECT_EQ(rows_of(block(doc, 1)), c.lines);
    EXPECT_EQ(block(doc, 1)["total"][1], c.total);
    // Text blocks are gathered from the whole document, so a stray note anywhere fails the case,
    // as does any note for the user who may read everything.
    std::vector<std::string> notes;
    for (const auto& b : doc["blocks"])
      if (b["type"] == "text") notes.push_back(b["text"].get<std::string>());
    EXPECT_EQ(notes, c.notes);
    // The notes stand between the statement and the contract works.
    EXPECT_EQ(block(doc, 2 + c.notes.size())["text"], "Contract works");
    // Each case begins as the Administrator, not as the limited reader of the case before.
    sign_in_admin();
  }
}

TEST_F(FinalAccount, RefusalsAndFailuresEndTheReport) {
  // sql breaks something before the report is built and undo puts it back. An empty string in sql,
  // undo or message means that step is skipped.
  struct Case {
    const char* name;
    std::vector<std::string> modules;  // empty: the Administrator
    const char* sql;
    const char* undo;
    const char* kind;
    const char* message;
  };
  // The BoQ and the payment applications are required: a user without either gets no report at
  // all, where a missing register only gives zero lines. The two database cases run as the
  // Administrator, so the failure comes from the renamed table and not from a lack of access.
  const std::vector<Case> cases = {
      {"no BoQ", {"variations", "payment_applications"}, "", "", "forbidden", "You do not have permission to do this."},
      {"no applications", {"variations", "boq"}, "", "", "forbidden", "You do not have permission to do this."},
      // A register or sums statement that cannot be read is no zero line.
      {"registers unreadable",
       {},
       "ALTER TABLE register_rows RENAME TO register_rows_gone",
       "ALTER TABLE register_rows_gone RENAME TO register_rows",
       "database",
       ""},
      {"sums unreadable",
       {},
       "ALTER TABLE ps_instructions RENAME TO ps_instructions_gone",
       "ALTER TABLE ps_instructions_gone RENAME TO ps_instructions",
       "database",
       ""},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The counter gives each reader a new name, u1 and then u2, so two cases do not share a user.
    if (!c.modules.empty()) sign_in_reader("u" + std::to_string(++n), c.modules);
    if (*c.sql) exec(c.sql);
    const Envelope e = build("final_account");
    ASSERT_FALSE(is_ok(e));
    EXPECT_EQ(e.to_json()["error"]["kind"], c.kind);
    // For database failures only the kind is fixed; the message is left unchecked.
    if (*c.message) {
      EXPECT_EQ(message_of(e), c.message);
    }
    // The table gets its name back before the next case, which must fail for its own reason alone.
    if (*c.undo) exec(c.undo);
    sign_in_admin();
  }
}

TEST_F(FinalAccount, ArabicEditionKeepsHeadingsBillColumnAndBillLabelsInEnglish) {
  const Json doc = report("final_account", {{"lang", "ar"}});
  EXPECT_EQ(doc["title"], "بيان الحساب الختامي");
  EXPECT_EQ(block(doc, 0)["text"], "Statement");
  EXPECT_EQ(block(doc, 2)["text"], "Contract works");
  const Json statement = block(doc, 1);
  EXPECT_EQ(statement["columns"][0]["label"], "السطر");
  EXPECT_EQ(statement["columns"][1]["label"], "المبلغ");
  // Only the label of each row is collected, in the order of the English lines. The total below
  // shows that the amounts do not change with the language.
  std::vector<std::string> labels;
  for (const auto& r : statement["rows"]) labels.push_back(r[0].get<std::string>());
  EXPECT_EQ(labels, (std::vector<std::string>{"العقد الأصلي", "إعادة القياس", "أوامر التغيير المعتمدة",
                                              "تسوية المبالغ الاحتياطية", "المطالبات المتفق عليها",
                                              "أعمال المياومة المعتمدة", "تعديل الأسعار", "الخصومات المقابلة"}));
  EXPECT_EQ(statement["total"].dump(), R"(["الحساب الختامي","3610.00"])");
  const Json works = block(doc, 3);
  // Within one header row the bill column stays English while the three money columns are
  // translated.
  EXPECT_EQ(works["columns"][0]["label"], "Bill");
  EXPECT_EQ(works["columns"][1]["label"], "العقد الأصلي");
  EXPECT_EQ(works["columns"][2]["label"], "الحساب الختامي");
  EXPECT_EQ(works["columns"][3]["label"], "الفرق");
  EXPECT_EQ(works["rows"][0][0], "1 Bill 1");
  EXPECT_EQ(works["total"][0], "الإجمالي");
}

}  // namespace
}  // namespace corvane::testing
