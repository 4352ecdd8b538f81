// The readers and writers of a past certificate's stored values and of the
// side of a valuation.
#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "domain/valuation/issued.h"
#include "domain/valuation/records.h"
#include "domain/valuation/terms.h"
#include "domain/valuation/valuation.h"
#include "repo/common/holds_quantity.h"
#include "util/numbers.h"
#include "util/sqlite.h"

namespace corvane {
namespace {

// The form write_hist_json gives: ten keys in a fixed order, with net written as null when there
// is no value. The texts hold a thousands separator, escapes, a non-ASCII letter, spaces and an
// empty value, and must pass through unchanged. It serves as input and as expected output, so an
// edit here shifts both.
constexpr const char* kCompact =
    R"({"wd":"1,250.50","vo":"q\"\\\t\n","claims":"ä","mos":"","gross":" 7 ","ret":"0","adv":"0","ded":"0",)"
    R"("net":null,"vat":"3"})";

// Accepted inputs carry the same values in different layouts, so each must write back to kCompact.
// net may be left out, unknown keys are ignored and white space may follow, but wd has to be there
// as text, and an array needs exactly ten places. A repeated key is refused instead of letting the
// last one win.
TEST(HistRecord, StoredTextReadsOrIsNothing) {
  struct Case {
    const char* name;
    std::string text;
    bool reads;
  };
  const std::vector<Case> cases = {
      {"compact form", kCompact, true},
      {"other order, extra key, trailing line feed",
       R"({"vat":"3","x":{"a":[1]},"ded":"0","adv":"0","ret":"0","gross":" 7 ","mos":"","claims":"ä",)"
       R"("vo":"q\"\\\t\n","wd":"1,250.50"})"
       "\n  ",
       true},
      {"array form", R"(["1,250.50","q\"\\\t\n","ä",""," 7 ","0","0","0",null,"3"])", true},
      {"a key twice",
       R"({"wd":"1","wd":"1,250.50","vo":"q\"\\\t\n","claims":"ä","mos":"","gross":" 7 ",)"
       R"("ret":"0","adv":"0","ded":"0","vat":"3"})",
       false},
      {"wd missing", R"({"vo":"0","claims":"0","mos":"0","gross":"0","ret":"0","adv":"0","ded":"0"})", false},
      {"WD is not wd", R"({"WD":"0","vo":"0","claims":"0","mos":"0","gross":"0","ret":"0","adv":"0","ded":"0"})",
       false},
      {"a number", R"({"wd":1,"vo":"0","claims":"0","mos":"0","gross":"0","ret":"0","adv":"0","ded":"0"})", false},
      {"null in a required field",
       R"({"wd":null,"vo":"0","claims":"0","mos":"0","gross":"0","ret":"0","adv":"0","ded":"0"})", false},
      {"eight elements", R"(["0","0","0","0","0","0","0","0"])", false},
      {"eleven elements", R"(["0","0","0","0","0","0","0","0",null,null,"0"])", false},
      {"trailing text", std::string(kCompact) + "x", false},
      {"a string", R"("wd")", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto h = parse_hist_json(c.text);
    ASSERT_EQ(h.has_value(), c.reads);
    if (c.reads) {
      EXPECT_EQ(write_hist_json(*h), kCompact);
    }
  }
}

// An issued certificate's stored figures: cents and ten-thousandths that
// read back to the same figures, each line at the cent it is printed at; a
// text short of any member, or holding anything but whole numbers, is none.
TEST(IssuedRecord, StoredFiguresReadBackAsIssued) {
  IssuedCertificate c;
  c.original_sum = Decimal::from_scaled(123456, 2);
  c.rates.retention = Decimal::from_scaled(125, 1);
  c.lines.applied.work_done = Decimal::from_scaled(10005, 3);  // a past certificate's 10.005
  c.lines.certified.amount_due = Decimal::from_scaled(-25000, 2);
  const auto text = issued_json(c);
  ASSERT_TRUE(text.ok());
  const auto back = parse_issued_json(text.value());
  ASSERT_TRUE(back);
  EXPECT_EQ(format_money(back->original_sum), "1234.56");
  EXPECT_EQ(format_decimal(back->rates.retention), "12.5");
  EXPECT_EQ(format_money(back->lines.applied.work_done), "10.01");
  EXPECT_EQ(format_money(back->lines.certified.amount_due), "-250.00");
  // Writing what was read must give the same text: the rounding to 10.01 happened in the first
  // write and must not move again.
  EXPECT_EQ(issued_json(*back).value(), text.value());

  JsonIn whole = JsonIn::parse(text.value());
  std::vector<std::string> broken;
  // One member from each group of the record: a top-level sum, a rate, an applied figure and a
  // certified one. Each path gives two broken texts, one without the member and one with 1.5 in
  // its place, where a whole number is needed.
  for (const char* path : {"/sum_c", "/rates_s/vat", "/applied_c/hc", "/certified_c/k"}) {
    const JsonIn::json_pointer at(path);
    JsonIn missing = whole, fraction = whole;
    // Erasing goes through the parent object; for /sum_c the parent pointer is empty and means the
    // whole document.
    missing[at.parent_pointer()].erase(at.back());
    fraction[at] = 1.5;
    broken.push_back(missing.dump());
    broken.push_back(fraction.dump());
  }
  broken.push_back(R"({"a":1})");
  broken.push_back("[]");
  for (const auto& b : broken) EXPECT_FALSE(parse_issued_json(b)) << b;
}

