// The BoQ consolidated across projects through consolidated_boq: bill rows
// with variations split out, the certified value of the latest certified or
// paid application, totals per currency, the percentages, and the refusals.
#include <gtest/gtest.h>

#include <numeric>
#include <vector>

#include "support/tasks_fixture.h"

namespace corvane::testing {
namespace {

// Asks consolidated_boq for a list of project ids and compares its rows, one per bill, and its
// totals, one per currency, as text. The tests build bills and items, then certify quantities on
// numbered applications; an item's certified value is its certified quantity times its rate, taken
// from a single application. The fixture's own project is V-1 in SAR, and further projects are
// made where currencies, order or access matter.
class Consolidated : public TasksFixture {
 protected:
  Envelope consolidate(const std::vector<int32_t>& ids) { return call("consolidated_boq", {{"projectIds", ids}}); }
  Json consolidate_ok(const std::vector<int32_t>& ids) {
    auto r = consolidate(ids);
    EXPECT_TRUE(is_ok(r)) << message_of(r);
    return r.value;
  }
  static std::string lines(const Json& rows) {
    std::string out;
    for (const auto& r : rows) {
      // The amounts and the percentage are compared as the strings the call answers, so 33.3 and
      // 1000.00 also pin the number of decimals. The last key ends the line.
      for (const char* key :
           {"project", "currency", "bill", "original", "variations", "revised", "certified", "certifiedPct"}) {
        out += r[key].get<std::string>() + (std::string(key) == "certifiedPct" ? "\n" : "|");
      }
    }
    return out;
  }
  int32_t variation(const std::string& ref) {
    const std::string now = now_timestamp();
    return insert(
        "INSERT INTO variations (uuid, project_id, ref, title, date, created_at, updated_at) "
        "VALUES (?1, ?2, ?3, 'Extra', '2025-01-01', ?4, ?4)",
        new_ulid(), project, ref, now);
  }
  int32_t project_in(const std::string& code, const std::string& currency) {
    JsonIn in = project_input(code);
    in["currency"] = currency;
    // Answers 0 when the reply holds no id.
    return create(in).value("id", 0);
  }
  // One bill "1" of one item worth `amount` in `project_id`, answering the item.
  int32_t priced_bill(int32_t project_id, const std::string& amount) {
    // With a quantity of 1 the rate is the whole amount, so a certified quantity reads as a
    // fraction of the bill: 0.2 of 1000 is 200.00.
    const int32_t bill = add_bill({.no = "1", .project = project_id});
    return add_item({.bill = bill, .ref = "1", .qty = "1", .rate = amount});
  }
};

TEST_F(Consolidated, TheWorkedExample) {
  exec("UPDATE projects SET code = 'P-01'");
  const int32_t general = add_bill("1", 1), civil = add_bill("2", 2);
  exec("UPDATE bills SET name = IIF(no = '1', 'General', 'Civil')");
  // The summary line has a variation of its own, but item A below it does not take it over: A's 10
  // x 80 = 800.00 stays in the original value, and only V's 200.00 counts as a variation.
  const int32_t head = add_item({.bill = general, .ref = "H", .summary = true, .variation = variation("VO-1")});
  const int32_t a = add_item({.bill = general, .ref = "A", .qty = "10", .rate = "80", .parent = head});
  add_item({.bill = general, .ref = "V", .qty = "1", .rate = "200", .variation = variation("VO-2")});
  const int32_t c = add_item({.bill = civil, .ref = "C", .qty = "30", .rate = "100"});
  const int32_t certified = add_period({.no = 1, .status = "certified"});
  // Applied 8, certified 7.5: the certified figure counts, 7.5 x 80 = 600.00, which is 60% of the
  // revised 1000.00.
  set_qty(certified, a, "8", "7.5");
  set_qty(certified, c, "10", "10");

  const Json view = consolidate_ok({project});
  EXPECT_EQ(lines(view["rows"]),
            "P-01|SAR|1 General|800.00|200.00|1000.00|600.00|60\n"
            "P-01|SAR|2 Civil|3000.00|0.00|3000.00|1000.00|33.3\n");
  // The total's percentage comes from the summed amounts, 1600 of 4000, and is not an average of
  // the rows' 60 and 33.3.
  EXPECT_EQ(lines(view["totals"]), "Total|SAR||3800.00|200.00|4000.00|1600.00|40\n");
}

TEST_F(Consolidated, TheLatestCertifiedOrPaidApplicationCounts) {
  const int32_t item = priced_bill(project, "1000");
  struct Case {
    std::vector<std::string> statuses;
    const char* row;
  };
  // Position in the list is the application number. In the first case number 3 is only submitted,
  // so number 2 counts; in the last two, nothing is certified or paid and the value is zero.
  const Case cases[] = {
      {{"certified", "paid", "submitted"}, "V-1|SAR|1 Bill 1|1000.00|0.00|1000.00|200.00|20\n"},
      {{"paid", "certified"}, "V-1|SAR|1 Bill 1|1000.00|0.00|1000.00|200.00|20\n"},
      {{"draft", "submitted"}, "V-1|SAR|1 Bill 1|1000.00|0.00|1000.00|0.00|0\n"},
      {{}, "V-1|SAR|1 Bill 1|1000.00|0.00|1000.00|0.00|0\n"},
  };
  for (const auto& c : cases) {
    // The quantities belong to the applications and so are deleted before them.
    exec("DELETE FROM period_quantities");
    exec("DELETE FROM periods");
    for (size_t n = 0; n < c.statuses.size(); ++n) {
      const int32_t period = add_period({.no = static_cast<int32_t>(n + 1), .status = c.statuses[n]});
      // Application 2 certifies a fifth; the others a tenth or a half.
      set_qty(period, item, "1", n == 1 ? "0.2" : (n == 0 ? "0.1" : "0.5"));
    }
    EXPECT_EQ(lines(consolidate_ok({project})["rows"]), c.row);
  }
}

TEST_F(Consolidated, PercentagesToOnePlace) {
  const int32_t tiny = priced_bill(project, "2000");
  const int32_t small = add_item({.bill = add_bill("2", 2), .ref = "2", .qty = "1", .rate = "2000"});
  const int32_t over = add_item({.bill = add_bill("3", 3), .ref = "3", .qty = "1", .rate = "2000"});
  add_bill("4", 4);  // no items
  const int32_t period = add_period({.no = 1, .status = "paid"});
  // 0.0005 x 2000 is 1.00, or 0.05% of the bill, which rounds up to 0.1. The next, 0.80 or 0.04%,
  // rounds down to 0.
  set_qty(period, tiny, "0", "0.0005");
  set_qty(period, small, "0", "0.0004");
  // Certifying more than the bill is not capped: 2500.00 of 2000.00 reads 125.
  set_qty(period, over, "0", "1.25");
  // The bill without items still has its row, and its percentage is 0 where there is nothing to
  // divide by.
  EXPECT_EQ(lines(consolidate_ok({project})["rows"]),
            "V-1|SAR|1 Bill 1|2000.00|0.00|2000.00|1.00|0.1\n"
            "V-1|SAR|2 Bill 2|2000.00|0.00|2000.00|0.80|0\n"
            "V-1|SAR|3 Bill 3|2000.00|0.00|2000.00|2500.00|125\n"
            "V-1|SAR|4 Bill 4|0.00|0.00|0.00|0.00|0\n");
}

TEST_F(Consolidated, TotalsPerCurrencyNeverMixed) {
  priced_bill(project, "100");
  const int32_t usd = project_in("U-1", "USD"), sar = project_in("S-2", "SAR"), eur = project_in("E-1", "EUR");
  priced_bill(usd, "7");
  priced_bill(sar, "50.5");
  // The EUR project has no bills: no row and no total. V-1 asked for again
  // counts once, where first asked for.
  const Json view = consolidate_ok({usd, project, sar, project, eur});
  // Rows follow the order of the ids asked for, while the totals below put SAR first although the
  // USD project was named first.
  EXPECT_EQ(lines(view["rows"]),
            "U-1|USD|1 Bill 1|7.00|0.00|7.00|0.00|0\n"
            "V-1|SAR|1 Bill 1|100.00|0.00|100.00|0.00|0\n"
            "S-2|SAR|1 Bill 1|50.50|0.00|50.50|0.00|0\n");
  EXPECT_EQ(lines(view["totals"]),
            "Total|SAR||150.50|0.00|150.50|0.00|0\n"
            "Total|USD||7.00|0.00|7.00|0.00|0\n");
  // An empty list is not refused; it gives both keys with empty arrays.
  EXPECT_EQ(consolidate_ok({}).dump(), R"({"rows":[],"totals":[]})");
}

// A project asked for again counts once; more ids than the workspace has
// projects are refused in words, however long the list.
TEST_F(Consolidated, EachProjectCountsOnce) {
  priced_bill(project, "100");
  const int32_t other = create_project("O-1");
  priced_bill(other, "7");
  EXPECT_EQ(consolidate_ok({project, other, project, other}).dump(), consolidate_ok({project, other}).dump());
  // 100,000 copies of one id pass, so the limit is held against the distinct ids and not the
  // length of the list.
  EXPECT_EQ(consolidate_ok(std::vector<int32_t>(100000, project)).dump(), consolidate_ok({project}).dump());
  std::vector<int32_t> one_more{project, other};
  // With N projects the loop adds N - 1 made-up ids to the two real ones, which makes N + 1, just
  // one too many. The answer is about the count and not "Not found.", so the limit is tested
  // before the ids are looked up.
  for (int64_t k = count("SELECT COUNT(*) FROM projects"); k > 1; --k)
    one_more.push_back(90000 + static_cast<int32_t>(k));
  std::vector<int32_t> many(100000);
  std::iota(many.begin(), many.end(), 1);
  for (const auto& ids : {one_more, many}) {
    auto r = consolidate(ids);
    EXPECT_EQ(kind_of(r), "invalid");
    EXPECT_EQ(message_of(r), "The list names more projects than this workspace has.");
  }
}

TEST_F(Consolidated, TheFirstRefusalEndsTheCall) {
  priced_bill(project, "100");
  const int32_t gone = create_project("G-1");
  exec("UPDATE projects SET deleted_at = 'x' WHERE code = 'G-1'");
  // A deleted project and an id that never existed are refused in different words. Either way the
  // good project before it gives no partial answer.
  EXPECT_EQ(message_of(consolidate({project, gone})), "Project not found.");
  EXPECT_EQ(message_of(consolidate({project, 9999})), "Not found.");

  const int32_t elsewhere = create_project("X-1");
  struct Case {
    const char* username;
    const char* role;
    const char* message;
  };
  // All three users belong to the first project only. The first two lack access there, so the
  // permission message comes before the second project's membership matters; the payment QS passes
  // the first project and is stopped at the second.
  const Case cases[] = {
      {"estimator", "estimator", "You do not have permission to do this."},  // BoQ yes, applications no
      {"site", "site", "You do not have permission to do this."},            // no BoQ
      {"qs", "payment", "You are not a member of this project."},
  };
  for (const auto& c : cases) {
    const int32_t id = create_user(c.username, {c.role});
    add_member(project, id);
    sign_in(c.username);
    auto r = consolidate({project, elsewhere});
    EXPECT_EQ(kind_of(r), "forbidden") << c.username;
    EXPECT_EQ(message_of(r), c.message) << c.username;
  }
}

}  // namespace
}  // namespace corvane::testing
