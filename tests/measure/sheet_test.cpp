// Measurement sheets: the quantity of the dimension lines, the refusals of a
// save in their order, the strict reading of the argument, the stored and
// listed forms with the lenient reading of stored lines, and deletion.
#include <vector>

#include "support/measurement_fixture.h"

namespace corvane::testing {
namespace {

// Saves measurement sheets through the fixture and checks the quantity worked out from their
// lines, the stored row and the listing. Two readers of the lines are covered: a save refuses a
// malformed line with a message, while the listing turns stored lines it cannot read into an empty
// list and still shows the sheet. The quantity is computed at save time and stored, so later
// changes to the stored lines do not alter it. Refusal cases start from a valid sheet and override
// a few fields, so the expected message can be traced to those fields.
class SheetTest : public MeasurementFixture {};

// The arguments of line() are n, l, w, h and factor, and a line is worth their product: 2 x 5 x 4
// x 0.2 x 1.5 = 12. A blank value counts as 1 as long as one of the four dimensions is given;
// without any, the line is worth 0, even with factor 5. Results have four decimals with halves
// rounded away from zero, so -0.00005 gives -0.0001.
TEST_F(SheetTest, QuantityFollowsTheLines) {
  const int32_t it = item();
  struct Case {
    const char* name;
    JsonIn dims;
    std::string qty;
  };
  const std::vector<Case> cases = {
      {"blank fields count 1", JsonIn::array({line("2", "3")}), "6"},
      {"a blank n counts 1 once l is given", JsonIn::array({line("", "3")}), "3"},
      {"only a factor is worth 0", JsonIn::array({line("", "", "", "", "5")}), "0"},
      {"an all-blank line is worth 0", JsonIn::array({line("")}), "0"},
      {"thousands commas", JsonIn::array({line("1,000")}), "1000"},
      {"spaces round a value", JsonIn::array({line(" 2.5 ")}), "2.5"},
      {"scientific notation", JsonIn::array({line("1e3")}), "1000"},
      {"each line rounded before the sum", JsonIn::array({line("0.33333"), line("0.00005")}), "0.3334"},
      {"negative halves away from zero", JsonIn::array({line("-0.00005")}), "-0.0001"},
      {"no lines", JsonIn::array(), "0"},
      {"everything multiplied", JsonIn::array({line("2", "5", "4", "0.2", "1.5")}), "12"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The sent quantity disagrees and is ignored.
    const int32_t id = new_sheet(sheet(it, {{"dims", c.dims}, {"qty", "999"}}));
    // Sheets from earlier cases stay in the project, so the one just saved is picked out by its
    // id.
    for (const auto& s : sheets()) {
      if (s["id"] == id) {
        EXPECT_EQ(s["qty"], c.qty);
      }
    }
  }
}

// The cases with two faults fix these steps: number before status, status before item, date before
// lines, field checks before the version, and the version before the lookup of the sheet being
// updated. As with positions, a record of another project and a deleted one get different
// messages.
TEST_F(SheetTest, RefusalsComeInOrderAndWriteNothing) {
  const int32_t it = item();
  const int32_t foreign_item = item(other);
  const int32_t foreign_ir = new_ir({}, other);
  const int32_t gone_ir = new_ir();
  // Deleted through the command, with the version read at that moment because the calls above may
  // have moved it. The assertion stops the test if the setup fails, since the "deleted IR" case
  // would then be testing a live one.
  ASSERT_TRUE(is_ok(call("delete_ir", {{"id", gone_ir}, {"version", version()}})));
  const int32_t foreign_sheet = new_sheet(sheet(foreign_item), other);
  const int32_t gone_sheet = new_sheet(sheet(it));
  ASSERT_TRUE(is_ok(call("delete_sheet", {{"id", gone_sheet}, {"version", version()}})));
  struct Case {
    const char* name;
    JsonIn with;
    int32_t version_delta;
    std::string kind, message;
  };
  // Line numbers in messages count from 1, and the text is quoted as sent, blanks included. The
  // two size limits differ: 1e20 x 1e20 already fails while the line is being multiplied, so the
  // message names the line. 1e15 can be multiplied, but in ten-thousandths it is 1e19, more than a
  // signed 64-bit integer holds, so the total is refused instead.
  const std::vector<Case> cases = {
      {"number before status", {{"no", "  "}, {"status", "x"}}, 0, "invalid", "Sheet number is required."},
      {"status with a capital", {{"status", "Approved"}}, 0, "invalid", "Unknown status."},
      {"status before item", {{"status", "open"}, {"itemId", foreign_item}}, 0, "invalid", "Unknown status."},
      {"another project's item", {{"itemId", foreign_item}}, 0, "notFound", "BOQ item not found."},
      {"another project's IR", {{"irId", foreign_ir}}, 0, "notFound", "IR not found."},
      {"a deleted IR", {{"irId", gone_ir}}, 0, "notFound", "Record not found."},
      {"not a calendar date", {{"date", "2024-02-30"}}, 0, "invalid", "Sheet date must be a date (YYYY-MM-DD)."},
      {"date before lines",
       {{"date", ""}, {"dims", {line("x")}}},
       0,
       "invalid",
       "Sheet date must be a date (YYYY-MM-DD)."},
      {"a value that is not a number",
       {{"dims", {line("2"), line(" abc ")}}},
       0,
       "invalid",
       "Line 2: \" abc \" is not a number"},
      // A comma only separates thousands: a decimal comma is never read as a larger number.
      {"a comma is never a decimal point", {{"dims", {line("1,5")}}}, 0, "invalid", "Line 1: \"1,5\" is not a number"},
      {"commas alone", {{"dims", {line(",,")}}}, 0, "invalid", "Line 1: \",,\" is not a number"},
      {"a factor that is not a number",
       {{"dims", {line("2", "", "", "", "x")}}},
       0,
       "invalid",
       "Line 1: \"x\" is not a number"},
      {"beyond the decimal range",
       {{"dims", {line("1e20", "1e20")}}},
       0,
       "invalid",
       "Line 1: the quantity is too large."},
      {"too large to store", {{"dims", {line("1e15")}}}, 0, "invalid", "Quantity is too large."},
      {"validation before a stale version", {{"status", "x"}}, -1, "invalid", "Unknown status."},
      {"a stale version before another project's sheet",
       {{"id", foreign_sheet}},
       -1,
       "conflict",
       "Someone saved a newer copy of this project."},
      {"another project's sheet", {{"id", foreign_sheet}}, 0, "notFound", "Sheet not found."},
      {"a deleted sheet", {{"id", gone_sheet}}, 0, "notFound", "Record not found."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const int32_t v = version();
    // The setup has already written audit rows for sheets, so the count is compared with its value
    // before the call and not with zero.
    const int64_t audits = audit_rows("measurement_sheet");
    auto r = save_sheet(sheet(it, c.with), std::nullopt, v + c.version_delta);
    EXPECT_EQ(kind_of(r), c.kind);
    EXPECT_EQ(message_of(r), c.message);
    EXPECT_EQ(version(), v);
    EXPECT_EQ(audit_rows("measurement_sheet"), audits);
  }
}

// Decoding errors name the argument and the command, which the shared prefix holds. As no version
// is used up by a rejected call, a single comparison after the loop covers all the cases.
TEST_F(SheetTest, MalformedArgumentsAreRejectedBeforeTheBody) {
  const int32_t it = item();
  const std::string prefix = "rejected: invalid args `sheet` for command `save_sheet`: ";
  JsonIn no_factor = line("1");
  no_factor.erase("factor");
  // Carries two faults: n is a number and desc is missing. The wrong type must be reported,
  // because a missing key is known only once the whole object has been read.
  JsonIn number_n = line("1");
  number_n["n"] = 2;
  number_n.erase("desc");
  struct Case {
    const char* name;
    JsonIn sheet;
    std::string reason;
  };
  // Arrays of the wrong length get two different messages. Too few elements names the record and
  // the length it needs, 6 for a line and 9 for a sheet; too many says that fewer were expected.
  const std::vector<Case> cases = {
      {"five strings", sheet(it, {{"dims", {{"a", "1", "2", "3", "4"}}}}),
       "invalid length 5, expected struct DimLine with 6 elements"},
      {"seven strings", sheet(it, {{"dims", {{"a", "1", "2", "3", "4", "5", "6"}}}}),
       "invalid length 7, expected fewer elements in array"},
      {"an empty object", sheet(it, {{"dims", {JsonIn::object()}}}), "missing field `desc`"},
      {"no factor", sheet(it, {{"dims", {no_factor}}}), "missing field `factor`"},
      {"a number before a missing key", sheet(it, {{"dims", {number_n}}}),
       "invalid type: integer `2`, expected a string"},
      {"null as a line", sheet(it, {{"dims", {nullptr}}}), "invalid type: null, expected struct DimLine"},
      {"an object for the list", sheet(it, {{"dims", JsonIn::object()}}), "invalid type: map, expected a sequence"},
      {"no status",
       [&] {
         auto s = sheet(it);
         s.erase("status");
         return s;
       }(),
       "missing field `status`"},
      {"ten values", JsonIn::array({nullptr, "S", it, "", JsonIn::array(), "0", "draft", "2025-01-01", nullptr, 1}),
       "invalid length 10, expected fewer elements in array"},
      {"eight values", JsonIn::array({nullptr, "S", it, "", JsonIn::array(), "0", "draft", "2025-01-01"}),
       "invalid length 8, expected struct Sheet with 9 elements"},
  };
  const int32_t v = version();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(message_of(save_sheet(c.sheet)), prefix + c.reason);
  }
  EXPECT_EQ(version(), v);
  // The array form of the record, with a line in array form, is accepted.
  auto r = save_sheet(JsonIn::array(
      {nullptr, "S-9", it, "", {{"Slab", "2", "5", "4", "0.2", "1"}}, "0", "draft", "2025-01-01", nullptr}));
  ASSERT_TRUE(is_ok(r)) << message_of(r);
  // Whichever form a line arrives in, it is stored as an object with named keys.
  EXPECT_EQ(scalar("SELECT dims FROM measurement_sheets WHERE id = ?1", r.value.get<int32_t>()),
            R"([{"desc":"Slab","n":"2","l":"5","w":"4","h":"0.2","factor":"1"}])");
}

// The sheet's own texts are trimmed and its date padded, but the values inside a line are kept
// exactly as typed: " 1,000 " keeps its blanks and comma, and is still read as 1000 for the
// quantity.
TEST_F(SheetTest, StoredAndListedForms) {
  const int32_t it = item();
  const int32_t ir_id = new_ir();
  // The keys are sent in reverse to show that storage uses its own fixed order, from desc to
  // factor. The tab in the text must come back as an escaped \t in the stored JSON.
  JsonIn shuffled = {{"factor", "1"}, {"h", ""}, {"w", ""}, {"l", " 1,000 "}, {"n", "2"}, {"desc", "Tab\there"}};
  const int32_t v = version();
  const int32_t id = new_sheet(sheet(
      it, {{"no", "  S-2 "}, {"location", " Roof "}, {"date", " 2025-3-7 "}, {"dims", {shuffled}}, {"irId", ir_id}}));
  EXPECT_EQ(version(), v + 1);
  EXPECT_EQ(
      scalar("SELECT no || '|' || location || '|' || date || '|' || dims FROM measurement_sheets WHERE id = ?1", id),
      R"(S-2|Roof|2025-03-07|[{"desc":"Tab\there","n":"2","l":" 1,000 ","w":"","h":"","factor":"1"}])");
  // The number is logged as sent, but the quantity is the computed one: 2 x 1000 = 2000.
  EXPECT_EQ(last_audit(), "measurement_sheet|" + std::to_string(id) +
                              R"(|create|NULL|{"no":"  S-2 ","qty":"2000","status":"approved"})");
  // These two are saved after S-2 but must be listed before it. S-1 has the earlier date; S-10
  // shares the date of S-2 and comes first because numbers are compared as text, where "1" sorts
  // before "2".
  new_sheet(sheet(it, {{"no", "S-10"}, {"date", "2025-03-07"}}));
  new_sheet(sheet(it, {{"no", "S-1"}, {"date", "2025-03-06"}}));
  const Json list = sheets();
  ASSERT_EQ(list.size(), 3u);
  EXPECT_EQ(list[0]["no"], "S-1");
  EXPECT_EQ(list[1]["no"], "S-10");
  // Compared as text, so the order of the keys is part of what is checked.
  EXPECT_EQ(
      list[2].dump(),
      R"({"id":)" + std::to_string(id) + R"(,"no":"S-2","itemId":)" + std::to_string(it) +
          R"(,"location":"Roof","dims":[{"desc":"Tab\there","n":"2","l":" 1,000 ","w":"","h":"","factor":"1"}],"qty":"2000","status":"approved","date":"2025-03-07","irId":)" +
          std::to_string(ir_id) + "}");
  // An update keeps the id and audits as an update.
  ASSERT_TRUE(is_ok(save_sheet(sheet(it, {{"id", id}, {"status", "draft"}}))));
  // The quantity is worked out again from the lines of the update, so the former 2000 does not
  // survive.
  EXPECT_EQ(scalar("SELECT status || '|' || qty_s FROM measurement_sheets WHERE id = ?1", id), "draft|0");
  EXPECT_NE(last_audit().find("|update|"), std::string::npos);
}

// A single unreadable line empties the whole list, not just its own entry. The sheet itself must
// still be listed with its stored quantity, 2 x 3 = 6, which shows that listing does not recompute
// it.
TEST_F(SheetTest, StoredLinesThatCannotBeReadListAsNone) {
  const int32_t it = item();
  const int32_t id = new_sheet(sheet(it, {{"dims", {line("2", "3")}}}));
  // Repeated keys are refused even when the key is not one of a line's own, as with x, and key
  // names are case-sensitive: "N" does not stand in for "n".
  const std::vector<std::pair<const char*, std::string>> cases = {
      {"not a list", "{}"},
      {"null", "null"},
      {"a line without factor", R"([{"desc":"","n":"","l":"","w":"","h":""}])"},
      {"a number", R"([{"desc":"","n":2,"l":"","w":"","h":"","factor":""}])"},
      {"a repeated key", R"([{"desc":"","n":"1","n":"2","l":"","w":"","h":"","factor":""}])"},
      {"a key of another name twice", R"([{"x":1,"x":2,"desc":"","n":"1","l":"","w":"","h":"","factor":""}])"},
      {"a key in capitals", R"([{"desc":"","N":"1","l":"","w":"","h":"","factor":""}])"},
      {"seven strings", R"([["","","","","","",""]])"},
  };
  for (const auto& [name, stored] : cases) {
    SCOPED_TRACE(name);
    // Written straight into the column because a save always stores lines in its own form and
    // could not produce these texts.
    insert("UPDATE measurement_sheets SET dims = ?2 WHERE id = ?1", id, stored);
    const Json list = sheets();
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0]["dims"], Json::array());
    EXPECT_EQ(list[0]["qty"], "6");
  }
  // A seventh key of another name is read and never listed.
  insert("UPDATE measurement_sheets SET dims = ?2 WHERE id = ?1", id,
         R"([{"x":[1],"desc":"a","n":"1","l":"","w":"","h":"","factor":""},["b","2","","","",""]])");
  EXPECT_EQ(sheets()[0]["dims"].dump(), R"([{"desc":"a","n":"1","l":"","w":"","h":"","factor":""},)"
                                        R"({"desc":"b","n":"2","l":"","w":"","h":"","factor":""}])");
}

// A refused deletion must leave the sheet intact: the first call has a stale version, and the
// second, with the current one, still finds the sheet and removes it.
TEST_F(SheetTest, DeletionIsFinalAndNeedsWriteAccess) {
  const int32_t it = item();
  const int32_t id = new_sheet(sheet(it));
  const int32_t v = version();
  EXPECT_EQ(message_of(call("delete_sheet", {{"id", id}, {"version", v - 1}})),
            "Someone saved a newer copy of this project.");
  auto r = call("delete_sheet", {{"id", id}, {"version", v}});
  ASSERT_TRUE(is_ok(r)) << message_of(r);
  EXPECT_TRUE(r.value.is_null());
  EXPECT_EQ(version(), v + 1);
  EXPECT_EQ(last_audit(), "measurement_sheet|" + std::to_string(id) + "|delete|NULL|NULL");
  EXPECT_EQ(sheets(), Json::array());
  // Sent with the version as raised by the deletion, so the refusal comes from the deleted sheet
  // and not from a conflict. The save that follows shows that an update cannot bring the sheet
  // back either.
  EXPECT_EQ(message_of(call("delete_sheet", {{"id", id}, {"version", v + 1}})), "Record not found.");
  EXPECT_EQ(message_of(save_sheet(sheet(it, {{"id", id}}))), "Record not found.");
}

}  // namespace
}  // namespace corvane::testing