// The audit value holds the same texts as kCompact, but its keys come out in alphabetical order,
// unlike the record order of write_hist_json.
TEST(HistRecord, AuditSnapshotSortsKeys) {
  auto h = parse_hist_json(kCompact);
  ASSERT_TRUE(h);
  EXPECT_EQ(hist_to_json_value(*h).dump(),
            R"({"adv":"0","claims":"ä","ded":"0","gross":" 7 ","mos":"","net":null,"ret":"0","vat":"3",)"
            R"("vo":"q\"\\\t\n","wd":"1,250.50"})");
}

// read_json_value returns an error text, or nothing on success, so has_value here means refused.
// Null is refused as a whole record, not read as an empty one.
TEST(HistRecord, ArgumentErrorsNameTheFault) {
  struct Case {
    JsonIn value;
    std::string error;
  };
  const std::vector<Case> cases = {
      {JsonIn::parse(R"({"vo":"0"})"), "missing field `wd`"},
      {JsonIn::array({"0", "0", "0", "0", "0", "0", "0", "0"}),
       "invalid length 8, expected struct Hist with 10 elements"},
      {JsonIn::parse(R"(["0","0","0","0","0","0","0","0",null,null,null])"),
       "invalid length 11, expected fewer elements in array"},
      {nullptr, "invalid type: null, expected struct Hist"},
  };
  for (const auto& c : cases) {
    Hist h;
    auto e = read_json_value(c.value, h);
    ASSERT_TRUE(e.has_value()) << c.value.dump();
    EXPECT_EQ(*e, c.error);
  }
  Hist h;
  auto e = read_json_value(JsonIn::parse(R"({"wd":5})"), h);
  ASSERT_TRUE(e);
  EXPECT_NE(e->find("expected a string"), std::string::npos);
}

TEST(WhichRecord, ReadsOnlyTheTwoWords) {
  // Starts as Certified so that reading sub has to change it; a reader that did nothing would
  // fail.
  Which w = Which::Certified;
  EXPECT_FALSE(read_json_value(JsonIn("sub"), w));
  EXPECT_EQ(w, Which::Applied);
  EXPECT_FALSE(read_json_value(JsonIn::parse(R"({"appr":null})"), w));
  EXPECT_EQ(w, Which::Certified);
  // Case and spaces count, and the object form needs exactly one key whose value is null:
  // {"sub":1}, an empty object and two keys are refused.
  for (const char* refused :
       {R"("Sub")", R"("SUB")", R"(" sub")", R"({"sub":1})", "{}", R"({"sub":null,"appr":null})", "null", "1", "[]"}) {
    EXPECT_TRUE(read_json_value(JsonIn::parse(refused), w)) << refused;
  }
}

TEST(EditRecords, ArrayFormsNameEveryMember) {
  struct Case {
    const char* json;
    bool reads;
  };
  // 2147483648 is one above the largest signed 32-bit value and is refused, not wrapped. The array
  // form needs its five places even when the last would be null, and item_id does not stand in for
  // itemId.
  const std::vector<Case> qty_cases = {
      {R"({"itemId":12,"which":"appr","qty":"10.5"})", true},
      {R"([12,"sub",null,"50",null])", true},
      {R"([12,"sub",null,"50"])", false},
      {R"([12,"sub",null,"50",null,null])", false},
      {R"({"item_id":12,"which":"sub"})", false},
      {R"({"itemId":2147483648,"which":"sub"})", false},
      {R"({"itemId":"5","which":"sub"})", false},
      {R"({"itemId":5,"which":"sub","qty":1})", false},
  };
  for (const auto& c : qty_cases) {
    QtyEdit e;
    EXPECT_EQ(!read_json_value(JsonIn::parse(c.json), e), c.reads) << c.json;
  }
  QtyEdit e;
  // Shows where the places of the array go: "50" in the fourth lands in pct, and the nulls leave
  // qty without a value.
  ASSERT_FALSE(read_json_value(JsonIn::parse(R"([12,"sub",null,"50",null])"), e));
  EXPECT_EQ(e.item_id, 12);
  EXPECT_EQ(e.which, Which::Applied);
  EXPECT_EQ(e.pct, "50");
  EXPECT_FALSE(e.qty);

  // No member is required, so {} reads, and a key the record does not know is ignored. Blank text
  // reads too, as its content is not judged at this step; null as the whole record and a number
  // for mos are refused.
  const std::vector<Case> values_cases = {
      {"{}", true},
      {R"({"ded":"  ","other":1})", true},
      {R"([null,null,null,"",null,null])", true},
      {R"([null,null,null,"",null])", false},
      {R"({"mos":5})", false},
      {"null", false},
  };
  for (const auto& c : values_cases) {
    PeriodValues v;
    EXPECT_EQ(!read_json_value(JsonIn::parse(c.json), v), c.reads) << c.json;
  }
}

