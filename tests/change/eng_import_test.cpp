// Fee schedules read from generated workbooks: header aliases, stage and
// deliverable rows, "Total" rows, shares from amounts, the fee set from the
// total, amounts that make the fee kept to the cent until a share or the fee
// is edited, claimed stages kept, and the refusals.
#include <string>
#include <vector>

#include "support/eng_fixture.h"
#include "support/spreadsheet_fixtures.h"

namespace corvane::testing {
namespace {

// A cell written as "#2.5" is a number, anything else an inline text; "" is no cell.
using Row = std::vector<std::string>;

// Builds the row elements of one sheet. The column letter is 'A' plus the index, so a row may hold
// at most 26 cells, and texts go in unescaped, so a value must not contain & or <. A first_row
// above 1 numbers the rows from there and leaves the rows before it out of the sheet.
std::string sheet_xml(const std::vector<Row>& rows, int first_row = 1) {
  std::string xml;
  for (size_t r = 0; r < rows.size(); ++r) {
    const std::string n = std::to_string(first_row + static_cast<int>(r));
    xml += "<row r=\"" + n + "\">";
    for (size_t c = 0; c < rows[r].size(); ++c) {
      const std::string& v = rows[r][c];
      // The reference is made from c, not from a count of written cells, so a gap keeps its
      // column: {"", "#999"} as row 4 writes B4 alone.
      if (v.empty()) continue;
      const std::string ref = std::string(1, static_cast<char>('A' + c)) + n;
      if (v[0] == '#') {
        xml += "<c r=\"" + ref + "\"><v>" + v.substr(1) + "</v></c>";
      } else {
        xml += "<c r=\"" + ref + "\" t=\"inlineStr\"><is><t>" + v + "</t></is></c>";
      }
    }
    xml += "</row>";
  }
  return xml;
}

class EngImportTest : public EngFixture {
 protected:
  // Writes a new file at each call and returns its path. The rows go on the first sheet; the
  // second one has none. The counter in the name lets one test hold several workbooks at once, as
  // the refusal table does.
  std::string workbook(const std::vector<Row>& rows, int first_row = 1) {
    const auto path = scratch / ("schedule" + std::to_string(++made) + ".xlsx");
    write_zip(path, xlsx_members({{"Fees", sheet_xml(rows, first_row)}, {"Notes", ""}}));
    return path.string();
  }
  // Without v the current version is sent, so the call is not stale; a test passes an older one to
  // provoke the conflict.
  Envelope import(const std::string& path, std::optional<int32_t> v = std::nullopt) {
    return call("import_fee_schedule", {{"projectId", project}, {"version", v.value_or(version())}, {"path", path}});
  }
  // name:share of the live stages in view order; deliverables as name*weight in brackets.
  std::string stages() {
    std::string out;
    const Json v = view("2025-01-01");
    for (const auto& s : v["stages"]) {
      if (!out.empty()) out += ",";
      out += s["name"].get<std::string>() + ":" + s["sharePct"].get<std::string>();
      // Each deliverable ends in ";" while stages are parted by ",", so a stage with two reads
      // Concept:15[Sketches*2;Report*1;]. A stage without deliverables gets no brackets.
      if (!s["deliverables"].empty()) {
        out += "[";
        for (const auto& d : s["deliverables"])
          out += d["name"].get<std::string>() + "*" + d["weight"].get<std::string>() + ";";
        out += "]";
      }
    }
    return out;
  }
  std::string fee() { return view("2025-01-01")["fee"]; }

