// Instructions against provisional and prime-cost sums: the list, saves with
// their refusals in order, and deletions.
#include <string>
#include <vector>

#include "support/sums_fixture.h"

namespace corvane::testing {
namespace {

// Sends instructions through the save, list and delete commands and checks the replies, the stored
// rows and the project version. SetUp leaves one item that counts as a sum and one that does not,
// and the tests share their ids through the fields at the end. save and remove read the current
// version at the moment of the call unless a test passes one, so calls can follow one another
// without a conflict. Where a test needs particular rows, it writes them straight into the tables
// with add_instruction and exec.
class SumInstructionsTest : public SumsFixture {
 protected:
  void SetUp() override {
    SumsFixture::SetUp();
    // The bill's name is what makes PS1 a sum: once a later test renames this bill to Finishes,
    // saving against the item is refused.
    sums = add_named_bill("Provisional Sums");
    sum = add_item({.bill = sums, .ref = "PS1", .qty = "1", .rate = "5000"});
    other = add_item(
        {.bill = add_named_bill("Substructure", "measured", std::nullopt, 1), .ref = "X1", .qty = "1", .rate = "1"});
  }
  // Has neither id nor qty, so saving it as it stands creates a new instruction without a
  // quantity. Tests add those keys where they need them.
  JsonIn instruction(const std::string& ref = "PSI-001", const std::string& amount = "1500") {
    return {{"itemId", sum}, {"ref", ref}, {"date", "2026-03-05"}, {"description", " Tiles "}, {"amount", amount}};
  }
  Envelope save(const JsonIn& in, std::optional<int32_t> v = std::nullopt) {
    return call("save_instruction", {{"projectId", project}, {"version", v.value_or(version())}, {"instruction", in}});
  }
  Envelope remove(int32_t id, std::optional<int32_t> v = std::nullopt) {
    return call("delete_instruction", {{"id", id}, {"version", v.value_or(version())}});
  }
  // EXPECT is used because ASSERT cannot be used in a function that returns a value. After a
  // failed call the test therefore runs on with whatever value the reply holds.
  Json listed() {
    auto e = call("list_instructions", {{"projectId", project}});
    EXPECT_TRUE(is_ok(e)) << message_of(e);
    return e.value;
  }
  // Has no filter, so deleted rows and those of other projects would count too; zero means the
  // table is empty.
  int64_t rows() { return count("SELECT COUNT(*) FROM ps_instructions"); }