// An array of the wrong length: one too short names the record and its size,
// one too long asks for fewer elements.
TEST(EditRecords, ArraysOfTheWrongLengthSaySo) {
  // Nulls are enough as filler because the length is judged first: 20 of them put a null in the
  // place of cutoffExceptions, which Terms refuses, yet the answer is about the length.
  auto nulls = [](size_t n) { return JsonIn(std::vector<JsonIn>(n, nullptr)); };
  auto read = [](auto record, const JsonIn& in) { return read_json_value(in, record).value_or("ok"); };
  const struct {
    const char* name;
    std::string got;
    std::string answer;
  } cases[] = {
      {"QtyEdit short", read(QtyEdit{}, JsonIn::array({12, "sub", nullptr, "50"})),
       "invalid length 4, expected struct QtyEdit with 5 elements"},
      {"QtyEdit long", read(QtyEdit{}, JsonIn::array({12, "sub", nullptr, "50", nullptr, nullptr})),
       "invalid length 6, expected fewer elements in array"},
      {"PeriodValues short", read(PeriodValues{}, nulls(5)),
       "invalid length 5, expected struct PeriodValues with 6 elements"},
      {"PeriodValues long", read(PeriodValues{}, nulls(9)), "invalid length 9, expected fewer elements in array"},
      {"Terms short", read(Terms{}, nulls(18)), "invalid length 18, expected struct Terms with 19 elements"},
      {"Terms long", read(Terms{}, nulls(20)), "invalid length 20, expected fewer elements in array"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.got, c.answer) << c.name;
}

// Whether an application holds a quantity of an item is one sentence, said
// in C++ of a row read and in SQL of a stored one: both give the same
// answer for every kind of row.
TEST(HoldsQuantity, TheRowReadAndTheStoredRowAgree) {
  // Quantities are in ten-thousandths and amounts in cents, so 10000 is 1 and 12345 is 123.45.
  struct Case {
    const char* name;
    int64_t applied, certified;
    std::optional<int64_t> amount_qty, amount;
    bool holds;
  };
  // A quantity on either side counts when it is not zero, including a negative one such as -5000.
  // An amount counts only if it is not zero and its quantity is stored with it.
  const std::vector<Case> cases = {
      {"a row of zeros", 0, 0, std::nullopt, std::nullopt, false},
      {"applied only", 10000, 0, std::nullopt, std::nullopt, true},
      {"certified only", 0, -5000, std::nullopt, std::nullopt, true},
      {"an amount with its quantity", 0, 0, 10000, 12345, true},
      {"an amount of zero with its quantity", 0, 0, 10000, 0, false},
      {"an amount without its quantity values nothing", 0, 0, std::nullopt, 12345, false},
      {"a quantity for an amount that is not there", 0, 0, 10000, std::nullopt, false},
  };
  Connection db;
  ASSERT_FALSE(Connection::open(":memory:", true, db));
  ASSERT_TRUE(
      db.exec("CREATE TABLE q (sub_qty_s INTEGER, appr_qty_s INTEGER, amount_qty_s INTEGER, amount_c INTEGER)").ok());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ItemQuantities row{.applied_s = c.applied, .certified_s = c.certified};
    // As the valuation reads a stored row: the amount with its quantity, or neither.
    if (c.amount_qty && c.amount) {
      // The SQL side gets the raw columns instead, so it has to reject an amount without its
      // quantity, or the reverse, by itself.
      row.amount_quantity_s = c.amount_qty;
      row.amount_c = c.amount;
    }
    EXPECT_EQ(holds_quantity(row), c.holds);
    // Leaves a single row in q, so that the row the query returns is the one of this case.
    ASSERT_TRUE(db.execute("DELETE FROM q").ok());
    ASSERT_TRUE(
        db.execute("INSERT INTO q VALUES (?1, ?2, ?3, ?4)", c.applied, c.certified, c.amount_qty, c.amount).ok());
    auto st = db.query("SELECT " CVZ_HOLDS_QUANTITY_SQL("q") " FROM q");
    ASSERT_TRUE(st.ok());
    ASSERT_TRUE(st->expect_row().ok());
    EXPECT_EQ(st->boolean(0), c.holds);
  }
}

}  // namespace
}  // namespace corvane
