// The register and one variation: line values (each line rounded before the
// sum), list order, age while pending, the integration flag, the records'
// shapes and who may read them.
#include <vector>

#include "support/variation_fixture.h"

namespace corvane::testing {
namespace {

class VariationRegisterTest : public VariationFixture {};

TEST_F(VariationRegisterTest, LinesAreValuedByModeAndRoundedBeforeTheSum) {
  // An omission is valued at its item's rate, so this item at one cent lets the last case reach
  // half a cent: 0.5 × 0.01 = 0.005, stored as an omission and shown as -0.01.
  const int32_t no_rate = add_item({.bill = bill_a, .ref = "A.2", .qty = "1", .rate = "0.01"});
  struct Case {
    const char* name;
    std::vector<Line> lines;
    std::vector<std::string> amounts;
    std::string total;
  };
  // Omissions take the item's rate and come out negative whichever sign was entered: 3 × 12 = 36
  // gives -36.00, and the line's own 15 plays no part. A rate change is worth the quantity times
  // the difference, so 10 × (12 − 10.5) = 15.00. The half-cent pair fixes the order of rounding:
  // two lines of 0.005 become 0.01 each and total 0.02, where rounding after the sum would give
  // 0.01.
  const std::vector<Case> cases = {
      {"added work", {{.qty = "2.5", .rate = "10"}}, {"25.00"}, "25.00"},
      {"omission at the item's rate, whatever its own",
       {{.mode = "omit", .qty = "3", .rate = "15", .item = item_a}},
       {"-36.00"},
       "-36.00"},
      {"omission entered negative",
       {{.mode = "omit", .qty = "-3", .rate = "15", .item = item_a}},
       {"-36.00"},
       "-36.00"},
      {"rate change up", {{.mode = "rate", .qty = "10", .rate = "12", .item = item_b}}, {"15.00"}, "15.00"},
      {"rate change down", {{.mode = "rate", .qty = "10", .rate = "9", .item = item_b}}, {"-15.00"}, "-15.00"},
      {"half a cent twice", {{.qty = "0.5", .rate = "0.01"}, {.qty = "1", .rate = "0.005"}}, {"0.01", "0.01"}, "0.02"},
      {"omitted half a cent", {{.mode = "omit", .qty = "0.5", .rate = "9", .item = no_rate}}, {"-0.01"}, "-0.01"},
  };
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The counter gives each case a reference of its own, because a reference already in use in
    // the project is refused.
    const int32_t id = create_variation({.ref = "VO-" + std::to_string(++n)});
    for (const auto& l : c.lines) add_line(id, l);
    const Json d = detail(id);
    // This must stop the test on a mismatch, since the loop below indexes the lines by the
    // expected count.
    ASSERT_EQ(d["lines"].size(), c.amounts.size());
    for (size_t i = 0; i < c.amounts.size(); ++i) EXPECT_EQ(d["lines"][i]["amount"], c.amounts[i]);
    EXPECT_EQ(d["row"]["amount"], c.total);
    EXPECT_EQ(d["row"]["lines"], static_cast<int>(c.amounts.size()));
  }
}

TEST_F(VariationRegisterTest, LinesWithoutAnItemRateUseTheirOwnRate) {
  const int32_t id = create_variation();
  // While linked, both lines are valued against item_a's rate of 12: the omission at -(2 × 12) =
  // -24.00 and the rate change at 3 × (4 − 12) = -24.00. Once the link is gone the omission falls
  // back to its own rate, -(2 × 7), and the rate change has no rate to subtract, so it counts in
  // full as 3 × 4.
  const int32_t omit = add_line(id, {.mode = "omit", .qty = "2", .rate = "7", .item = item_a});
  const int32_t rate = add_line(id, {.mode = "rate", .qty = "3", .rate = "4", .item = item_a});
  // The item goes away from under the lines: they join no row any more.
  insert("UPDATE variation_items SET boq_item_id = NULL WHERE id IN (?1, ?2)", omit, rate);
  const Json d = detail(id);
  EXPECT_EQ(d["lines"][0]["amount"], "-14.00");
  EXPECT_EQ(d["lines"][1]["amount"], "12.00");
  EXPECT_EQ(d["lines"][0]["originalRate"], nullptr);
  EXPECT_EQ(d["lines"][0]["itemRef"], nullptr);
}

TEST_F(VariationRegisterTest, RowsAndLinesCarryEveryKeyInOrder) {
  const int32_t id = create_variation({.reason = "Client request"});
  // The blank description is filled from the item, which is why "Item B.1" is expected below. The
  // amount is 12.5 × (13 − 10.5) = 31.25.
  add_line(id, {.mode = "rate", .qty = "12.5", .rate = "13", .item = item_b, .description = ""});
  // A soft-deleted item still shows its reference and rate.
  insert("UPDATE boq_items SET deleted_at = 'x' WHERE id = ?1", item_b);
  const Json d = detail(id);
  const Json row = {{"id", id},
                    {"ref", "VO-01"},
                    {"title", "Extra works"},
                    {"reason", "Client request"},
                    {"date", "2026-03-01"},
                    {"status", "draft"},
                    {"integration", "separate"},
                    {"billId", nullptr},
                    {"approvedDate", nullptr},
                    {"amount", "31.25"},
                    {"lines", 1},
                    {"ageDays", nullptr},
                    {"integrated", false},
                    {"createdDeleted", 0},
                    {"billLabel", nullptr}};
  // Comparing the dumped text makes the order of the keys count, and tells a key holding null from
  // a key left out.
  EXPECT_EQ(d["row"].dump(), row.dump());
  const Json line = d["lines"][0];
  const Json expected = {
      {"id", line["id"]}, {"boqItemId", item_b}, {"itemRef", "B.1"}, {"description", "Item B.1"}, {"unit", "m"},
      {"qty", "12.5"},    {"rate", "13"},        {"mode", "rate"},   {"originalRate", "10.5"},    {"amount", "31.25"}};
  EXPECT_EQ(line.dump(), expected.dump());
  // The list and the detail must give the same row, so a key added to one has to be added to the
  // other.
  EXPECT_EQ(list()[0].dump(), row.dump());
}

TEST_F(VariationRegisterTest, ListIsByDateThenReferenceAsText) {
  // Ages are counted from this fixed day: a pending variation dated 1 March is 10 days old, and
  // one dated 1 April would be -21 but is held at 0.
  set_today(2026, 3, 11);
  // The rows are created out of their expected order, so neither id nor insertion order can pass
  // for the sort. On the shared date "VO-10" comes before "VO-2", because the text compares '1'
  // with '2'.
  const int32_t late = create_variation({.ref = "VO-2", .date = "2026-03-05"});
  const int32_t ten = create_variation({.ref = "VO-10", .date = "2026-03-05"});
  const int32_t early = create_variation({.ref = "VO-9", .date = "2026-03-01"});
  const int32_t future = create_variation({.ref = "VO-3", .date = "2026-04-01"});
  // By its date this one would lead the list, so its absence shows that deleted variations are
  // left out.
  const int32_t gone = create_variation({.ref = "VO-0", .date = "2026-01-01"});
  must_move(gone, "delete");
  for (int32_t id : {early, future}) {
    add_line(id, {.qty = "1", .rate = "1"});
    must_move(id, "submit");
  }
  const Json rows = list();
  ASSERT_EQ(rows.size(), 4u);
  EXPECT_EQ(rows[0]["id"], early);
  EXPECT_EQ(rows[1]["id"], ten);
  EXPECT_EQ(rows[2]["id"], late);
  EXPECT_EQ(rows[3]["id"], future);
  EXPECT_EQ(rows[0]["ageDays"], 10);
  EXPECT_EQ(rows[3]["ageDays"], 0) << "a date in the future";
  // This row is still a draft, and age is given for pending variations; without lines its amount
  // is "0.00", not null.
  EXPECT_EQ(rows[1]["ageDays"], nullptr);
  EXPECT_EQ(rows[1]["amount"], "0.00");
  // A deleted variation frees its reference.
  EXPECT_TRUE(is_ok(save_header({.ref = "VO-0"})));
}

TEST_F(VariationRegisterTest, ReadersNeedTheWindowAndTheProject) {
  const int32_t id = create_variation();
  struct Case {
    const char* username;
    std::vector<std::string> roles;
    const char* edition;
    bool member;
    const char* message;  // nullptr: allowed
  };
  // Each refused user lacks one thing: the estimator is a member without the right role, the
  // outsider has the role without membership. The viewer edition does not stop reading.
  const std::vector<Case> cases = {
      {"estimator", {"estimator"}, "full", true, "You do not have permission to do this."},
      {"outsider", {"commercial"}, "full", false, "You are not a member of this project."},
      {"viewer", {"commercial"}, "viewer", true, nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.username);
    sign_in_as(c.username, c.roles, c.edition, c.member);
    for (auto e : {call("list_variations", {{"projectId", project}}), call("get_variation", {{"id", id}})}) {
      if (c.message) {
        EXPECT_EQ(kind_of(e), "forbidden");
        EXPECT_EQ(message_of(e), c.message);
      } else {
        EXPECT_TRUE(is_ok(e)) << message_of(e);
      }
    }
  }
  // The loop leaves its last user signed in, so the remaining calls need the admin back.
  sign_in_admin();
  EXPECT_EQ(message_of(call("list_variations", {{"projectId", 9999}})), "Project not found.");
  must_move(id, "delete");
  EXPECT_EQ(message_of(call("get_variation", {{"id", id}})), "Record not found.");
}

TEST_F(VariationRegisterTest, InputRecordsAcceptObjectsAndArraysOnly) {
  const int32_t id = create_variation();
  // The version is read anew on each call, because a line that is accepted raises it.
  auto line = [&](JsonIn l) {
    return call("save_vo_line", {{"variationId", id}, {"version", version()}, {"line", std::move(l)}});
  };
  // An array is read by position, in the key order of the line record: id, item, reference,
  // description, unit, quantity, rate, mode, original rate, amount. The amount is therefore 2 × 3
  // = 6.00, whatever stands in the last two places.
  JsonIn as_array = JsonIn::array({nullptr, nullptr, "ignored", "Pipe", "m", "2", "3", "add", "99", "0"});
  auto e = line(as_array);
  ASSERT_TRUE(is_ok(e)) << message_of(e);
  EXPECT_EQ(detail(id)["lines"][0]["amount"], "6.00") << "itemRef, originalRate and amount carry nothing";

  // A key must be present even where its value is ignored, and the refusal names the missing one.
  JsonIn no_amount = line_json({});
  no_amount.erase("amount");
  EXPECT_NE(message_of(line(no_amount)).find("amount"), std::string::npos);
  JsonIn number_qty = line_json({});
  number_qty["qty"] = 2;
  EXPECT_EQ(line(number_qty).kind, Envelope::Kind::Rejected);
  // Dropping the last element leaves nine of the ten places, and a short array is refused like an
  // object with a missing key.
  as_array.erase(as_array.size() - 1);
  EXPECT_EQ(line(as_array).kind, Envelope::Kind::Rejected);

  JsonIn header = header_json({});
  header.erase("ref");
  // A misnamed key does not stand in for the right one; the message has to name "ref".
  header["reference"] = "VO-9";
  auto h = call("save_variation", {{"projectId", project}, {"version", version()}, {"header", header}});
  EXPECT_EQ(h.kind, Envelope::Kind::Rejected);
  EXPECT_NE(message_of(h).find("ref"), std::string::npos);
}

}  // namespace
}  // namespace corvane::testing