  int32_t sums = 0, sum = 0, other = 0;
};

TEST_F(SumInstructionsTest, RefusalsComeInOrderAndWriteNothing) {
  // Starts from a fresh valid instruction on each call, so a change made for one case cannot leak
  // into the next.
  auto with = [&](std::initializer_list<std::pair<const char*, JsonIn>> changes) {
    JsonIn in = instruction();
    for (const auto& [k, v] : changes) in[k] = v;
    return in;
  };
  struct Case {
    JsonIn in;
    const char* message;
  };
  // Several cases break more than one rule, and the message shows which check runs first: item,
  // reference, date, amount, then quantity. The first has an ordinary item, a blank reference and
  // a bad date, and is refused for the item. An id that no item has gets the same message as an
  // ordinary item. The last amount, 10 to the power 20, does read as a number but is beyond a
  // 64-bit integer, so it gets its own message.
  const std::vector<Case> cases = {
      {with({{"itemId", other}, {"ref", " "}, {"date", "x"}}),
       "Instructions are issued against provisional or prime cost sum items."},
      {with({{"itemId", 999999}}), "Instructions are issued against provisional or prime cost sum items."},
      {with({{"ref", "  "}, {"date", "x"}}), "Instruction reference is required."},
      {with({{"date", "05/03/2026"}, {"amount", "x"}}), "Instruction date must be a date (YYYY-MM-DD)."},
      {with({{"amount", "12a"}, {"qty", "x"}}), "Amount must be a number."},
      {with({{"qty", "two"}}), "Quantity must be a number."},
      {with({{"amount", "100000000000000000000"}}), "Amount is too large."},
  };
  // Taken once, before the loop. save reads the version afresh for each case, so a refusal that
  // raised it would go unnoticed there; the comparison with v further down catches it.
  const int32_t v = version();
  for (const auto& c : cases) {
    auto e = save(c.in);
    EXPECT_EQ(kind_of(e), "invalid") << c.in.dump();
    EXPECT_EQ(message_of(e), c.message) << c.in.dump();
  }
  auto stale = save(instruction(), v - 1);
  EXPECT_EQ(kind_of(stale), "conflict");
  EXPECT_EQ(message_of(stale), "Someone saved a newer copy of this project.");
  EXPECT_EQ(rows(), 0);
  EXPECT_EQ(version(), v);
  // Access comes before the item check.
  sign_in_member("subcon", {"subcon"});
  EXPECT_EQ(message_of(save(with({{"itemId", other}}))), "You do not have permission to do this.");
  sign_in_member("viewer", {"payment"}, "viewer");
  // The instruction is valid, so the refusal can come only from who is signed in.
  EXPECT_EQ(message_of(save(instruction())), "This edition is read-only.");
  EXPECT_EQ(rows(), 0);
}

TEST_F(SumInstructionsTest, SavedValuesAreStoredAsTheRulesSayAndListed) {
  struct Case {
    const char* amount;
    JsonIn qty;
    const char* listed_amount;
    JsonIn listed_qty;
  };
  // Amounts keep two decimals and quantities four, with halves rounded up here: 0.005 becomes 0.01
  // and 0.00005 becomes 0.0001. A blank amount counts as 0.00, but a blank quantity is stored as
  // none. Thousands commas are dropped, and a listed quantity loses its trailing zeros.
  const std::vector<Case> cases = {
      {"", nullptr, "0.00", nullptr},         {"1,250.5", "", "1250.50", nullptr},
      {"-300", "   ", "-300.00", nullptr},    {"1500", "2.50000", "1500.00", "2.5"},
      {"0.005", "0.00005", "0.01", "0.0001"},
  };
  // The instructions share one date and are numbered PSI-0 to PSI-4, so the list sorts them by
  // reference and the newest is at index k. An eleventh case would break this, because PSI-10
  // sorts before PSI-2 as text.
  for (size_t k = 0; k < cases.size(); ++k) {
    JsonIn in = instruction("PSI-" + std::to_string(k), cases[k].amount);
    in["qty"] = cases[k].qty;
    auto e = save(in);
    ASSERT_TRUE(is_ok(e)) << message_of(e);
    const Json l = listed();
    ASSERT_EQ(l.size(), k + 1);
    EXPECT_EQ(l[k]["id"], e.value);
    EXPECT_EQ(l[k]["amount"], cases[k].listed_amount) << k;
    EXPECT_EQ(l[k]["qty"], Json(cases[k].listed_qty)) << k;
  }
  // The reference and date are stored trimmed, the description as typed; the
  // audit keeps what was sent.
  const int32_t v = version();
  // The unknown key is accepted without complaint and does not reach the audit row below.
  auto e = save({{"itemId", sum},
                 {"ref", "  PSI-100 "},
                 {"date", " 2026-03-06 "},
                 {"description", " Tiles "},
                 {"amount", "1"},
                 {"unknown", 1}});
  ASSERT_TRUE(is_ok(e)) << message_of(e);
  EXPECT_EQ(version(), v + 1);
  // IFNULL is needed because joining text with NULL gives NULL for the whole expression.
  EXPECT_EQ(scalar("SELECT ref || '|' || date || '|' || description || '|' || IFNULL(qty_s, 'NULL') "
                   "FROM ps_instructions WHERE id = ?1",
                   e.value.get<int32_t>()),
            "PSI-100|2026-03-06| Tiles |NULL");
  // The audit text has its keys in alphabetical order and shows id and qty as null although
  // neither was sent. A creation has no earlier state, hence "none".
  EXPECT_EQ(scalar("SELECT entity || '|' || entity_id || '|' || action || '|' || IFNULL(before, 'none') || '|' || "
                   "after FROM audit_events WHERE entity = 'ps_instruction' ORDER BY id DESC LIMIT 1"),
            "ps_instruction|" + e.value.dump() +
                "|save|none|{\"amount\":\"1\",\"date\":\" 2026-03-06 \",\"description\":\" Tiles \",\"id\":null,"
                "\"itemId\":" +
                std::to_string(sum) + ",\"qty\":null,\"ref\":\"  PSI-100 \"}");
}

TEST_F(SumInstructionsTest, ListIsByDateThenReferenceAsText) {
  add_instruction(sum, "PSI-2", "2026-02-01", "1");
  add_instruction(sum, "PSI-10", "2026-02-01", "2");
  add_instruction(sum, "PSI-1", "2026-03-01", "3");
  // Has the earliest date, so it would head the list if deleted rows were shown.
  add_instruction(sum, "PSI-0", "2026-01-01", "4", /*deleted=*/true);
  const int32_t id = add_instruction(sum, "PSI-9", "2026-01-15", "5");
  // Quantities are stored as whole ten-thousandths: 25000 is listed as 2.5.
  exec("UPDATE ps_instructions SET qty_s = 25000 WHERE id = " + std::to_string(id));
  const Json l = listed();
  ASSERT_EQ(l.size(), 4u);
  EXPECT_EQ(l[0].dump(), "{\"id\":" + std::to_string(id) + ",\"itemId\":" + std::to_string(sum) +
                             ",\"ref\":\"PSI-9\",\"date\":\"2026-01-15\",\"description\":\"\",\"amount\":\"5.00\","
                             "\"qty\":\"2.5\"}");
  // As text, PSI-10 comes before PSI-2 because 1 sorts before 2. PSI-1 comes last since its date
  // is later, and dates are compared first.
  EXPECT_EQ(l[1]["ref"], "PSI-10");
  EXPECT_EQ(l[2]["ref"], "PSI-2");
  EXPECT_EQ(l[3]["ref"], "PSI-1");
}

TEST_F(SumInstructionsTest, ChangesAndDeletionsFindTheirInstruction) {
  auto created = save(instruction());
  ASSERT_TRUE(is_ok(created)) << message_of(created);
  const int32_t id = created.value.get<int32_t>();
  JsonIn changed = instruction("PSI-001", "2000");
  // An id in the instruction turns the save into a change of that row, and the reply returns the
  // same id.
  changed["id"] = id;
  auto e = save(changed);
  ASSERT_TRUE(is_ok(e)) << message_of(e);
  EXPECT_EQ(e.value, id);
  EXPECT_EQ(listed()[0]["amount"], "2000.00");
  // Another project's instruction is not this project's to change.
  const int32_t p2 = create_project("V-2");
  const int32_t foreign_bill = add_bill(Bill{.no = "PS", .project = p2});
  const int32_t foreign =
      add_instruction(add_item({.bill = foreign_bill, .ref = "F"}), "F1", "2026-01-01", "1", false, p2);
  changed["id"] = foreign;
  const int32_t v = version();
  auto wrong = save(changed);
  EXPECT_EQ(kind_of(wrong), "notFound");
  EXPECT_EQ(message_of(wrong), "Instruction not found.");
  EXPECT_EQ(version(), v);
  // Deletion is final.
  EXPECT_TRUE(is_ok(remove(id)));
  // v was read before the refused change, so the single step up belongs to the deletion.
  EXPECT_EQ(version(), v + 1);
  EXPECT_EQ(listed().size(), 0u);
  EXPECT_EQ(message_of(remove(id)), "Record not found.");
  changed["id"] = id;
  EXPECT_EQ(message_of(save(changed)), "Record not found.");
  // Deletion names no project, so a row of another project is not reported as missing; version 0
  // brings a conflict instead.
  EXPECT_EQ(kind_of(remove(foreign, 0)), "conflict");
}

TEST_F(SumInstructionsTest, StoredInstructionsOutliveTheSumSigns) {
  const int32_t id = add_instruction(sum, "PSI-1", "2026-01-01", "10");
  // PS1 stops being a sum with this, as nothing but the bill's name made it one. New instructions
  // are refused, while the stored one stays listed.
  exec("UPDATE bills SET name = 'Finishes' WHERE id = " + std::to_string(sums));
  EXPECT_EQ(message_of(save(instruction())), "Instructions are issued against provisional or prime cost sum items.");
  ASSERT_EQ(listed().size(), 1u);
  EXPECT_EQ(listed()[0]["id"], id);
}

TEST_F(SumInstructionsTest, ArgumentShapes) {
  JsonIn without_amount = instruction();
  without_amount.erase("amount");
  struct Case {
    JsonIn in;
    const char* outcome;  // "ok" or a part of the rejection
  };
  // An instruction may also come as an array in the order id, itemId, ref, date, description,
  // amount, qty. It needs seven entries, so six are refused even though qty may be null.
  // 4294967296 is 2 to the power 32: a whole number, but too large for a 32-bit id. The date "d"
  // breaks the date rule too, yet the shape is judged first.
  const std::vector<Case> cases = {
      {{nullptr, sum, "A-1", "2026-01-01", "", "5", nullptr}, "ok"},
      {{nullptr, sum, "A-2", "2026-01-01", "", "5", "1"}, "ok"},
      {{nullptr, sum, "A-3", "2026-01-01", "", "5"}, "invalid length 6"},
      {without_amount, "amount"},
      {{{"itemId", "1"}, {"ref", "r"}, {"date", "d"}, {"description", ""}, {"amount", "1"}}, "invalid type"},
      {{{"itemId", 1.5}, {"ref", "r"}, {"date", "d"}, {"description", ""}, {"amount", "1"}}, "invalid type"},
      {{{"itemId", sum}, {"ref", "r"}, {"date", "d"}, {"description", ""}, {"amount", 1}}, "invalid type"},
      {{{"itemId", 4294967296LL}, {"ref", "r"}, {"date", "d"}, {"description", ""}, {"amount", "1"}}, "expected i32"},
      {"text", "invalid type"},
  };
  for (const auto& c : cases) {
    const std::string m = message_of(save(c.in));
    // Wrapped in std::string because comparing two char pointers would compare addresses, not
    // text.
    if (std::string(c.outcome) == "ok") {
      EXPECT_EQ(m, "ok") << c.in.dump();
    } else {
      // rfind with position 0 can match only at the start, so this tests the prefix.
      EXPECT_EQ(m.rfind("rejected: ", 0), 0u) << c.in.dump() << " " << m;
      EXPECT_NE(m.find(c.outcome), std::string::npos) << c.in.dump() << " " << m;
    }
  }
}

}  // namespace
}  // namespace corvane::testing