  ScratchDir scratch;
  int made = 0;
};

// A zero fee is replaced by the sum of the amounts. A positive one stays and is what the amounts
// are measured against: 300000 of 500000 is 60, and shares totalling 200 are accepted. A share
// cell wins over the amount beside it, so Concept gets 20 although 100 of 1000 would be 10.
TEST_F(EngImportTest, SchedulesReadAsTheirColumnsSay) {
  struct Case {
    const char* name;
    const char* fee;
    std::vector<Row> rows;
    const char* stages;
    const char* fee_after;
  };
  // In the deliverables case a weight on a row without a description is the stage's share, so the
  // two Concept rows add up to 10 + 5 = 15. Design's 3 belongs to Drawings, so its share comes
  // from the amount: 300 of 500 is 60. That 500 is 100 + 300 + 100, without the orphan's 50. Stage
  // names match by exact case, which makes "design" a stage of its own, and Report without a
  // weight gets 1.
  const std::vector<Case> cases = {
      {"amounts only with a zero fee",
       "0",
       {{"Stage", "Amount"}, {"Concept", "#300000"}, {"Design", "700,000"}},
       "Concept:30,Design:70",
       "1000000.00"},
      {"amounts against a fixed fee",
       "500000",
       {{"Phase", "Fee (SAR)"}, {"Concept", "#300000"}, {"Design", "#700000"}},
       "Concept:60,Design:140",
       "500000.00"},
      {"shares with %, commas and notes",
       "0",
       {{"Phase", "Share %", "Fee (SAR)"},
        {"Concept", "12.5%", ""},
        {"Design", "1,250", ""},
        {"Tender", "n/a", ""},
        {"Fraction", "#0.15", ""},
        {"Long", "#12.123456", ""},
        {"Tie", "#2.00005", ""}},
       "Concept:12.5,Design:1250,Tender:0,Fraction:0.15,Long:12.1235,Tie:2",
       "0.00"},
      {"fee % is an amount, % of fee a share",
       "1000",
       {{"Stage", "Fee %", "% of fee"}, {"Concept", "#100", "#20"}, {"Design", "#400", ""}},
       "Concept:20,Design:40",
       "1000.00"},
      {"only a stage column", "0", {{"Stage"}, {"Concept"}, {"Design"}}, "Concept:0,Design:0", "0.00"},
      {"deliverables under their stages, rows above the first stage skipped",
       "0",
       {{"Stage", "Description", "Weight", "Amount"},
        {"", "Orphan", "#1", "#50"},
        {"Concept", "", "#10", "#100"},
        {"", "Sketches", "#2", ""},
        {"", "Report", "", ""},
        {"Design", "Drawings", "#3", "#300"},
        {"design", "", "#5", ""},
        {"Concept", "", "#5", "#100"}},
       "Concept:15[Sketches*2;Report*1;],Design:60[Drawings*3;],design:5",
       "500.00"},
      {"totals and the rows under them skipped",
       "0",
       {{"Stage", "Amount"},
        {"Concept", "#100"},
        {"Total", "#100"},
        {"", "#999"},
        {"Design", "#300"},
        {"TOTAL FEES", "#400"}},
       "Concept:25,Design:75",
       "400.00"},
      {"a negative fee leaves the fee and shares go by the total",
       "-10",
       {{"Stage", "Amount"}, {"Concept", "#100"}, {"Design", "#300"}},
       "Concept:25,Design:75",
       "-10.00"},
  };
  for (const auto& c : cases) {
    // The rows are really removed, deliverables before the stages they belong to, so no case
    // starts with the stages of the one before. The fee has to be set again too, because an import
    // may have changed it.
    exec("DELETE FROM eng_deliverables");
    exec("DELETE FROM eng_stages");
    set_settings(c.fee);
    // Read after set_settings, so that the step to v + 1 is the import's alone.
    const int32_t v = version();
    auto e = import(workbook(c.rows));
    ASSERT_TRUE(is_ok(e)) << c.name << ": " << message_of(e);
    EXPECT_EQ(version(), v + 1) << c.name;
    EXPECT_EQ(stages(), c.stages) << c.name;
    EXPECT_EQ(fee(), c.fee_after) << c.name;
    // The import answers with the number of stages it wrote. That equals the live stages here only
    // because no stage is claimed.
    EXPECT_EQ(e.value.get<int32_t>(), static_cast<int32_t>(view("2025-01-01")["stages"].size())) << c.name;
  }
}

TEST_F(EngImportTest, AnImportReplacesTheStagesButKeepsClaimedOnes) {
  set_settings("1000");
  const int32_t item = add_item({.bill = add_named_bill("ENG", "eng"), .ref = "ENG.01", .qty = "1", .rate = "100"});
  const int32_t claimed = add_stage({.name = "Claimed", .share = "40", .sort = 0, .item = item});
  add_deliverable({.stage = claimed, .name = "Kept"});
  const int32_t unclaimed = add_stage({.name = "Old", .share = "60", .sort = 1});
  const int32_t old_deliverable = add_deliverable({.stage = unclaimed});
  // A quantity on the linked item in a period is what makes the stage claimed. "Old" has no item,
  // so the import may remove it.
  set_qty(add_period({.no = 1}), item, "1", "0");
  const std::string path = workbook({{"Stage", "Share"}, {"New A", "#30"}, {"New B", "#70"}});
  auto e = import(path);
  ASSERT_TRUE(is_ok(e)) << message_of(e);
  EXPECT_EQ(e.value, 2);
  // The kept stage falls from 40 to 0, so the new shares alone total 100. Its deliverable stays
  // with it.
  EXPECT_EQ(stages(), "Claimed:0[Kept*1;],New A:30,New B:70");
  // New stages are numbered from 100, which lists them after the kept one at 0. The inner select
  // sets the order in which the sorts are joined.
  EXPECT_EQ(scalar("SELECT group_concat(sort) FROM (SELECT sort FROM eng_stages WHERE deleted_at IS NULL "
                   "ORDER BY sort)"),
            "0,100,101");
  // Only the stage "Old" is marked deleted; the row of its deliverable is left as it was.
  EXPECT_EQ(scalar("SELECT deleted_at IS NULL FROM eng_deliverables WHERE id = ?1", old_deliverable), "1");
  EXPECT_EQ(scalar("SELECT file FROM eng_references WHERE project_id = ?1", project), path);
  // This audit row has no entity_id, and in SQL one null operand makes the whole concatenation
  // null, hence the IFNULL. The count of 2 leaves out the kept stage.
  EXPECT_EQ(scalar("SELECT IFNULL(entity_id, 'none') || '|' || action || '|' || after FROM audit_events "
                   "WHERE entity = 'eng_bill'"),
            R"(none|import_fee_schedule|{"stages":2})");
  // The same workbook again: the first import's stages go, the sorts restart.
  ASSERT_TRUE(is_ok(import(path)));
  EXPECT_EQ(stages(), "Claimed:0[Kept*1;],New A:30,New B:70");
  // Each import adds its own reference, even for a path already recorded.
  EXPECT_EQ(count("SELECT COUNT(*) FROM eng_references"), 2);
  // These are "Old" and the first import's two stages; "Claimed" survives both imports.
  EXPECT_EQ(count("SELECT COUNT(*) FROM eng_stages WHERE deleted_at IS NOT NULL"), 3);
}

// A schedule of amounts that do not divide the fee evenly. Its shares are
// 9.9999, 33.3331 and 56.6669, which against the fee give 9999.95,
// 33333.28 and 56667.21.
const std::vector<Row> kUnevenAmounts = {
    {"Stage", "Amount"}, {"Concept", "#10000"}, {"Design", "33,333.33"}, {"Tender", "#56667.22"}};

// A stage keeps its amount when the sheet's amounts make the fee, they are whole cents and the
// stage has no share of its own. Otherwise it gets the fee times its rounded share: 30 % of
// 100000.55 is 30000.165, shown as 30000.17, while the stage beside it keeps 56667.22. Amounts of
// 0.005 and 2.995 become shares of 0.1667 and 99.8333, which give 0.01 and 2.99 of 3.00.
TEST_F(EngImportTest, AmountsThatMakeTheFeeAreKeptToTheCentInTheViewAndTheBill) {
  struct Case {
    const char* name;
    const char* fee;
    std::vector<Row> rows;
    const char* amounts;  // the view's stage amounts, then its total
    const char* fee_after;
    const char* rates;     // the engineering bill's items, rate_s in order
    const char* warnings;  // the view's, "" for none
  };
  // In the case short of the fee, the amounts add up to 100000.33, so no stage keeps its own.
  // 56667 / 100000.55 rounds to 56.6667 %, which gives back 56667.01, and the shares total 9.9999
  // + 33.3331 + 56.6667 = 99.9997, the figure in the warning.
  const std::vector<Case> cases = {
      // Shares of 99.9999, yet the kept amounts make the fee: no warning.
      {"amounts adding up to the fee", "100000.55", kUnevenAmounts, "10000.00,33333.33,56667.22=100000.55", "100000.55",
       "100000000,333333300,566672200", ""},
      {"amounts becoming the fee", "0", kUnevenAmounts, "10000.00,33333.33,56667.22=100000.55", "100000.55",
       "100000000,333333300,566672200", ""},
      {"amounts short of the fee go by their shares",
       "100000.55",
       {{"Stage", "Amount"}, {"Concept", "#10000"}, {"Design", "33,333.33"}, {"Tender", "#56667"}},
       "9999.95,33333.28,56667.01=100000.24",
       "100000.55",
       "99999500,333332800,566670100",
       "Stage shares total 99.9997 % (they should total 100 %)."},
      {"a share of its own rules its stage",
       "100000.55",
       {{"Stage", "Share", "Amount"}, {"Concept", "#30", "#43333.33"}, {"Design", "", "#56667.22"}},
       "30000.17,56667.22=86667.39",
       "100000.55",
       "300001700,566672200",
       "Stage shares total 86.6669 % (they should total 100 %)."},
      {"amounts finer than cents go by their shares",
       "0",
       {{"Stage", "Amount"}, {"Concept", "#0.005"}, {"Design", "#2.995"}},
       "0.01,2.99=3.00",
       "3.00",
       "100,29900",
       ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    exec("DELETE FROM eng_deliverables");
    exec("DELETE FROM eng_stages");
    set_settings(c.fee);
    ASSERT_TRUE(is_ok(import(workbook(c.rows))));
    const Json v = view("2025-01-01");
    std::string amounts;
    for (const auto& s : v["stages"]) amounts += (amounts.empty() ? "" : ",") + s["amount"].get<std::string>();
    EXPECT_EQ(amounts + "=" + v["totalAmount"].get<std::string>(), c.amounts);
    EXPECT_EQ(v["fee"], c.fee_after);
    std::string warnings;
    for (const auto& w : v["warnings"]) warnings += w.get<std::string>();
    EXPECT_EQ(warnings, c.warnings);
    auto built = call("build_eng_bill", {{"projectId", project}, {"version", version()}});
    ASSERT_TRUE(is_ok(built)) << message_of(built);
    // rate_s carries four decimals, so 10000.00 is stored as 100000000. The loop does not clear
    // the items of earlier cases, so the exact list also requires that a build leaves none of
    // those live.
    EXPECT_EQ(scalar("SELECT group_concat(rate_s) FROM (SELECT rate_s FROM boq_items WHERE basis = 'eng' AND "
                     "deleted_at IS NULL ORDER BY sort, id)"),
              c.rates);
  }
}

TEST_F(EngImportTest, AKeptAmountGivesWayToAnEditedShareOrFee) {
  set_settings("100000.55");
  ASSERT_TRUE(is_ok(import(workbook(kUnevenAmounts))));
  // Reads the view afresh at each call, so every expectation below sees the state after the latest
  // write.
  auto amounts = [&] {
    std::string out;
    const Json v = view("2025-01-01");
    for (const auto& s : v["stages"])
      out += (out.empty() ? "" : ",") + s["name"].get<std::string>() + "=" + s["amount"].get<std::string>();
    return out;
  };
  auto stage_id = [&](const char* name) {
    return std::stoi(scalar("SELECT id FROM eng_stages WHERE name = ?1 AND deleted_at IS NULL", name));
  };
  auto settings = [&](const char* fee, const char* sub) {
    return call("save_eng_settings",
                {{"projectId", project}, {"version", version()}, {"fee", fee}, {"subPct", sub}, {"apprPct", "100"}});
  };
  // A rename, and settings that keep the fee, keep the amounts.
  ASSERT_TRUE(is_ok(save_stage(stage_json(stage_id("Concept"), "Concept design", "9.9999"))));
  // The comma does not make this a new fee: it is compared by value, and 100,000.55 is what is
  // stored.
  ASSERT_TRUE(is_ok(settings("100,000.55", "40")));
  EXPECT_EQ(amounts(), "Concept design=10000.00,Design=33333.33,Tender=56667.22");
  // A new share is split from the fee again; the others keep theirs.
  ASSERT_TRUE(is_ok(save_stage(stage_json(stage_id("Design"), "Design", "33.3332"))));
  // 33.3332 % of 100000.55 is 33333.383. The other stages are not rebalanced, so the three now
  // come to 100000.60, which is 0.05 above the fee.
  EXPECT_EQ(amounts(), "Concept design=10000.00,Design=33333.38,Tender=56667.22");
  // A claimed stage kept by the next import at share 0 earns nothing more.
  const int32_t item = add_item({.bill = add_named_bill("ENG", "eng"), .ref = "ENG.03", .qty = "1", .rate = "1"});
  exec("UPDATE eng_stages SET boq_item_id = " + std::to_string(item) + " WHERE name = 'Tender'");
  set_qty(add_period({.no = 1}), item, "1", "0");
  // 43333.33 + 56667.22 is again the stored fee of 100000.55, so both new stages keep their
  // amounts.
  ASSERT_TRUE(is_ok(import(workbook({{"Stage", "Amount"}, {"Survey", "#43333.33"}, {"Works", "#56667.22"}}))));
  // Tender must lose its amount along with its share, or its 56667.22 would count on top of a full
  // fee. It comes last because its sort dates from third place in the first import.
  EXPECT_EQ(amounts(), "Survey=43333.33,Works=56667.22,Tender=0.00");
  // A new fee is split by the shares.
  ASSERT_TRUE(is_ok(settings("200000", "40")));
  // The stored shares are 43.3331 and 56.6669, and 200000 times these gives 86666.20 and
  // 113333.80.
  EXPECT_EQ(amounts(), "Survey=86666.20,Works=113333.80,Tender=0.00");
}

TEST_F(EngImportTest, RefusalsWriteNothing) {
  // Thirty notes put the header on the 31st row, one beyond the rows searched.
  std::vector<Row> late_header(30, Row{"Note"});
  late_header.push_back({"Stage"});
  late_header.push_back({"Concept"});
  // With 29 notes the header is the 30th row, the last one searched. This workbook is accepted
  // further down.
  std::vector<Row> offset_header(29, Row{"Note"});
  offset_header.push_back({"Stage"});
  offset_header.push_back({"Concept"});
  const auto no_sheets = scratch / "empty.xlsx";
  {
    // A readable package that lists no sheets, so it gets past the reader and has a refusal of its
    // own, unlike the damaged file.
    Members m = xlsx_members({});
    write_zip(no_sheets, m);
  }
  const auto damaged = scratch / "damaged.xlsx";
  write_bytes(damaged, "not a zip");
  write_bytes(scratch / "fees.csv", "Stage,Amount");
  struct Case {
    std::string path;
    const char* answer;
  };
  const std::vector<Case> cases = {
      {workbook({{"Name", "Amount"}, {"Concept", "#1"}}), "No header row with Stage / Phase found."},
      {workbook(late_header), "No header row with Stage / Phase found."},
      {workbook({{"Stage", "Amount"}, {"", "#1"}}), "No stages were found below the header."},
      {workbook({{"Stage", "Amount"}, {"Total", "#1"}}), "No stages were found below the header."},
      {no_sheets.string(), "The workbook is empty."},
      {(scratch / "missing.xlsx").string(), "Cannot read the workbook: "},
      {damaged.string(), "Cannot read the workbook: "},
      {(scratch / "fees.csv").string(), "Cannot read the workbook: Cannot detect file format"},
  };
  const int32_t v = version();
  for (const auto& c : cases) {
    auto e = import(c.path);
    EXPECT_EQ(kind_of(e), "invalid") << c.path;
    // Only the start is compared, since the reader's own reason may follow the colon.
    EXPECT_EQ(message_of(e).rfind(c.answer, 0), 0u) << c.path << ": " << message_of(e);
  }
  // Rows are counted from the first row that holds a value.
  ASSERT_TRUE(is_ok(import(workbook(offset_header, 5))));
  // The header is on sheet row 34 but is the 30th counted from row 5. As this is the only import
  // accepted so far, v + 1 also shows that the refusals left the version alone.
  EXPECT_EQ(version(), v + 1);
  // The accepted import has made v stale, so a good workbook is now refused for its version only.
  EXPECT_EQ(kind_of(import(workbook({{"Stage"}, {"Concept"}}), v)), "conflict");
  EXPECT_EQ(count("SELECT COUNT(*) FROM eng_references"), 1);
}

}  // namespace
}  // namespace corvane::testing
